// The search tests' small voices in the flexible text form, over the target's composite audio.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/files/test_files.h"
#include "tests/support/unit_selection/search_voice.h"
#include "vocalis/synthesis/unit_selection/audio/composite_audio.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  bool written = true;
  for (uint32_t seed : {1u, 2u}) {
    test_support::SearchVoiceShape shape;
    shape.seed = seed;
    shape.pitchmarks_per_unit = 6;
    const auto audio_file = test_support::OpenBytes(test_support::SearchVoiceCompositeAudio(shape));
    speech::fenra::CompositeAudio audio;
    if (!audio.Load(audio_file.get())) return 1;
    speech::fenra::FlexibleUnitSelectionVoice voice;
    voice.inventory().data.set_composite_audio(&audio);
    test_support::FillSearchInventory(shape, &voice.inventory());
    std::ofstream file(folder / ("flexible_" + std::to_string(seed) + ".voice"), std::ios::binary);
    written &= static_cast<bool>(
        file << test_support::BytesWrittenBy([&](auto& out) { return voice.Save(out); }));
  }
  return written ? 0 : 1;
}
