// How many times faster than real time one core modifies recorded units by PSOLA and smooths the
// joins between them, on units cut from synthetic vowels.
#include <memory>
#include <vector>

#include "bench/support/ratio.h"
#include "tests/support/unit_selection/composite_audio_writer.h"
#include "vocalis/synthesis/unit_selection/dsp/psola.h"
#include "vocalis/synthesis/unit_selection/dsp/spectral_smoother.h"

namespace {

constexpr float kRate = 16000;
constexpr int kUnits = 40;

struct Unit {
  speech::fenra::LinguisticItem item;
  speech::fenra::UnitAudio audio;
};

std::unique_ptr<Unit> VowelUnit(float f0, float formant2) {
  auto unit = std::make_unique<Unit>();
  const test_support::Recording vowel =
      test_support::SyntheticVowel("v", f0, 700, formant2, 12, static_cast<int>(kRate), 8000);
  unit->item.features().SetString("name", "a-a");
  speech::fenra::TreeMap* selected = unit->item.features().GetOrCreateSubMap("selected");
  selected->SetFloat("join_cost", 1);
  selected->SetFloat("target_cost", 1);
  speech::fenra::UnitAudio& audio = unit->audio;
  audio.SetItem(&unit->item, "");
  audio.sample_rate = kRate;
  audio.samples = vowel.samples;
  audio.pitchmarks.assign(vowel.pitchmarks.begin() + 1, vowel.pitchmarks.end());
  audio.voicing.assign(audio.pitchmarks.size(), true);
  audio.first_pitchmark = audio.pitchmarks.front();
  audio.last_pitchmark = audio.pitchmarks.back();
  audio.join_sample = audio.pitchmarks[audio.pitchmarks.size() / 2];
  return unit;
}

}  // namespace

int main() {
  std::vector<std::unique_ptr<Unit>> units;
  double seconds_of_audio = 0;
  for (int i = 0; i < kUnits; ++i) {
    units.push_back(VowelUnit(i % 2 == 0 ? 125 : 160, i % 2 == 0 ? 5000 : 1200));
    seconds_of_audio += units.back()->audio.samples.size() / kRate;
  }
  const auto psola = [&] {
    for (const auto& unit : units) {
      speech::fenra::Psola modifier;
      modifier.Initialize(unit->audio);
      modifier.SetProsodyScaleFactors(std::vector<float>{1.2f}, std::vector<float>{1.1f},
                                      std::vector<float>{}, true);
      modifier.Process();
      speech::fenra::UnitAudio out;
      modifier.GetOutput(&out);
      bench::KeepAlive(out.samples);
    }
  };
  const auto smoothing = [&] {
    speech::fenra::SpectralSmoother smoother(true, [](std::string_view, std::string_view property) {
      return property == "voiced" || property == "vowel";
    });
    for (int i = 1; i + 1 < kUnits; ++i) {
      std::unique_ptr<speech::fenra::UnitAudio> current = units[i]->audio.Clone();
      current->left_envelope.clear();
      current->right_envelope.clear();
      speech::fenra::UnitQueue queue{&units[i - 1]->audio, current.get(), &units[i + 1]->audio};
      bool left = false;
      bool right = false;
      smoother.DecideSpectralSmoothing(queue, &left, &right);
      smoother.ApplySpectralJointSmoothing(left, right, queue, current.get());
      bench::KeepAlive(current->samples);
    }
  };
  bench::PrintRatio("times real time, PSOLA at duration 1.2 and pitch 1.1", seconds_of_audio,
                    bench::Seconds(psola));
  bench::PrintRatio("times real time, joint smoothing", seconds_of_audio,
                    bench::Seconds(smoothing));
}
