// Sentences that the sample voice speaks, with markup, in sessions of each delivery.
#include <filesystem>
#include <fstream>
#include <string>

#include <google/protobuf/text_format.h>

#include "vocalis/schemas/controller/session_params.pb.h"
#include "vocalis/schemas/markup/tts_markup.pb.h"

namespace {

bool Write(const std::filesystem::path& path, const char* sentence_text, const char* session_text) {
  speech::tts::Sentence sentence;
  speech::tts::SessionParams session;
  if (!google::protobuf::TextFormat::ParseFromString(sentence_text, &sentence) ||
      !google::protobuf::TextFormat::ParseFromString(session_text, &session)) {
    return false;
  }
  const std::string sentence_bytes = sentence.SerializeAsString();
  std::ofstream file(path, std::ios::binary);
  file << static_cast<char>(sentence_bytes.size() & 0xff)
       << static_cast<char>(sentence_bytes.size() >> 8) << sentence_bytes
       << session.SerializeAsString();
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  const struct {
    const char* name;
    const char* sentence;
    const char* session;
  } seeds[] = {
      {"plain", "say { text: 'I have 42 cats' }", ""},
      {"buffered", "say { text: 'a cat' }", "buffered_mode: true audio_buffer_size: 512"},
      {"voicemod", "say { text: 'the cat' voicemod { f0_scale: 1.2 dur_scale: 0.9 } }", ""},
      {"pause", "say { text: 'a' pause: 0.2 } say { text: 'cat' }", "time_pointing: true"},
      {"text_format", "say { text: \"say { text: 'cats' }\" }", ""},
  };
  bool written = true;
  for (const auto& seed : seeds) {
    written &= Write(folder / (std::string(seed.name) + ".bin"), seed.sentence, seed.session);
  }
  return written ? 0 : 1;
}
