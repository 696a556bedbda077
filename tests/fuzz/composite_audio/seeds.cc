// The synthetic vowel voice in each version of the index.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/unit_selection/composite_audio_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  bool written = true;
  for (int version = 1; version <= 4; ++version) {
    test_support::CompositeLayout layout;
    layout.version = version;
    layout.checksum = 0x5eed;
    std::ofstream file(folder / ("vowels_v" + std::to_string(version) + ".caf"), std::ios::binary);
    written &= static_cast<bool>(
        file << test_support::CompositeAudioBytes(test_support::SyntheticVowelVoice(), layout));
  }
  return written ? 0 : 1;
}
