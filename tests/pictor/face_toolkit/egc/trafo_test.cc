#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/egc/jet_trafos.h"
#include "tests/pictor/face_toolkit/egc/jet_support.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace ::test_support;
using namespace jet_support;

eim_ByteImage Picture(int32_t side) {
  eim_ByteImage image;
  image.size(side, side);
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x)
      image.at(x, y) = static_cast<uint8_t>((x * 7 + y * 13) ^ (x * y));
  }
  return image;
}

TEST(JetTrafoTest, ChoosesTheTransformByJetClassAndPrecision) {
  egc_initLib();
  const egc_GaborParam bank = SmallBank();
  const auto made = [&](const ebs_ClassId& cue, int32_t precision) {
    return std::string(egc_createTrafo(cue, bank, precision)->className());
  };
  EXPECT_EQ(made(egc_AbsCue::staticClassId(), 0), "egc_AbsPyrTrf");
  EXPECT_EQ(made(egc_AbsCue::staticClassId(), 1), "egc_AbsHomTrf");
  EXPECT_EQ(made(egc_AbsCue::staticClassId(), 3), "egc_APhSpcTrf");
  EXPECT_EQ(made(egc_APhCue::staticClassId(), 0), "egc_APhPyrTrf");
  EXPECT_EQ(made(egc_APhCue::staticClassId(), 1), "egc_APhHomTrf");
  EXPECT_EQ(made(egc_APhCue::staticClassId(), 2), "egc_APhSpcTrf");
  const ebs_ObjectPtr subPixel = egc_createTrafo(egc_AbsCue::staticClassId(), bank, 2);
  EXPECT_TRUE(static_cast<const egc_AbsPyrTrf&>(*subPixel).subPixelPrecisionE);
  EXPECT_TRUE(static_cast<const egc_JetTrafo&>(*subPixel).gaborParam() == bank);
  EXPECT_TOOLKIT_ERROR(egc_createTrafo(egc_APhHomCueArr::staticClassId(), bank, 0),
                       "cannot create trfo object for cue 'egc_APhHomCueArr'");
  EXPECT_EQ(std::string(JetOf(bank, {1}).paramPtr(1)->className()), "egc_APhHomTrf");
}

TEST(JetTrafoTest, MakesUnitLengthJetsForEveryPixel) {
  egc_initLib();
  egc_APhHomTrf trafo;
  trafo.gaborParam(FaceBank());
  egc_APhHomCueImg jets;
  trafo.transform(Picture(64), jets);
  ASSERT_EQ(jets.jets().size(), 64 * 64);
  for (int32_t i = 0; i < 64 * 64; i += 97) EXPECT_NEAR(jets.jets().jet(i).absSquareSum(), 1, 1e-4);

  egc_AbsHomTrf magnitudes;
  magnitudes.gaborParam(FaceBank());
  egc_AbsHomCueImg magnitudeJets;
  magnitudes.transform(Picture(64), magnitudeJets);
  for (int32_t i = 0; i < 64 * 64; i += 97) {
    EXPECT_NEAR(magnitudeJets.jets().jet(i).sim(jets.jets().jet(i)), 1, 1e-3);
  }
  EXPECT_TOOLKIT_ERROR(trafo.transform(Picture(64), magnitudeJets),
                       "outCueImageA 'egc_AbsHomCueImg' must be 'egc_APhHomCueImg'");
}

// A window as large as the spectrum leaves nothing to demodulate: its offset is exactly 0, and
// its response is taken over unchanged.
TEST(JetTrafoTest, TakesWholeSpectrumWindowsWithoutInterpolation) {
  egc_initLib();
  egc_GaborParam wide;
  wide.createKArr(1, 4, M_PI / 2, 1, 2 * M_PI, 20);
  egc_FrqTrafo frequency;
  frequency.init(wide, 64);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(frequency.kernel(i).kernel().width(), 64);
    EXPECT_EQ(frequency.kernel(i).kOffset(), ets_Float2DVec(0, 0));
  }
  egc_APhHomTrf trafo;
  trafo.gaborParam(wide);
  egc_APhHomCueImg jets;
  trafo.transform(Picture(64), jets);
  EXPECT_NEAR(jets.jets().jet(100).absSquareSum(), 1, 1e-4);
}

