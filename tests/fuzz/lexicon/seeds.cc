// The sample lexicon in the formats "05" and "06".
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fuzz/lexicon/sample_lexicon.h"
#include "tests/support/lexicon/lexicon_writer.h"

namespace {

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  return file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush().good();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  const speech::tts::LexiconProto lexicon = fuzz::SampleLexicon();
  const bool written =
      WriteFile(folder / "binary", test_support::BinaryLexiconFile(lexicon)) &&
      WriteFile(folder / "compressed", test_support::CompressedLexiconFile(lexicon, {"lat"}));
  return written ? 0 : 1;
}
