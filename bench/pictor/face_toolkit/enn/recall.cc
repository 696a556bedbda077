// Recall of a perceptron with one hidden layer, the size of a jet's network (40 inputs, 32 hidden
// units): the fast form and the layered one, against the bare dot products of the same weights.

#include <random>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/enn/fast_mlp_net.h"
#include "pictor/face_toolkit/enn/mlp_net.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"

namespace pictor {
namespace {

constexpr int kInputs = 40;
constexpr int kHidden = 32;
constexpr int kRecalls = 20000;

void Run() {
  enn_MlpNet net;
  net.addLayer(kHidden);
  net.addLayer(1);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> value(0, 1);
  ebs_FloatArr input;
  for (int i = 0; i < kInputs; ++i) input.append(value(random));
  net.recall(input);
  const enn_FastMlpNet fast(net);

  const double layered = bench::Seconds([&] {
    for (int i = 0; i < kRecalls; ++i) bench::KeepAlive(net.recallValue(input));
  });
  const double ours = bench::Seconds([&] {
    for (int i = 0; i < kRecalls; ++i) bench::KeepAlive(fast.recallValue(input));
  });
  // The yardstick: the same sums and activations as plain loops.
  const float* weights = fast.weights().data();
  float hidden[kHidden];
  const double bare = bench::Seconds([&] {
    for (int i = 0; i < kRecalls; ++i) {
      const float* w = weights;
      for (float& activity : hidden) {
        float sum = 0;
        for (int k = 0; k < kInputs; ++k) sum += input[k] * w[k];
        activity = ets_fastFermi(sum - w[kInputs]);
        w += kInputs + 1;
      }
      float sum = 0;
      for (int k = 0; k < kHidden; ++k) sum += hidden[k] * w[k];
      bench::KeepAlive(ets_fastFermi(sum - w[kHidden]));
    }
  });
  bench::PrintRatio("fast perceptron recall / plain loops", ours, bare, "<= 1.5");
  bench::PrintRatio("layered perceptron recall / plain loops", layered, bare);
  std::printf("fast recalls per second: %.0f\n", kRecalls / ours);
}

}  // namespace
}  // namespace pictor

int main() {
  pictor::ebs_initToolkit();
  pictor::Run();
  return 0;
}
