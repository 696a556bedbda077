// A comparison of two compact templates against the float dot product of as many values: the
// relator weighs every 4-bit value (or, in its grouped part, every word) and sums in double, four
// words at a time where that gives the bits of the ordered sum; the dot product sums in float, in
// order. The template form adds the checks of both templates' headers.
#include <cstdio>
#include <random>
#include <vector>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/vqc/relators.h"

namespace pictor {
namespace {

constexpr int32_t kValues = 2048;  // 256 data words
constexpr int32_t kRepeats = 20000;

vqc_Cue RandomCue(uint32_t seed) {
  vqc_Cue cue;
  cue.bitsE = 4;
  cue.packSizeE = 8;
  cue.setSize(kValues);
  std::mt19937 random(seed);
  for (int32_t w = 0; w < cue.dataWordCount(); ++w) cue.dataWords()[w] = random();
  return cue;
}

vqc_Relator NibbleRelator(float groupFraction) {
  ebs_ObjectSet data;
  ebs_FloatArr weights;
  std::mt19937 random(7);
  for (int32_t i = 0; i < kValues; ++i) weights.append(0.5f + float(random() % 100) / 100);
  data.set(0, weights);
  data.set(1, ebs_IntObj(4));
  vqc_Relator relator;
  relator.dataE = data;
  relator.groupFractionE = groupFraction;
  relator.simFactorE = 1;
  relator.init();
  return relator;
}

float Dot(const std::vector<float>& a, const std::vector<float>& b) {
  float sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

void Run() {
  const vqc_Cue a = RandomCue(1), b = RandomCue(2);
  std::vector<float> fa(kValues), fb(kValues);
  std::mt19937 random(3);
  for (int32_t i = 0; i < kValues; ++i) {
    fa[i] = float(random() % 1000) / 1000;
    fb[i] = float(random() % 1000) / 1000;
  }
  float sink = 0;
  const double dot = bench::Seconds([&] {
    for (int32_t i = 0; i < kRepeats; ++i) {
      sink += Dot(fa, fb);
      bench::KeepAlive(fa);
    }
    bench::KeepAlive(sink);
  });
  for (const float fraction : {0.0f, 0.5f}) {
    const vqc_Relator relator = NibbleRelator(fraction);
    const double compact = bench::Seconds([&] {
      for (int32_t i = 0; i < kRepeats; ++i) {
        sink += relator.rawSim(a, b);
        bench::KeepAlive(a);
      }
      bench::KeepAlive(sink);
    });
    std::vector<uint32_t> ta(a.exportSize()), tb(b.exportSize());
    a.exportArr(ta.data(), a.exportSize());
    b.exportArr(tb.data(), b.exportSize());
    const double exported = bench::Seconds([&] {
      for (int32_t i = 0; i < kRepeats; ++i) {
        sink += relator.sim(ta.data(), a.exportSize(), tb.data(), b.exportSize());
        bench::KeepAlive(ta);
      }
      bench::KeepAlive(sink);
    });
    std::printf("%d 4-bit values, group fraction %.1f\n", kValues, fraction);
    bench::PrintRatio("compact comparison / float dot product", compact, dot, "<= 1");
    bench::PrintRatio("template comparison / float dot product", exported, dot, "<= 1");
  }
}

}  // namespace
}  // namespace pictor

int main() {
  pictor::ebs_initToolkit();
  pictor::Run();
}
