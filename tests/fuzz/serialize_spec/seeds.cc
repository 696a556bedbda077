// The sample English front end's serialisation spec, as text and as binary.
#include <filesystem>
#include <fstream>
#include <string>

#include <google/protobuf/text_format.h>

#include "samples/vocalis/english/english_front_end.h"
#include "vocalis/schemas/textnorm/serialization_spec.pb.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  const std::string text = samples::EnglishSerializeSpecText();
  speech::tts::SerializeSpec spec;
  if (!google::protobuf::TextFormat::ParseFromString(text, &spec)) return 1;
  std::ofstream text_file(folder / "english.txt", std::ios::binary);
  std::ofstream binary_file(folder / "english.pb", std::ios::binary);
  return text_file << text && binary_file << spec.SerializeAsString() ? 0 : 1;
}
