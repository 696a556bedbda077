#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

#include "pictor/face_toolkit/egc/fft2d.h"
#include "pictor/face_toolkit/egc/frq_trafo.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

eim_FloatImage RandomImage(int32_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1, 1);
  eim_FloatImage image;
  image.size(n, n);
  for (int32_t i = 0; i < n * n; ++i) image.data()[i] = value(random);
  return image;
}

// The centred spectrum straight from its definition, in double precision.
std::complex<double> DirectSpectrum(const eim_FloatImage& image, int32_t u, int32_t v) {
  const int32_t n = image.width();
  std::complex<double> sum = 0;
  for (int32_t y = 0; y < n; ++y) {
    for (int32_t x = 0; x < n; ++x) {
      const double angle = -2 * M_PI * ((u - n / 2) * y + (v - n / 2) * x) / n;
      sum += static_cast<double>(image.at(x, y)) * std::polar(1.0, angle);
    }
  }
  return sum / static_cast<double>(n * n);
}

TEST(FFT2DTest, ForwardMatchesTheDirectTransformAndReverseUndoesIt) {
  for (const int32_t n : {8, 16, 32}) {
    const eim_FloatImage image = RandomImage(n, n);
    egc_FFT2D fft;
    eim_ComplexImage spectrum;
    fft.forward(image, spectrum);
    ASSERT_EQ(spectrum.width(), n);
    for (int32_t u = 0; u < n; ++u) {
      for (int32_t v = 0; v < n; ++v) {
        const std::complex<double> expected = DirectSpectrum(image, u, v);
        EXPECT_NEAR(spectrum.at(v, u).re, expected.real(), 1e-5) << n << " " << u << " " << v;
        EXPECT_NEAR(spectrum.at(v, u).im, expected.imag(), 1e-5) << n << " " << u << " " << v;
      }
    }
    eim_ComplexImage back;
    fft.reverse(spectrum, back);
    for (int32_t i = 0; i < n * n; ++i) {
      EXPECT_NEAR(back.data()[i].re, image.data()[i], 1e-5);
      EXPECT_NEAR(back.data()[i].im, 0, 1e-5);
    }
  }
}

TEST(FFT2DTest, ConvertsImageTypesAtBothEnds) {
  eim_ByteImage constant;
  constant.size(16, 16);
  constant.fill(7);
  egc_FFT2D fft;
  eim_AbsPhaseImage spectrum;
  fft.forward(constant, spectrum);
  EXPECT_FLOAT_EQ(spectrum.at(8, 8).abs, 7);
  EXPECT_NEAR(spectrum.at(3, 8).abs, 0, 1e-6);
  eim_ByteImage back;
  fft.reverse(spectrum, back);
  EXPECT_EQ(back.at(5, 11), 7);

  // A byte keeps the low 8 bits of the rounded magnitude.
  eim_ComplexImage peak;
  peak.size(8, 8);
  peak.fill(ebs_Complex(0, 0));
  peak.at(4, 4) = ebs_Complex(299.7f, 0);
  fft.reverse(peak, back);
  EXPECT_EQ(back.at(0, 0), 300 % 256);
}

TEST(FFT2DTest, RefusesSidesItCannotTransform) {
  egc_FFT2D fft;
  eim_FloatImage small;
  small.size(4, 4);
  eim_ComplexImage out;
  EXPECT_TOOLKIT_ERROR(fft.forward(small, out), "transformXXX : image width < 8: not implemented");
  EXPECT_TOOLKIT_ERROR(fft.width(12), "width : width is not a power of 2 : 12");
  EXPECT_TOOLKIT_ERROR(fft.width(0), "width : widthA < 1");
  eim_FloatImage wide;
  wide.size(16, 8);
  EXPECT_TOOLKIT_ERROR(fft.forward(wide, out), "!= ( inImageA.height() = 8 )");
}

TEST(FFT2DTest, IsMadeForASide) {
  EXPECT_EQ(egc_FFT2D(16).width(), 16);
  EXPECT_EQ(egc_FFT2D(5).width(), 5);
  EXPECT_TOOLKIT_ERROR(egc_FFT2D(12), "width : width is not a power of 2 : 12");
}

