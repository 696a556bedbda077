// The Gabor transforms on one thread. The FFT of a 128 x 128 complex image against OpenCV's dft of
// the same; then jets, from the homogeneous transform of a whole image and one by one from the
// spatial transform at scattered points, both against that dft as the yardstick, with the jets per
// second that each makes.

#include <cmath>
#include <cstdio>
#include <opencv2/core.hpp>
#include <random>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/egc/jet_trafos.h"

namespace pictor {
namespace {

constexpr int32_t kSide = 128;
constexpr int32_t kRepeats = 200;
constexpr int32_t kSpatialJets = 2000;

eim_ByteImage Texture() {
  eim_ByteImage image;
  image.size(kSide, kSide);
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      image.at(x, y) = static_cast<uint8_t>((x * 7 + y * 13) ^ (x * y));
    }
  }
  return image;
}

void Run() {
  cv::setNumThreads(1);
  egc_initLib();
  std::mt19937 random(1);
  std::uniform_real_distribution<float> value(-1, 1);
  eim_ComplexImage complex;
  complex.size(kSide, kSide);
  for (int32_t i = 0; i < kSide * kSide; ++i)
    complex.data()[i] = ebs_Complex(value(random), value(random));

  egc_FFT2D fft;
  eim_ComplexImage spectrum;
  const double ours = bench::Seconds([&] {
    for (int i = 0; i < kRepeats; ++i) fft.forward(complex, spectrum);
    bench::KeepAlive(spectrum.data()[0]);
  });
  const cv::Mat input(kSide, kSide, CV_32FC2, complex.data());
  cv::Mat output;
  const double theirs = bench::Seconds([&] {
    for (int i = 0; i < kRepeats; ++i) cv::dft(input, output);
    bench::KeepAlive(output.data[0]);
  });
  const double dft = theirs / kRepeats;
  bench::PrintRatio("128 x 128 FFT / OpenCV's dft", ours, theirs, "<= 3");

  egc_GaborParam bank;
  bank.createKArr(5, 8, M_PI / 2, 1 / std::sqrt(2.0), 2 * M_PI, 2);
  const eim_ByteImage picture = Texture();

  egc_APhHomTrf homogeneous;
  homogeneous.gaborParam(bank);
  egc_APhHomCueImg jets;
  homogeneous.transform(picture, jets);
  const double whole = bench::Seconds([&] {
    homogeneous.transform(picture, jets);
    bench::KeepAlive(jets.jets().data()[0]);
  });
  bench::PrintRatio("homogeneous transform of 128 x 128 / one dft", whole, dft);
  std::printf("homogeneous jets per second: %.0f\n", kSide * kSide / whole);

  egc_APhSpcTrf spatial;
  spatial.gaborParam(bank);
  egc_APhSpcCueImg spatialJets;
  spatial.transform(picture, spatialJets);
  std::uniform_real_distribution<float> position(0, kSide);
  std::vector<ets_Float2DVec> points(kSpatialJets);
  for (ets_Float2DVec& point : points) point = ets_Float2DVec(position(random), position(random));
  const double scattered = bench::Seconds([&] {
    float sum = 0;
    for (const ets_Float2DVec& point : points) sum += spatialJets.jetAt(point.x, point.y)[0].abs;
    bench::KeepAlive(sum);
  });
  bench::PrintRatio("one spatial jet / one dft", scattered / kSpatialJets, dft);
  std::printf("spatial jets per second: %.0f\n", kSpatialJets / scattered);
}

}  // namespace
}  // namespace pictor

int main() {
  pictor::Run();
  return 0;
}
