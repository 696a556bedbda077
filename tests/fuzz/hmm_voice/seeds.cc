// The sample voice with and without mixed excitation, and each compact storage of it.
#include <filesystem>
#include <string>

#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"
#include "tests/support/files/test_files.h"
#include "vocalis/synthesis/hmm/voice/hmm_voice.h"

namespace {

using speech::fenra::hmm::DensityStorage;
using speech::fenra::hmm::HmmVoice;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  bool written = true;
  for (bool mixed : {false, true}) {
    const std::string flexible = samples::HmmVoiceFile(mixed);
    const std::string name = mixed ? "mixed" : "plain";
    written &= test_support::WriteFileBytes(folder / (name + "_flexible.hmm"), flexible);
    const auto voice = HmmVoice::Read(*test_support::OpenBytes(flexible));
    if (voice == nullptr) return 1;
    for (DensityStorage storage :
         {DensityStorage::kQuantized16, DensityStorage::kQuantized8, DensityStorage::kBinary}) {
      HmmVoice compact(storage);
      if (!compact.ConvertFrom(*voice)) return 1;
      written &= test_support::WriteFileBytes(
          folder / (name + "_" + std::to_string(int(storage)) + ".hmm"),
          test_support::BytesWrittenBy([&](auto& file) { return compact.Save(file); }));
    }
  }
  return written ? 0 : 1;
}
