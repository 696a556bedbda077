// The search tests' small voices in both fast layouts, each behind its layout byte.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/unit_selection/search_voice.h"

namespace {

template <typename Voice>
bool Write(const std::filesystem::path& path, char layout, uint32_t seed) {
  test_support::SearchVoiceShape shape;
  shape.seed = seed;
  shape.pitchmarks_per_unit = 6;
  const auto voice = test_support::MakeSearchVoice<Voice>(shape, test_support::SearchVoiceParams());
  if (voice == nullptr) return false;
  std::ofstream file(path, std::ios::binary);
  return static_cast<bool>(file << layout << voice->bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  bool written = true;
  for (uint32_t seed : {1u, 2u}) {
    const std::string suffix = std::to_string(seed) + ".voice";
    written &= Write<speech::fenra::DUnitSelectionVoice>(folder / ("d_" + suffix), '\0', seed);
    written &= Write<speech::fenra::DIUnitSelectionVoice>(folder / ("di_" + suffix), '\1', seed);
  }
  return written ? 0 : 1;
}
