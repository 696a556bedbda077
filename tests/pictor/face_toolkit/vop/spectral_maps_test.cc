#include "pictor/face_toolkit/vop/spectral_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

constexpr double kPi = 3.141592653589793;

// The centred spectrum of a w x w image by the textbook sum, divided by w^2: entry (x, y) is the
// frequency (x - w/2, y - w/2).
std::vector<std::complex<double>> PlainSpectrum(const std::vector<double>& image, int w) {
  std::vector<std::complex<double>> spectrum(w * w);
  for (int v = 0; v < w; ++v) {
    for (int u = 0; u < w; ++u) {
      std::complex<double> sum = 0;
      for (int y = 0; y < w; ++y) {
        for (int x = 0; x < w; ++x) {
          const double angle = -2 * kPi * ((u - w / 2) * x + (v - w / 2) * y) / w;
          sum += image[y * w + x] * std::polar(1.0, angle);
        }
      }
      spectrum[v * w + u] = sum / double(w * w);
    }
  }
  return spectrum;
}

ets_FloatVec RandomImage(int pixels, unsigned seed) {
  std::mt19937 random(seed);
  ets_FloatVec image(pixels);
  for (float& value : image) value = random() % 256;
  return image;
}

TEST(OperatorSpectralMapsTest, FloatRingIsTheWeightedPlainSpectrumOfTheFadedImage) {
  const int w = 16;
  const ets_FloatVec in = RandomImage(w * w, 7);
  eim_FloatImage faded;
  faded.size(w, w);
  std::copy(in.begin(), in.end(), faded.data());
  faded.fadeToMean();
  const auto spectrum = PlainSpectrum(std::vector<double>(faded.data(), faded.data() + w * w), w);

  // By default the ring keeps every position of the upper half within radius 8 of the centre.
  std::vector<double> expected;
  for (int y = 0; y < w / 2; ++y) {
    for (int x = 0; x < w; ++x) {
      const double r = std::hypot(x - 8, y - 8);
      if (r < 8) expected.push_back(std::abs(spectrum[y * w + x]) * r);
    }
  }
  double length = 0;
  for (const double value : expected) length += value * value;
  length = std::sqrt(length);

  const ets_FloatVec out = vop_Fd2AbsVecMap().apply(in);
  ASSERT_EQ(out.size(), static_cast<int32_t>(expected.size()));
  for (int i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i] / length, 1e-5) << i;

  vop_Fd2AbsVecMap rectangle;
  rectangle.widthE = 16;
  EXPECT_EQ(rectangle.apply(in).size(), out.size());
}

TEST(OperatorSpectralMapsTest, FloatRingOfAUniformImageIsZeroAndBadSizesThrow) {
  vop_Fd2AbsVecMap map;
  const ets_FloatVec uniform = ets_FloatVec(64) * 0.0f + ets_FloatVec(64);
  const ets_FloatVec out = map.apply(uniform);
  EXPECT_GT(out.size(), 0);
  for (const float value : out) EXPECT_EQ(value, 0);

  EXPECT_TOOLKIT_ERROR(map.apply(ets_FloatVec(144)), "width is not a power of 2 : 12");
  EXPECT_TOOLKIT_ERROR(map.apply(ets_FloatVec(65)), "65 values do not fill an image of width -1");
  map.widthE = 16;
  EXPECT_TOOLKIT_ERROR(map.apply(ets_FloatVec(250)), "250 values do not fill an image of width 16");
}

TEST(OperatorSpectralMapsTest, FloatRingWritesItsWidthOnlyWhenSet) {
  vop_Fd2AbsVecMap map;
  EXPECT_EQ(TextOf(map), "vop_Fd2AbsVecMap 1.00\nf min = 0\nf max = 3.14159\n");
  map.widthE = 16;
  const std::string text = TextOf(map);
  EXPECT_EQ(text, "vop_Fd2AbsVecMap 1.00\nwidth = 16\nf min = 0\nf max = 3.14159\n");
  EXPECT_EQ(Parse<vop_Fd2AbsVecMap>(text).widthE, 16);
  EXPECT_EQ(Parse<vop_Fd2AbsVecMap>(test_support::BinaryOf(map)).widthE, 16);
}

