// Composite audio files of unit-selection voices, as the resource loads them, then every
// recording's samples, pitchmarks and voicing read as the wave generator reads them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files/test_files.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/unit_selection/audio/composite_audio.h"

namespace {

constexpr int kReadRecordings = 16;
constexpr int64_t kReadSamples = 4096;

void ReadRecording(const speech::fenra::CompositeAudio& audio, int id) {
  audio.GetPitchmarkTrack(id);
  const int64_t samples = std::min(audio.NumSamples(id), kReadSamples);
  std::vector<int16_t> wave;
  audio.ReadSamples(id, 0, samples, &wave);
  const speech::fenra::CompositeAudio::Record* record = audio.record(id);
  const int64_t marks = std::min<int64_t>(record ? record->num_pitchmarks() : 0, kReadSamples);
  std::vector<int32_t> pitchmarks(std::max<int64_t>(marks, 0));
  std::vector<uint8_t> voicing(pitchmarks.size());
  audio.ReadPitchmarks(id, 0, marks, pitchmarks.data());
  audio.ReadVoicing(id, 0, marks, voicing.data());
  audio.ReadPitchmark(id, marks - 1);
  int found;
  audio.Lookup(audio.Filename(id), &found);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  speech::fenra::SetFenraLogCallback([](int, const char*, const char*) {});
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (test_support::FileKind kind :
       {test_support::FileKind::kMemory, test_support::FileKind::kStream}) {
    speech::fenra::CompositeAudio audio;
    if (!audio.Load(test_support::OpenBytes(bytes, kind))) continue;
    audio.SampleRate();
    for (int id = 0; id < std::min(audio.NumWaveforms(), kReadRecordings); ++id) {
      ReadRecording(audio, id);
    }
  }
  return 0;
}