TEST(FrqKernelTest, PlacesItsWindowAroundTheWaveVector) {
  egc_FrqKernel kernel;
  kernel.create(ets_Float2DVec(M_PI / 2, 0), 2 * M_PI, 2, 128);
  EXPECT_EQ(kernel.widthExp(), 4);
  EXPECT_EQ(kernel.section().x1(), 88);
  EXPECT_EQ(kernel.section().x2(), 104);
  EXPECT_EQ(kernel.section().y1(), 56);
  EXPECT_EQ(kernel.section().y2(), 72);
  EXPECT_FLOAT_EQ(kernel.kOffset().x, static_cast<float>(M_PI / 2));
  EXPECT_EQ(kernel.kOffset().y, 0);

  // Near the edge of the spectrum the window moves inwards by whole samples.
  const double o = 2 * M_PI / 128;
  kernel.create(ets_Float2DVec(60 * o, -62 * o), 2 * M_PI, 2, 128);
  EXPECT_EQ(kernel.section().x2(), 128);
  EXPECT_EQ(kernel.section().y2(), 128);
  EXPECT_EQ(kernel.section().width(), 1 << kernel.widthExp());
  EXPECT_NEAR(kernel.kOffset().x / o, 64 - (1 << kernel.widthExp()) / 2, 1e-3);

  // A moved window's offset is its centre's frequency as a float plus the move, rounded again:
  // at -63 samples moved 31 inwards on both axes that is a float step above -32 samples.
  kernel.create(ets_Float2DVec(-63.7 * o, -63.7 * o), 2 * M_PI, 2, 128);
  EXPECT_EQ(kernel.section(), ets_IntRect(0, 64, 64, 128));
  const auto moved = static_cast<float>(double{static_cast<float>(-63 * o)} + 31 * o);
  EXPECT_EQ(moved, -1.57079625f);
  EXPECT_NE(moved, static_cast<float>(-32 * o));
  EXPECT_EQ(kernel.kOffset(), ets_Float2DVec(moved, moved));

  // A stored bank may ask for any precision or wave vector: the window stays inside the spectrum.
  kernel.create(ets_Float2DVec(M_PI / 2, 0), 2 * M_PI, 1e30f, 128);
  EXPECT_EQ(kernel.widthExp(), 7);
  EXPECT_EQ(kernel.section().width(), 128);
  kernel.create(ets_Float2DVec(1e30f, -1e30f), 2 * M_PI, 2, 128);
  EXPECT_EQ(kernel.section().x2(), 128);
  EXPECT_EQ(kernel.section().y2(), 128);

  EXPECT_TOOLKIT_ERROR(kernel.create(ets_Float2DVec(0, 0), 1, 2, 128), "k^2 = 0 (approx)");
  EXPECT_TOOLKIT_ERROR(kernel.create(ets_Float2DVec(1, 0), 0, 2, 128), "sigma^2 = 0 (approx)");
}

TEST(FrqTrafoTest, ResponseToAConstantImageIsZero) {
  egc_GaborParam bank;
  bank.createKArr(2, 4, M_PI / 2, 0.5, 2 * M_PI, 2);
  egc_FrqTrafo trafo;
  trafo.init(bank, 64);
  eim_FloatImage constant;
  constant.size(64, 64);
  constant.fill(100);
  eim_ComplexImage spectrum;
  trafo.createFrqImage(constant, spectrum);
  eim_FloatImage response;
  for (int32_t i = 0; i < bank.size(); ++i) {
    trafo.filterImage(i, spectrum, response);
    EXPECT_LT(response.max(), 1e-3) << i;
  }
  EXPECT_TOOLKIT_ERROR(trafo.filterImage(8, spectrum, response), "kernelA = 8");
  eim_FloatImage other;
  other.size(32, 32);
  EXPECT_TOOLKIT_ERROR(trafo.createFrqImage(other, spectrum), "differs from initilaized width 64");
}

// A window reaching past a smaller spectrum repeats its edge, so a constant spectrum of any size
// gives one response; a copy makes the FFT objects it did not take.
TEST(FrqTrafoTest, FiltersWithTheSpectrumsEdgeRepeatedAndWorksWhenCopied) {
  egc_GaborParam bank;
  bank.createKArr(2, 4, M_PI / 2, 0.5, 2 * M_PI, 2);
  egc_FrqTrafo trafo;
  trafo.init(bank, 64);
  eim_ComplexImage whole, small;
  whole.size(64, 64);
  whole.fill(ebs_Complex(3, -1));
  small.size(4, 4);
  small.fill(ebs_Complex(3, -1));
  eim_ComplexImage expected, response;
  for (int32_t i = 0; i < bank.size(); ++i) {
    trafo.filterImage(i, whole, expected);
    trafo.filterImage(i, small, response);
    EXPECT_EQ(response, expected) << i;
  }

  egc_FrqTrafo copy;
  copy = trafo;
  eim_FloatImage image = RandomImage(64, 7);
  eim_ComplexImage spectrum, copied;
  trafo.createFrqImage(image, spectrum);
  trafo.filterImage(5, spectrum, expected);
  copy.createFrqImage(image, spectrum);
  copy.filterImage(5, spectrum, copied);
  EXPECT_EQ(copied, expected);
}

}  // namespace
}  // namespace pictor