TEST(JetTrafoTest, PreparesItsKernelsOncePerImageSide) {
  egc_initLib();
  egc_APhHomTrf a;
  egc_APhHomTrf b;
  a.gaborParam(FaceBank());
  b.gaborParam(FaceBank());
  EXPECT_TRUE(a.matches(b));
  egc_APhHomCueImg jets;
  a.transform(Picture(64), jets);
  EXPECT_TRUE(a.matches(b));
  b.transform(Picture(128), jets);
  EXPECT_FALSE(a.matches(b));
  a.transform(Picture(128), jets);
  EXPECT_TRUE(a.matches(b));
  EXPECT_TRUE(a == b);
  egc_APhHomTrf read = Parse<egc_APhHomTrf>(TextOf(a));
  EXPECT_TRUE(read.matches(a));
}

// The output is sized before the spectrum is taken, so a refused image leaves it sized for that
// image.
TEST(JetTrafoTest, LeavesTheOutputSizedForAnImageItRefuses) {
  egc_initLib();
  egc_APhHomTrf trafo;
  trafo.gaborParam(FaceBank());
  egc_APhHomCueImg jets;
  trafo.transform(Picture(64), jets);
  eim_ByteImage wide;
  wide.size(128, 64);
  EXPECT_TOOLKIT_ERROR(trafo.transform(wide, jets), "!= ( inImageA.height() = 64 )");
  EXPECT_EQ(jets.width(), 128);
  EXPECT_EQ(jets.height(), 64);
}

TEST(JetTrafoTest, PyramidalImagesNeedSortedBanks) {
  egc_initLib();
  egc_GaborParam rising;
  rising.createKArr(2, 4, 0.5, 1.5, 2 * M_PI, 2);
  egc_AbsPyrCueImg image;
  EXPECT_TOOLKIT_ERROR(image.init(64, 64, rising),
                       "gabor parameters must be sorted for this cue image");
  EXPECT_EQ(image.width(), 0);
}

TEST(JetTrafoTest, PyramidalMagnitudesSumFourLevelOneSamplesInARow) {
  egc_initLib();
  egc_GaborParam falling;
  falling.createKArr(3, 1, 1.5, 0.5, 2 * M_PI, 2);
  egc_AbsPyrCueImg image;
  image.init(8, 8, falling);
  for (int32_t i = 0; i < 3; ++i) {
    image.response(i).size(8 >> i, 8 >> i);
    image.response(i).fill(1);
  }
  // Pixel (1, 1) lies between four samples of level 1. Added to 1 one by one, each of the small
  // ones is lost to rounding; added to each other first, they would not be.
  eim_FloatImage& half = image.response(1);
  half.at(1, 0) = 0x1p-24f;
  half.at(0, 1) = 0x1p-24f;
  half.at(1, 1) = 0x1p-24f;
  image.updateLevels();
  egc_AbsCue expected;
  expected.gaborParam(falling);
  expected.size(3);
  expected[0] = 1;
  expected[1] = 0.25f;
  expected[2] = 1;
  expected.normalize();
  const egc_AbsCue& jet = image.cue(int32_t{1}, int32_t{1});
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(jet[i], expected[i]) << "wavelet " << i;
}

TEST(SpcKernelTest, MovesLowFrequenciesUpThePyramid) {
  egc_SpcKernel kernel;
  kernel.create(ets_Float2DVec(0.2f, 0), 2 * M_PI, 2, 128, 3);
  EXPECT_EQ(kernel.level(), 2);
  ASSERT_EQ(kernel.xPhaseArr().size(), 4);
  for (int32_t j = 0; j < 4; ++j) {
    const std::complex<double> expected = std::polar(1.0, -0.2 * (1.5 - j));
    EXPECT_NEAR(kernel.xPhaseArr()[j].re, expected.real(), 1e-6);
    EXPECT_NEAR(kernel.xPhaseArr()[j].im, expected.imag(), 1e-6);
  }
  EXPECT_EQ(kernel.kernelSize() % 2, 1);

  kernel.create(ets_Float2DVec(0.2f, 0), 2 * M_PI, 2, 128, 0);
  EXPECT_EQ(kernel.level(), 0);
  ASSERT_EQ(kernel.xPhaseArr().size(), 1);
  EXPECT_EQ(kernel.xPhaseArr()[0], ebs_Complex(1, 0));

  // On level 2 of an image 16 wide there are 4 pixels: the kernel shrinks to 3.
  kernel.create(ets_Float2DVec(0.2f, 0), 2 * M_PI, 2, 16, 2);
  EXPECT_EQ(kernel.kernelSize(), 3);

  // Stored banks may ask for any precision; the kernel stays within the level and has a centre.
  kernel.create(ets_Float2DVec(0.2f, 0), 2 * M_PI, 1e30f, 16, 2);
  EXPECT_EQ(kernel.kernelSize(), 3);
  kernel.create(ets_Float2DVec(0.2f, 0), 2 * M_PI, -1e30f, 16, 2);
  EXPECT_EQ(kernel.kernelSize(), 1);

  EXPECT_TOOLKIT_ERROR(kernel.create(ets_Float2DVec(1, 0), 0, 2, 16, 2), "sigma^2 = 0 (approx)");
  // The refused arguments are stored, and asking again fails again.
  EXPECT_TOOLKIT_ERROR(kernel.create(ets_Float2DVec(1, 0), 0, 2, 16, 2), "sigma^2 = 0 (approx)");
  EXPECT_TOOLKIT_ERROR(kernel.create(ets_Float2DVec(0, 0), 1, 2, 16, 2), "k^2 = 0 (approx)");
  EXPECT_TOOLKIT_ERROR(kernel.create(ets_Float2DVec(1, 0), 1, 2, 0, 2),
                       "improper value of imageWidthA: 0");
}

