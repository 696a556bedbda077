// Flexible unit-selection voices, the text form, as the hybrid synthesizer loads them after their
// header line, over a composite audio of four recordings. A voice that loads is configured,
// describes its first units and models, and is saved; what it saves must load again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/files/test_files.h"
#include "tests/support/unit_selection/search_voice.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"
#include "vocalis/synthesis/unit_selection/audio/composite_audio.h"
#include "vocalis/synthesis/unit_selection/voice/unit_selection_voice.h"

namespace {

using namespace speech::fenra;

constexpr int kDescribed = 64;

const CompositeAudio& Audio() {
  static const auto* audio = [] {
    static const auto file = test_support::OpenBytes(test_support::SearchVoiceCompositeAudio({}));
    auto* loaded = new CompositeAudio;
    if (!loaded->Load(file.get())) std::abort();
    return loaded;
  }();
  return *audio;
}

// The voice after its header line, or false.
bool Load(const std::string& bytes, FlexibleUnitSelectionVoice* voice) {
  const auto file = test_support::OpenBytes(bytes);
  VoiceInfo info;
  if (ReadVoiceHeader(&info, *file) != kUnitSelectionVoice) return false;
  voice->inventory().data.set_composite_audio(&Audio());
  return voice->Load(*file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetFenraLogCallback([](int, const char*, const char*) {});
  static const TreeMap* const kParams = new TreeMap(test_support::SearchVoiceParams());
  FlexibleUnitSelectionVoice voice;
  if (!Load(std::string(reinterpret_cast<const char*>(data), size), &voice)) return 0;
  if (voice.Configure(*kParams)) {
    for (int i = 0; i < std::min(voice.NumUnits(), kDescribed); ++i) {
      voice.Describe(UnitSelectionVoice::kUnitRecord, i);
    }
    for (int i = 0; i < std::min(voice.NumModels(), kDescribed); ++i) {
      voice.Describe(UnitSelectionVoice::kModelRecord, i);
    }
  }
  bool saved = false;
  const std::string text = test_support::BytesWrittenBy([&](speech::tts::FileResource& file) {
    saved = voice.Save(file);
    return true;
  });
  FlexibleUnitSelectionVoice again;
  if (saved && !Load(text, &again)) std::abort();  // Load and Save disagree.
  return 0;
}
