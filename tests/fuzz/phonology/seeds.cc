// The sample English front end's phonology and the tests' small one, as binary and as text.
#include <filesystem>
#include <string>

#include <google/protobuf/text_format.h>

#include "samples/vocalis/english/english_front_end.h"
#include "tests/support/files/test_files.h"
#include "tests/support/lexicon/small_language.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  bool written = true;
  const struct {
    const char* name;
    speech::tts::PhonologyDefinitions definitions;
  } kPhonologies[] = {{"english", samples::EnglishPhonology()},
                      {"small", test_support::SmallDefinitions()}};
  for (const auto& [name, definitions] : kPhonologies) {
    std::string text;
    google::protobuf::TextFormat::PrintToString(definitions, &text);
    written &= test_support::WriteFileBytes(folder / (std::string(name) + ".pb"),
                                            definitions.SerializeAsString());
    written &= test_support::WriteFileBytes(folder / (std::string(name) + ".txt"), text);
  }
  return written ? 0 : 1;
}
