// Builds the English grammar archives, plain and with the compact tokeniser, from the rules into
// the given folder, where the test programs read them (see EnglishGrammarArchive()).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/logging.h"
#include "samples/vocalis/english/english_front_end.h"

int main(int argc, char** argv) {
  CHECK_EQ(argc, 2) << "usage: write_english_grammars <folder>";
  const std::string folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const bool compact_tokenizer : {false, true}) {
    const std::string path = folder + "/" + samples::EnglishGrammarArchiveName(compact_tokenizer);
    // Written beside and renamed, so that a test program never reads half an archive.
    const std::string partial = path + ".partial" + std::to_string(getpid());
    {
      std::ofstream file(partial, std::ios::binary | std::ios::trunc);
      file << samples::BuildEnglishGrammarArchive(compact_tokenizer);
      CHECK(file.good()) << partial;
    }
    std::filesystem::rename(partial, path);
  }
  return 0;
}
