// A comparison of two exported per-node bit templates against the float dot product of as many
// components as they have bits: the relator counts differing bits a word at a time.
#include <cstdio>
#include <random>
#include <vector>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/vfh/bit_cues.h"
#include "pictor/face_toolkit/vfr/siv_cue.h"

namespace pictor {
namespace {

constexpr int32_t kNodes = 40;
constexpr int32_t kBits = 128;  // a 16 x 16 patch's spectral band
constexpr int32_t kRepeats = 20000;

std::vector<uint32_t> RandomTemplate(std::mt19937& random) {
  std::uniform_real_distribution<float> value(-1, 1);
  vfr_SivCue siv;
  for (int32_t i = 0; i < kNodes; ++i) {
    ets_FloatVec vec(kBits);
    for (float& element : vec) element = value(random);
    vfh_BitCue bits;
    bits = vec;
    siv.vecArrE.append(bits);
    siv.wgtArrE.append(1.0f / kNodes);
  }
  vfh_BitVecArrCue cue;
  cue = siv;
  std::vector<uint32_t> words(static_cast<size_t>(cue.exportSize()));
  cue.exportArr(words.data(), static_cast<int32_t>(words.size()));
  return words;
}

float Dot(const std::vector<float>& a, const std::vector<float>& b) {
  float sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

void Run() {
  std::mt19937 random(1);
  const std::vector<uint32_t> a = RandomTemplate(random);
  const std::vector<uint32_t> b = RandomTemplate(random);
  std::vector<float> fa(kNodes * kBits), fb(kNodes * kBits);
  for (size_t i = 0; i < fa.size(); ++i) {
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
  const vfh_BitVecArrCueRelator relator;
  const double bits = bench::Seconds([&] {
    for (int32_t i = 0; i < kRepeats; ++i) {
      sink += relator.sim(a.data(), static_cast<int32_t>(a.size()), b.data(),
                          static_cast<int32_t>(b.size()));
      bench::KeepAlive(a);
    }
    bench::KeepAlive(sink);
  });
  std::printf("%d nodes of %d bits\n", kNodes, kBits);
  bench::PrintRatio("bit template comparison / float dot product", bits, dot, "<= 1");
}

}  // namespace
}  // namespace pictor

int main() {
  pictor::ebs_initToolkit();
  pictor::Run();
}
