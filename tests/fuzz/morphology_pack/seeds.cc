// The sample Russian and Polish packs.
#include <filesystem>
#include <fstream>

#include "tests/support/morphology/pack_writer.h"
#include "tests/support/morphology/sample_packs.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  std::ofstream russian(folder / "russian.pack", std::ios::binary);
  std::ofstream polish(folder / "polish.pack", std::ios::binary);
  return russian << test_support::PackBytes(test_support::RussianPack().contents) &&
                 polish << test_support::PackBytes(test_support::PolishPack().contents)
             ? 0
             : 1;
}