// The scale is the centre sample after the mean is taken off, over the units it is quantised to.
// Samples are the double amplitude times the double cosine and sine of the float angle.
float ReferenceScale(const egc_SpcKernel& kernel, const ets_Float2DVec& k, float sigma) {
  const float grow = static_cast<float>(1 << kernel.level());
  const ets_Float2DVec kLevel(k.x * grow, k.y * grow);
  const double k2 = kLevel.x * kLevel.x + kLevel.y * kLevel.y;
  const double s2 = sigma * sigma;
  const int32_t n = kernel.kernelSize();
  const int32_t r = (n - 1) / 2;
  float sumRe = 0;
  float centreRe = 0;
  for (int32_t y = -r; y <= r; ++y) {
    for (int32_t x = r; x >= -r; --x) {
      const double amplitude = k2 / s2 * std::exp(-k2 / (2 * s2) * (x * x + y * y));
      const float angle = y * kLevel.y + x * kLevel.x;
      const auto re = static_cast<float>(amplitude * std::cos(static_cast<double>(angle)));
      sumRe += re;
      if (x == 0 && y == 0) centreRe = re;
    }
  }
  const float units = std::min(static_cast<float>(8388608 / (n * n)), 32767.f);
  return (centreRe - sumRe / static_cast<float>(n * n)) / units;
}

TEST(SpcKernelTest, ScalesItsUnitsByTheCentreSample) {
  const egc_GaborParam bank = FaceBank();
  for (const int32_t side : {64, 128, 256}) {
    egc_SpcTrafo trafo;
    trafo.init(bank, side, 3);
    for (int32_t i = 0; i < trafo.kernelCount(); ++i) {
      EXPECT_EQ(trafo.kernel(i).scale(),
                ReferenceScale(trafo.kernel(i), bank.kArr()[i], bank.sigmaArr()[i]))
          << "kernel " << i << " for a side of " << side;
    }
  }
}

TEST(SpcTrafoTest, ComputesOnlyTheWaveletsAskedFor) {
  egc_initLib();
  egc_APhSpcCueImg image;
  egc_APhSpcTrf trafo;
  trafo.gaborParam(FaceBank());
  trafo.transform(Picture(64), image);
  const egc_APhCue whole = image.jetAt(20, 30);
  const egc_APhCue& part = image.partialCue(20, 30, 8, 8);
  for (int32_t e = 0; e < 40; ++e) {
    if (e >= 8 && e < 16) {
      EXPECT_GT(part[e].abs, 0);
      EXPECT_EQ(part[e].phase.angle, whole[e].phase.angle);
    } else {
      EXPECT_EQ(part[e].abs, 0);
      EXPECT_EQ(part[e].phase.angle, 0);
    }
  }
  // Positions wrap around the image.
  const egc_APhCue wrapped = image.jetAt(-44, 94);
  EXPECT_EQ(wrapped[3], whole[3]);
  EXPECT_TOOLKIT_ERROR(image.partialCue(20, 30, 36, 8),
                       "wavelets [ 36, 44 ) are outside [ 0, 40 )");

  // A cache row gives the same jets, and a copy of the transform works on its own.
  image.trafo().cacheRows(1);
  const egc_APhCue cached = image.cue(20, 30, 0);
  EXPECT_EQ(image.cue(20, 30, 0)[5], cached[5]);
  EXPECT_EQ(cached[5], whole[5]);
  egc_APhSpcCueImg copy = image;
  EXPECT_EQ(copy.jetAt(20, 30)[5], whole[5]);
  EXPECT_TOOLKIT_ERROR(image.cue(20, 30, 1), "cache row 1 is outside [ -1, 1 )");
}

