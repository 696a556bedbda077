// The sample Japanese front end's dictionary image.
#include <filesystem>
#include <fstream>

#include "tests/support/japanese/japanese_front_end.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ofstream file(std::filesystem::path(argv[1]) / "dictionary.kiru", std::ios::binary);
  return file << test_support::JapaneseDictionaryImage() ? 0 : 1;
}
