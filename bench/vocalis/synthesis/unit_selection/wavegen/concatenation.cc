// How many times faster than real time one core concatenates recorded units, read from a composite
// audio file in memory, with the limiter as the output stage.
#include <vector>

#include "bench/support/ratio.h"
#include "tests/support/files/test_files.h"
#include "tests/support/unit_selection/composite_audio_writer.h"
#include "vocalis/synthesis/unit_selection/wavegen/concatenative_wave_synthesizer.h"

int main() {
  using namespace speech::fenra;
  const std::vector<test_support::Recording> voice = test_support::SyntheticVowelVoice();
  auto file = test_support::OpenBytes(test_support::CompositeAudioBytes(voice));
  CompositeAudio composite;
  if (!composite.Load(file.get())) return 1;
  auto audio = AudioCollection::OverComposite(&composite);
  speech::tts::WavegenConfig settings;
  settings.set_dynamic_range_compression_type(
      speech::tts::WavegenConfig::LINEAR_DYNAMIC_RANGE_COMPRESSION);

  // A sentence of 60 units of 4 periods each, taken in turn from the three vowels.
  LinguisticUtterance utterance;
  LinguisticItem* previous = nullptr;
  for (int i = 0; i < 60; ++i) {
    LinguisticItem* item = utterance.specifications().AppendNew();
    item->SetPrev(previous);
    previous = item;
    TreeMap* selected = item->features().GetOrCreateSubMap("path_0");
    selected->SetInt("filename_id", i % 3);
    selected->SetInt("start_pm", 1 + 4 * (i / 3 % 6));
    selected->SetInt("num_pm_to_end", 4);
  }
  size_t samples = 0;
  const double seconds = bench::Seconds([&] {
    ConcatenativeWaveSynthesizer synthesizer(settings, nullptr, audio.get(), 0);
    synthesizer.Initialize(false, false, nullptr, &utterance, nullptr);
    std::vector<int16_t> out;
    while (synthesizer.Advance()) out.push_back(synthesizer.NextSample());
    samples = out.size();
    bench::KeepAlive(out);
  });
  bench::PrintRatio("times real time, plain concatenation", samples / 16000.0, seconds, ">= 300");
}