TEST(SpcTrafoTest, KeepsNoCachedPositionForASectionItCouldNotCopy) {
  egc_initLib();
  egc_SpcTrafo trafo;
  trafo.init(FaceBank(), 64, 3);
  trafo.cacheRows(1);
  // Too low for the kernels of the coarser levels.
  eim_PyramidalImage pyramid;
  pyramid.depth(4);
  pyramid.size(64, 8);
  eim_ByteImage strip;
  strip.size(64, 8);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 64; ++x) strip.at(x, y) = static_cast<uint8_t>(x * 7 + y * 13);
  }
  pyramid.baseImage() = strip;
  pyramid.create();
  int32_t refused = 0;
  for (int32_t i = 0; i < trafo.kernelCount(); ++i) {
    if (trafo.kernel(i).kernelSize() <= pyramid.image(trafo.kernel(i).level()).height()) continue;
    ++refused;
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_TOOLKIT_ERROR(trafo.partialJet(20, 4, pyramid, i, 1, 0),
                           "dstImage must not be larger than srcImage")
          << "kernel " << i << ", attempt " << attempt;
    }
  }
  EXPECT_GT(refused, 0);

  // A jet that fails part way has cleared the entries in front of its range and left those
  // behind the refused kernel as they were.
  eim_PyramidalImage full;
  full.depth(4);
  full.size(64, 64);
  full.baseImage() = Picture(64);
  full.create();
  const egc_APhCue before = trafo.jet(20, 30, full, -1);
  int32_t first = 0;
  while (trafo.kernel(first).kernelSize() <= pyramid.image(trafo.kernel(first).level()).height())
    ++first;
  ASSERT_LT(first + 1, trafo.kernelCount());
  const egc_APhCue& jet = trafo.jet(20, 30, full, -1);
  EXPECT_TOOLKIT_ERROR(trafo.partialJet(20, 4, pyramid, first, trafo.kernelCount() - first, -1),
                       "dstImage must not be larger than srcImage");
  for (int32_t i = 0; i < trafo.kernelCount(); ++i) {
    if (i < first) {
      EXPECT_EQ(jet[i].abs, 0) << i;
    } else if (i > first) {
      EXPECT_EQ(jet[i], before[i]) << i;
    }
  }
}

TEST(SpcTrafoTest, AnswersWithTheKernelsItWasAssigned) {
  egc_initLib();
  eim_PyramidalImage pyramid;
  pyramid.depth(4);
  pyramid.size(64, 64);
  pyramid.baseImage() = Picture(64);
  pyramid.create();

  // The same sizes and levels, so the same section positions, but other samples.
  egc_GaborParam wider;
  wider.createKArr(2, 4, M_PI / 2, 0.5, 2.05 * M_PI, 2);
  egc_SpcTrafo other;
  other.init(wider, 64, 3);
  const egc_APhCue expected = other.jet(20, 30, pyramid, -1);

  egc_SpcTrafo trafo;
  trafo.init(SmallBank(), 64, 3);
  trafo.cacheRows(1);
  const egc_APhCue before = trafo.jet(20, 30, pyramid, 0);
  int32_t samePlaces = 0;
  for (int32_t i = 0; i < trafo.kernelCount(); ++i) {
    if (trafo.kernel(i).level() == other.kernel(i).level() &&
        trafo.kernel(i).kernelSize() == other.kernel(i).kernelSize() && !(before[i] == expected[i]))
      ++samePlaces;
  }
  ASSERT_GT(samePlaces, 0);

  static_cast<ebs_Object&>(trafo) = other;
  const egc_APhCue after = trafo.jet(20, 30, pyramid, 0);
  for (int32_t i = 0; i < trafo.kernelCount(); ++i) EXPECT_EQ(after[i], expected[i]) << i;
}

}  // namespace
}  // namespace pictor
