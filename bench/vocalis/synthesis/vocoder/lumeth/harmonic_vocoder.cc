// The harmonic vocoder's speed at 16 kHz as a multiple of real time, and its oscillator bank
// against a loop that calls cos for every harmonic and sample.
#include <cmath>
#include <vector>

#include "bench/support/ratio.h"
#include "vocalis/synthesis/dsp/rand48.h"
#include "vocalis/synthesis/vocoder/lumeth/lumeth.h"

namespace {

using namespace speech::fenra;

constexpr int kRate = 16000;
constexpr int kFramePeriod = 80;

void BenchmarkVocoder() {
  constexpr int kSeconds = 3;
  constexpr int kFrames = kSeconds * kRate / kFramePeriod;
  constexpr int kOrder = 40;
  LumethPrerequisiteData tables;
  tables.Initialize(kRate, kOrder);
  Rand48 random;
  std::vector<std::vector<float>> mcep(kFrames, std::vector<float>(kOrder));
  std::vector<float> f0(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    mcep[i][0] = 7;
    for (int j = 1; j < kOrder; ++j) mcep[i][j] = 0.3f * random.RandomSymmetric() / j;
    f0[i] = i % 50 < 8 ? 0 : 100 + 40 * std::sin(i * 0.05f);  // Voiced stretches with pauses.
  }
  const std::vector<float> band_ap = {-30, -25, -20, -10, -5};
  std::vector<float> piece;
  size_t produced = 0;
  const double seconds = bench::Seconds([&] {
    Lumeth lumeth;
    LumethCreator<SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter>(tables, kFramePeriod,
                                                                             kRate, 0, &lumeth);
    lumeth.SetParams(LumethParams());
    produced = 0;
    for (int i = 0; i < kFrames; ++i) {
      lumeth.PushFrameParameters(mcep[i], {}, band_ap, f0[i]);
      do {
        lumeth.PullFrameWaveform(&piece);
        produced += piece.size();
      } while (!piece.empty());
    }
  });
  bench::PrintRatio("harmonic vocoder at 16 kHz, times real time",
                    static_cast<double>(produced) / kRate, seconds, ">= 200");
}

// Two voiced frames of 100 and 102 Hz with all their harmonics.
SpeechFrame Frame(int t0, int harmonics) {
  SpeechFrame frame;
  frame.Initialize(kRate, 0, {1}, {}, {}, static_cast<float>(kRate) / t0);
  frame.num_sinusoids = harmonics;
  frame.frequencies.resize(harmonics);
  frame.amplitudes.resize(harmonics);
  frame.phases.resize(harmonics);
  frame.aperiodicities.assign(harmonics, 0);
  for (int i = 0; i < harmonics; ++i) {
    frame.frequencies[i] = 2048.0f * (i + 1) / t0;
    frame.amplitudes[i] = 100.0f / (i + 1);
    frame.phases[i] = 37.0f * i;
  }
  return frame;
}

void BenchmarkOscillators() {
  constexpr int kPeriods = 2000;
  constexpr int kT0 = 158;
  const SpeechFrame left = Frame(160, 78);
  const SpeechFrame right = Frame(156, 78);
  DspEngine engine;
  engine.Initialize();
  std::vector<float> wave;
  const double ours = bench::Seconds([&] {
    for (int p = 0; p < kPeriods; ++p) engine.SynthesizePeriod(kT0, {&left, &right}, &wave);
    bench::KeepAlive(wave);
  });

  // The same phases and amplitudes, with a call of cos for each harmonic and sample.
  std::vector<float> naive(kT0);
  const double yardstick = bench::Seconds([&] {
    for (int p = 0; p < kPeriods; ++p) {
      std::fill(naive.begin(), naive.end(), 0.0f);
      for (int j = 0; j < left.num_sinusoids; ++j) {
        const double wl = left.frequencies[j] * (2 * M_PI / 2048);
        const double wr = right.frequencies[j] * (2 * M_PI / 2048);
        for (int k = 0; k < kT0; ++k) {
          const double n = k + 1;
          const double w = wl + (wr - wl) * n / kT0;
          const double a =
              left.amplitudes[j] + (right.amplitudes[j] - left.amplitudes[j]) * n / kT0;
          naive[k] += static_cast<float>(a * std::cos(left.phases[j] + w * n));
        }
      }
      bench::KeepAlive(naive);
    }
  });
  bench::PrintRatio("oscillator bank, speed-up over a cosine per harmonic and sample", yardstick,
                    ours, ">= 10");
}

}  // namespace

int main() {
  BenchmarkVocoder();
  BenchmarkOscillators();
}
