// Fast unit-selection voices, as the voice resource maps them: the header line, the tables in
// place, then the voice's configuration. The first byte chooses the layout (even: D, odd: DI).
// A voice that loads describes each of its first units and models, as a search reads them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/files/test_files.h"
#include "tests/support/unit_selection/search_voice.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"
#include "vocalis/synthesis/unit_selection/voice/unit_selection_voice.h"

namespace {

using namespace speech::fenra;

constexpr int kDescribed = 64;

template <typename Voice>
void Load(const std::string& bytes) {
  static const TreeMap* const kParams = new TreeMap(test_support::SearchVoiceParams());
  const auto file = test_support::OpenBytes(bytes);
  VoiceInfo info;
  if (ReadVoiceHeader(&info, *file) != kMappedUnitSelectionVoice) return;
  Voice voice;
  if (!voice.LoadMemoryMapped(*file) || !voice.Configure(*kParams)) return;
  for (int i = 0; i < std::min(voice.NumUnits(), kDescribed); ++i) {
    voice.Describe(UnitSelectionVoice::kUnitRecord, i);
  }
  for (int i = 0; i < std::min(voice.NumModels(), kDescribed); ++i) {
    voice.Describe(UnitSelectionVoice::kModelRecord, i);
  }
  for (int i = 0; i < std::min(voice.NumBasetypes(), kDescribed); ++i) voice.basetype(i).name();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetFenraLogCallback([](int, const char*, const char*) {});
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    Load<DUnitSelectionVoice>(bytes);
  } else {
    Load<DIUnitSelectionVoice>(bytes);
  }
  return 0;
}
