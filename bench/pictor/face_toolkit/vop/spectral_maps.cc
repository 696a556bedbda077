// The spectral vector maps on a 32 x 32 face patch: the fixed-point ring map, which transforms only
// the rows its ring needs, and the float ring map, each against the toolkit's float FFT of the
// same patch as the yardstick.

#include <cstdio>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/vop/spectral_maps.h"

namespace pictor {
namespace {

constexpr int32_t kSide = 32;
constexpr int32_t kRepeats = 20000;

void Run() {
  eim_ByteImage patch;
  patch.size(kSide, kSide);
  eim_FloatImage floats;
  floats.size(kSide, kSide);
  ets_FloatVec values(kSide * kSide);
  for (int32_t i = 0; i < kSide * kSide; ++i) {
    patch.data()[i] = static_cast<uint8_t>((i * 37) ^ (i >> 3));
    floats.data()[i] = values[i] = patch.data()[i];
  }

  egc_FFT2D fft;
  eim_FloatImage spectrum;
  const double yardstick = bench::Seconds([&] {
    for (int32_t i = 0; i < kRepeats; ++i) fft.forward(floats, spectrum);
    bench::KeepAlive(spectrum.data()[0]);
  });

  vop_Fourier32ImgVecMap fixed;
  fixed.fMinE = 0.5f;
  fixed.fMaxE = 1.5f;
  ets_FloatVec ring;
  const double fixedTime = bench::Seconds([&] {
    for (int32_t i = 0; i < kRepeats; ++i) fixed.map(patch, ring);
    bench::KeepAlive(ring[0]);
  });
  std::printf("fixed-point ring: %d coefficients\n", ring.size());
  bench::PrintRatio("32 x 32 fixed-point ring map / float FFT", fixedTime, yardstick);

  vop_Fd2AbsVecMap floatRing;
  floatRing.fMinE = 0.5f;
  floatRing.fMaxE = 1.5f;
  const double floatTime = bench::Seconds([&] {
    for (int32_t i = 0; i < kRepeats; ++i) floatRing.map(values, ring);
    bench::KeepAlive(ring[0]);
  });
  bench::PrintRatio("32 x 32 float ring map (fade, FFT, ring) / float FFT", floatTime, yardstick);
}

}  // namespace
}  // namespace pictor

int main() {
  pictor::ebs_initToolkit();
  pictor::Run();
  return 0;
}
