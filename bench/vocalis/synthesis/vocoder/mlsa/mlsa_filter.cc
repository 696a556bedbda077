// The MLSA vocoder's speed at 16 kHz with a mel-cepstrum of order 39, as a multiple of real time.
#include <vector>

#include "bench/support/ratio.h"
#include "vocalis/synthesis/dsp/rand48.h"
#include "vocalis/synthesis/vocoder/mlsa/mlsa_vocoder.h"

int main() {
  using namespace speech::fenra;
  constexpr int kRate = 16000;
  constexpr int kFramePeriod = 80;
  constexpr int kOrder = 39;
  constexpr int kSeconds = 2;
  constexpr int kFrames = kSeconds * kRate / kFramePeriod;

  Rand48 random;
  std::vector<std::vector<float>> frames(kFrames, std::vector<float>(kOrder + 1));
  for (auto& frame : frames) {
    frame[0] = 6;
    for (int j = 1; j <= kOrder; ++j) frame[j] = 0.4f * random.RandomSymmetric() / j;
  }
  std::vector<float> excitation(kFramePeriod);
  for (int n = 0; n < kFramePeriod; ++n) excitation[n] = n % 40 == 0 ? 6.3f : 0.0f;
  std::vector<int16_t> samples(kFrames * kFramePeriod);

  MlsaSettings settings;
  const double seconds = bench::Seconds([&] {
    MlsaVocoder vocoder;
    vocoder.Initialize(settings, kOrder, kRate, kFramePeriod, 0, true);
    vocoder.PrepareFirstFrame(settings, frames[0].data(), kOrder);
    int counter = 0;
    for (const auto& frame : frames) {
      vocoder.Synthesize(settings, frame.data(), kOrder, samples.data(), &counter,
                         excitation.data(), true);
    }
    bench::KeepAlive(samples);
  });
  bench::PrintRatio("MLSA vocoder, order 39 at 16 kHz, times real time", kSeconds, seconds,
                    ">= 200");
}