TEST(OperatorSpectralMapsTest, FixedPointRowIsTheHalfSwappedPlainTransformOverThirtyTwo) {
  std::mt19937 random(3);
  int16_t row[64];
  std::vector<std::complex<double>> in(32);
  for (int j = 0; j < 32; ++j) {
    in[j] = {double(int(random() % 16001) - 8000), double(int(random() % 16001) - 8000)};
    row[2 * j] = static_cast<int16_t>(in[j].real());
    row[2 * j + 1] = static_cast<int16_t>(in[j].imag());
  }
  vop_fixedFft32(row);
  for (int m = 0; m < 32; ++m) {
    std::complex<double> sum = 0;
    for (int j = 0; j < 32; ++j) sum += in[j] * std::polar(1.0, -2 * kPi * (m - 16) * j / 32);
    EXPECT_NEAR(row[2 * m], sum.real() / 32, 2) << m;
    EXPECT_NEAR(row[2 * m + 1], sum.imag() / 32, 2) << m;
  }
}

TEST(OperatorSpectralMapsTest, FixedPointRingFollowsThePlainSpectrumOfThePreparedImage) {
  vop_Fourier32ImgVecMap map;
  map.fMaxE = 3.1415927f;
  map.normalizeE = false;
  eim_ByteImage image;
  image.size(32, 32);
  std::mt19937 random(5);
  for (int i = 0; i < 1024; ++i) image.data()[i] = random() % 256;
  const ets_FloatVec out = map.apply(image);

  // The same preparation in floating point: the window, the mean, and the offset of 128.
  double mean = 0;
  for (int i = 0; i < 1024; ++i) mean += image.data()[i] / 1024.0;
  std::vector<double> prepared(1024);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const double weight = 1 / (std::exp((std::hypot(16 - x, 16 - y) - 12) * 0.5) + 1);
      prepared[y * 32 + x] = (weight * image.data()[y * 32 + x] + (1 - weight) * mean - 128) * 256;
    }
  }
  const auto spectrum = PlainSpectrum(prepared, 32);
  int k = 0;
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 32; ++j) {
      const int d2 = 16 * ((16 - i) * (16 - i) + (16 - j) * (16 - j));
      if (d2 >= 4096) continue;
      ASSERT_LT(k, out.size());
      // Row j of the ring is horizontal frequency j - 16, column i the vertical i - 16.
      const double expected = std::abs(spectrum[i * 32 + j]) * std::sqrt(double(d2));
      EXPECT_NEAR(out[k], expected, 4 * std::sqrt(double(d2))) << i << " " << j;
      ++k;
    }
  }
  EXPECT_EQ(k, out.size());
}

TEST(OperatorSpectralMapsTest, FixedPointRingEdgeCases) {
  vop_Fourier32ImgVecMap map;
  eim_ByteImage grey;
  grey.size(32, 32);
  grey.fill(128);
  EXPECT_EQ(map.apply(grey).size(), 0);

  // Reading a wider ring rebuilds the tables; a uniform grey prepares to zeros, left unscaled.
  map = Parse<vop_Fourier32ImgVecMap>("vop_Fourier32ImgVecMap 1.00\nf min = 0\nf max = 3.14159\n");
  EXPECT_TRUE(map.normalizeE);
  const ets_FloatVec zeros = map.apply(grey);
  EXPECT_GT(zeros.size(), 0);
  for (const float value : zeros) EXPECT_EQ(value, 0);

  // Beyond pi the ring would reach past the spectrum's edge: it stops at pi.
  eim_ByteImage noise;
  noise.size(32, 32);
  std::mt19937 random(7);
  for (int i = 0; i < 1024; ++i) noise.data()[i] = random() % 256;
  vop_Fourier32ImgVecMap wide;
  wide.fMaxE = 4.0f;
  const ets_FloatVec atPi = map.apply(noise);
  EXPECT_EQ(wide.apply(noise), atPi);

  eim_ByteImage narrow;
  narrow.size(32, 31);
  EXPECT_TOOLKIT_ERROR(map.apply(narrow), "size of imageA must be 32x32");
  eim_FloatImage floats;
  floats.size(32, 32);
  EXPECT_TOOLKIT_ERROR(map.apply(floats),
                       "void vop_Fourier32ImgVecMap::map( const eim_Image& imageA, ets_FloatVec& "
                       "vecA ) const:\nimageA (eim_FloatImage) must be eim_ByteImage");
  // The table has it under another base: it is no vector map.
  EXPECT_EQ(ebs_cast<ets_VectorMap>(&map), nullptr);
}

}  // namespace
}  // namespace pictor
