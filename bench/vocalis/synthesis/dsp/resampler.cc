// The resampler's speed as a multiple of real time, filter design included.
#include <vector>

#include "bench/support/ratio.h"
#include "vocalis/synthesis/dsp/polyphase_resampler.h"
#include "vocalis/synthesis/dsp/rand48.h"

int main() {
  constexpr int kSeconds = 3;  // A sentence.
  speech::fenra::Rand48 random;
  for (const auto& [from, to] : {std::pair{22050, 16000}, {16000, 22050}, {20000, 16000}}) {
    std::vector<double> input(from * kSeconds);
    for (double& sample : input) sample = random.RandomSymmetric();
    const speech::fenra::PolyphaseResampler resampler(from, to, false);
    std::vector<double> output;
    bench::PrintRatio(
        "times real time, " + std::to_string(from) + " to " + std::to_string(to) + " Hz", kSeconds,
        bench::Seconds([&] { resampler.Resample(input, &output); }));
  }
}
