// Builds one of the English grammar archives, plain or (given "compact") with the compact
// tokeniser, from the rules into the given folder, where the test programs read them (see
// EnglishGrammarArchive()).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/logging.h"
#include "samples/vocalis/english/english_front_end.h"

int main(int argc, char** argv) {
  CHECK(argc == 2 || (argc == 3 && std::string(argv[2]) == "compact"))
      << "usage: write_english_grammars <folder> [compact]";
  const std::string folder = argv[1];
  const bool compact_tokenizer = argc == 3;
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/" + samples::EnglishGrammarArchiveName(compact_tokenizer);
  // Built before anything is written, so that a rule that fails to build leaves no file behind.
  const std::string archive = samples::BuildEnglishGrammarArchive(compact_tokenizer);
  // Written beside and renamed, so that a test program never reads half an archive.
  const std::string partial = path + ".partial" + std::to_string(getpid());
  bool written = false;
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file << archive;
    file.close();
    written = file.good();
  }
  if (!written) std::filesystem::remove(partial);
  CHECK(written) << partial << " cannot be written";
  std::filesystem::rename(partial, path);
  return 0;
}
