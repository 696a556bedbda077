// A cue's Gabor jet in fixed point against the same responses summed in float with a sine,
// a cosine and an exponential per pixel: the tables and the trimmed disc should make it faster.
#include <cmath>
#include <cstdio>
#include <random>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/vfv/gabor.h"

namespace pictor {
namespace {

constexpr int32_t kSide = 128;
constexpr int32_t kRepeats = 20;

// The closed form over the pixel centres of the support disc, in float.
float DirectMagnitude(const eim_ByteImage& image, float qx, float qy, float kx, float ky,
                      float sigma, float lnP) {
  const float t = (kx * kx + ky * ky) / (sigma * sigma);
  const float r2 = 2 * lnP / t;
  const float r = std::sqrt(r2);
  const int32_t x1 = std::max(0, int32_t(qx - r)), x2 = std::min(kSide, int32_t(qx + r) + 1);
  const int32_t y1 = std::max(0, int32_t(qy - r)), y2 = std::min(kSide, int32_t(qy + r) + 1);
  float sumC = 0, sumS = 0, sumCI = 0, sumSI = 0, sumI = 0;
  int32_t count = 0;
  for (int32_t y = y1; y < y2; ++y) {
    for (int32_t x = x1; x < x2; ++x) {
      const float dx = x + 0.5f - qx, dy = y + 0.5f - qy;
      const float d2 = dx * dx + dy * dy;
      if (d2 >= r2) continue;
      const float envelope = std::exp(-t * d2 / 2);
      const float phase = kx * dx + ky * dy;
      const float c = envelope * std::cos(phase), s = envelope * std::sin(phase);
      const float grey = image.data()[y * kSide + x];
      sumC += c;
      sumS += s;
      sumCI += c * grey;
      sumSI += s * grey;
      sumI += grey;
      ++count;
    }
  }
  const float mean = count > 0 ? sumI / count : 0;
  return t * std::hypot(sumCI - mean * sumC, sumSI - mean * sumS);
}

void Run() {
  std::mt19937 random(1);
  eim_ByteImage image(kSide, kSide);
  for (int32_t i = 0; i < image.size(); ++i) image.data()[i] = uint8_t(random());
  vfv_CueInfo cue;
  cue.posE = {64.3f, 60.7f, 0};
  cue.surfaceE = {0, 0, -1};
  cue.kE = 1.5f;
  cue.factorE = 0.7071f;
  cue.sigmaE = 6.2832f;
  cue.levelsE = 5;
  cue.spinE = 8;
  const vfv_Gabor gabor;
  vfv_JetSampling sampling;
  ets_FloatVec jet;
  const double fixed = bench::Seconds([&] {
    for (int32_t i = 0; i < kRepeats; ++i) {
      vfv_sampleJet(cue, image, gabor, sampling, jet);
      bench::KeepAlive(jet);
    }
  });
  float sink = 0;
  const float lnP = std::log(100.0f);
  const double direct = bench::Seconds([&] {
    for (int32_t i = 0; i < kRepeats; ++i) {
      float k = cue.kE;
      for (int32_t level = 0; level < cue.levelsE; ++level) {
        for (int32_t d = 0; d < cue.spinE; ++d) {
          const float angle = d * 3.14159265f / cue.spinE;
          sink += DirectMagnitude(image, cue.posE.x, cue.posE.y, k * std::sin(angle),
                                  k * std::cos(angle), cue.sigmaE, lnP);
        }
        k *= cue.factorE;
      }
      bench::KeepAlive(sink);
    }
  });
  std::printf("jets of %d levels x %d orientations on a %d x %d picture\n", cue.levelsE, cue.spinE,
              kSide, kSide);
  bench::PrintRatio("fixed-point jet / float jet with trigonometry per pixel", fixed, direct,
                    "<= 1");
}

}  // namespace
}  // namespace pictor

int main() { pictor::Run(); }
