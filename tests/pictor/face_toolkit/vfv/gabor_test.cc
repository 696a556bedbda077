#include "pictor/face_toolkit/vfv/gabor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;

eim_ByteImage NoisePicture(uint32_t seed, int32_t width, int32_t height) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pixel(0, 255);
  eim_ByteImage image(width, height);
  for (int32_t i = 0; i < image.size(); ++i) image.data()[i] = static_cast<uint8_t>(pixel(random));
  return image;
}

// The response in closed form, in double: (k^2 / sigma^2) times the sum over the pixel centres
// inside the disc of (I - mean I) exp(-k^2 d^2 / (2 sigma^2)) exp(-i k.d). `scale` gets the sum of
// the terms' magnitudes, the measure of the fixed point's error.
std::complex<double> ClosedForm(const eim_ByteImage& image, double qx, double qy, double kx,
                                double ky, double sigma, double precision, double* scale) {
  const double t = (kx * kx + ky * ky) / (sigma * sigma);
  const double r2 = 2 * std::log(precision) / t;
  std::vector<std::pair<double, double>> offsets;
  std::vector<int> greys;
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) {
      const double dx = x + 0.5 - qx, dy = y + 0.5 - qy;
      if (dx * dx + dy * dy >= r2) continue;
      offsets.emplace_back(dx, dy);
      greys.push_back(image.data()[y * image.width() + x]);
    }
  }
  double mean = 0;
  for (const int grey : greys) mean += grey;
  mean /= static_cast<double>(greys.size());
  std::complex<double> sum;
  *scale = 0;
  for (size_t i = 0; i < greys.size(); ++i) {
    const auto [dx, dy] = offsets[i];
    const double envelope = t * std::exp(-t * (dx * dx + dy * dy) / 2) * (greys[i] - mean);
    sum += envelope * std::polar(1.0, -(kx * dx + ky * dy));
    *scale += std::fabs(envelope);
  }
  return sum;
}

TEST(Gabor, TablesHoldTheSineAndTheGaussian) {
  vfv_Gabor gabor;
  EXPECT_FALSE(gabor.initialized());
  gabor.init();
  ASSERT_EQ(gabor.sineTable().size(), 256u);
  ASSERT_EQ(gabor.gaussTable().size(), 1024u);
  EXPECT_EQ(gabor.sineTable()[0], 0);
  EXPECT_EQ(gabor.sineTable()[64], 1024);
  EXPECT_EQ(gabor.sineTable()[128], 0);
  EXPECT_EQ(gabor.sineTable()[192], -1024);
  EXPECT_EQ(gabor.sineTable()[32], 724);  // 1024 / sqrt(2)
  EXPECT_EQ(gabor.gaussTable()[512], 1024);
  EXPECT_EQ(gabor.gaussTable()[0], 0);
  EXPECT_EQ(gabor.gaussTable()[640], 377);  // 1024 / e

  // Assignment copies nothing; clear forgets the tables.
  vfv_Gabor copy;
  copy = gabor;
  EXPECT_FALSE(copy.initialized());
  gabor.clear();
  EXPECT_FALSE(gabor.initialized());
  EXPECT_TRUE(gabor.sineTable().empty());
}

TEST(Gabor, ResponseAgreesWithItsClosedForm) {
  const eim_ByteImage image = NoisePicture(7, 72, 64);
  const vfv_Gabor gabor;
  const struct {
    float qx, qy, kx, ky, sigma, precision;
  } cases[] = {
      {36.0f, 32.0f, 0.8f, 0.3f, 3.1416f, 100},  {20.3f, 41.7f, -0.2f, 1.1f, 6.2832f, 100},
      {50.5f, 12.5f, 2.0f, -1.5f, 2.5f, 20},     {3.2f, 5.0f, 0.4f, 0.4f, 4.0f, 100},
      {70.0f, 60.0f, -1.2f, -0.7f, 3.1416f, 50}, {36.0f, 32.0f, 0.25f, 0.0f, 6.2832f, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "q (" << c.qx << ", " << c.qy << "), k (" << c.kx << ", " << c.ky << ")");
    double scale = 0;
    const std::complex<double> expected =
        ClosedForm(image, c.qx, c.qy, c.kx, c.ky, c.sigma, c.precision, &scale);
    const vfv_Gabor::Response r =
        gabor.response(image, {c.qx, c.qy}, {c.kx, c.ky}, c.sigma, std::log(c.precision));
    ASSERT_GT(scale, 0);
    // The weights have 10 bits and the phase 8: about 0.5% of the terms' summed magnitudes.
    EXPECT_NEAR(r.re, expected.real(), 0.005 * scale);
    EXPECT_NEAR(r.im, expected.imag(), 0.005 * scale);
    EXPECT_GT(std::abs(expected), 0.01 * scale);  // well above the error
  }
}

// A disc more than 256 pixels across needs longer envelope buffers than the first ones.
TEST(Gabor, ResponseOfAWideDiscAgreesWithItsClosedForm) {
  eim_ByteImage ramp(320, 24);
  for (int32_t y = 0; y < ramp.height(); ++y) {
    for (int32_t x = 0; x < ramp.width(); ++x) ramp.data()[y * ramp.width() + x] = x * 255 / 319;
  }
  const vfv_Gabor gabor;
  double scale = 0;
  const std::complex<double> expected = ClosedForm(ramp, 160, 12, 0.02, 0, 6.2832, 100, &scale);
  const vfv_Gabor::Response r =
      gabor.response(ramp, {160, 12}, {0.02f, 0}, 6.2832f, std::log(100.0f));
  EXPECT_NEAR(r.re, expected.real(), 0.005 * scale);
  EXPECT_NEAR(r.im, expected.imag(), 0.005 * scale);
  EXPECT_GT(std::abs(expected), 0.01 * scale);
}

TEST(Gabor, ResponseIsZeroWithoutWaveSigmaContrastOrPixels) {
  const eim_ByteImage noise = NoisePicture(3, 40, 40);
  eim_ByteImage uniform(40, 40);
  for (int32_t i = 0; i < uniform.size(); ++i) uniform.data()[i] = 117;
  const vfv_Gabor gabor;
  const float lnP = std::log(100.0f);
  const auto isZero = [](const vfv_Gabor::Response& r) { return r.re == 0 && r.im == 0; };
  EXPECT_TRUE(isZero(gabor.response(noise, {20, 20}, {0, 0}, 3.14f, lnP)));
  EXPECT_TRUE(isZero(gabor.response(noise, {20, 20}, {0.7f, 0.2f}, 0, lnP)));
  EXPECT_TRUE(isZero(gabor.response(uniform, {20, 20}, {0.7f, 0.2f}, 3.14f, lnP)));
  EXPECT_TRUE(isZero(gabor.response(uniform, {11, 27}, {-2.1f, 0.4f}, 2.0f, lnP)));
  // A disc wholly outside the picture.
  EXPECT_TRUE(isZero(gabor.response(noise, {-60, 20}, {0.7f, 0.2f}, 3.14f, lnP)));
  EXPECT_TRUE(isZero(gabor.response(noise, {20, 140}, {0.7f, 0.2f}, 3.14f, lnP)));
  // Its imaginary part is -(t x 0), as for a disc without pixel centres.
  EXPECT_TRUE(std::signbit(gabor.response(noise, {-60, 20}, {0.7f, 0.2f}, 3.14f, lnP).im));
  EXPECT_FALSE(std::signbit(gabor.response(noise, {20, 20}, {0, 0}, 3.14f, lnP).im));
}

vfv_CueInfo JetCue() {
  vfv_CueInfo cue;
  cue.posE = {30.25f, 27.5f, 0};
  cue.surfaceE = {0, 0, -1};
  cue.kE = 1.2f;
  cue.factorE = 0.5f;
  cue.sigmaE = 3.1416f;
  cue.angE = 10;
  cue.levelsE = 2;
  cue.spinE = 4;
  return cue;
}

float Magnitude(const vfv_Gabor::Response& r) { return std::hypot(r.re, r.im); }

TEST(Gabor, JetsRunLevelByLevelThroughTheOrientationsOfTheSpin) {
  const eim_ByteImage image = NoisePicture(11, 64, 64);
  const vfv_Gabor gabor;
  const float lnP = std::log(100.0f);
  vfv_JetSampling plain;
  plain.normalize = false;
  const struct {
    int32_t spin;
    float axp;
    float stepDegrees;
  } cases[] = {{4, 0, 45}, {-4, 0, -45}, {-4, 1, -22.5f}, {3, 2, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "spin " << c.spin << ", axp " << c.axp);
    vfv_CueInfo cue = JetCue();
    cue.spinE = c.spin;
    cue.axpE = c.axp;
    ets_FloatVec jet;
    vfv_sampleJet(cue, image, gabor, plain, jet);
    const int32_t directions = std::abs(c.spin);
    ASSERT_EQ(jet.size(), 2 * directions);
    for (int32_t level = 0; level < 2; ++level) {
      const float k = level == 0 ? 1.2f : 0.6f;
      for (int32_t d = 0; d < directions; ++d) {
        const double angle = (10 + d * c.stepDegrees) * M_PI / 180;
        const ets_Float2DVec kv(k * std::sin(angle), k * std::cos(angle));
        EXPECT_NEAR(jet[level * directions + d],
                    Magnitude(gabor.response(image, {30.25f, 27.5f}, kv, 3.1416f, lnP)), 1e-3)
            << "level " << level << ", direction " << d;
      }
    }
  }
}

TEST(Gabor, WaveComponentsBeyondPiAreCut) {
  const eim_ByteImage image = NoisePicture(5, 48, 48);
  const vfv_Gabor gabor;
  vfv_JetSampling plain;
  plain.normalize = false;
  vfv_CueInfo cue = JetCue();
  cue.levelsE = 1;
  cue.spinE = 2;
  cue.kE = 3.5f;
  cue.angE = 90;  // kv = (3.5, 0), then (0, -3.5)
  ets_FloatVec jet;
  vfv_sampleJet(cue, image, gabor, plain, jet);
  const float lnP = std::log(100.0f);
  const auto at = [&](float kx, float ky) {
    return Magnitude(gabor.response(image, {30.25f, 27.5f}, {kx, ky}, 3.1416f, lnP));
  };
  const float along = static_cast<float>(3.5 * std::cos(M_PI / 2));
  EXPECT_FLOAT_EQ(jet[0], at(3.141f, along));
  const auto turned = static_cast<float>(M_PI / 2 + M_PI / 2);
  EXPECT_FLOAT_EQ(jet[1], at(static_cast<float>(3.5 * std::sin(double{turned})), -3.141f));
}

TEST(Gabor, SurfaceRotationTurnsTheViewingDirectionIntoTheNormal) {
  const ets_Float3DVec normals[] = {{0.3f, -0.2f, -0.9f}, {-0.7f, 0.1f, -0.4f}, {0.5f, 0.5f, 0.2f}};
  for (const ets_Float3DVec& normal : normals) {
    ets_Float3DVec n = normal;
    n.normalize();
    const ets_Float3DVec turned = vfv_surfaceRotation(normal) * ets_Float3DVec(0, 0, -1);
    EXPECT_NEAR(turned.x, n.x, 1e-5);
    EXPECT_NEAR(turned.y, n.y, 1e-5);
    EXPECT_NEAR(turned.z, n.z, 1e-5);
  }
  EXPECT_EQ(vfv_surfaceRotation({0, 0, -1}), ets_Float3DMat::identity());
  EXPECT_EQ(vfv_surfaceRotation({0, 0, 1}), ets_Float3DMat::identity());
}

TEST(Gabor, DepthLimitTurnsTheSurfaceBackToTheMaximalAngle) {
  // A surface turned 50 degrees away about y, limited to 30.
  const auto turn = static_cast<float>(50 * M_PI / 180);
  const ets_Float3DMat frame = vfv_surfaceRotation({std::sin(turn), 0, -std::cos(turn)});
  const ets_Float3DMat limited = vfv_limitDepth(frame, 30);
  EXPECT_NEAR(std::acos(limited.column(2).z), 30 * M_PI / 180, 1e-5);
  const auto thirty = static_cast<float>(30 * M_PI / 180);
  EXPECT_EQ(limited, vfv_surfaceRotation({std::sin(thirty), 0, -std::cos(thirty)}));
  EXPECT_EQ(vfv_limitDepth(frame, 60), frame);
  EXPECT_EQ(vfv_limitDepth(frame, 200), frame);
  // Facing straight away there is no axis to turn about: the frame stays as it is.
  ets_Float3DMat away = ets_Float3DMat::identity();
  away.m[1][1] = away.m[2][2] = -1;
  EXPECT_EQ(vfv_limitDepth(away, 30), away);
}

TEST(Gabor, JetsAreNormalisedUnlessAllZeroAndEmptyWithoutLevelsOrSpin) {
  const eim_ByteImage image = NoisePicture(2, 64, 64);
  const vfv_Gabor gabor;
  vfv_JetSampling sampling;
  ets_FloatVec jet;
  vfv_sampleJet(JetCue(), image, gabor, sampling, jet);
  EXPECT_NEAR(jet.sqrNorm(), 1.0f, 1e-5);

  vfv_CueInfo outside = JetCue();
  outside.posE = {-500, -500, 0};
  vfv_sampleJet(outside, image, gabor, sampling, jet);
  ASSERT_EQ(jet.size(), 8);
  for (const float value : jet) EXPECT_EQ(value, 0);

  for (const auto& [levels, spin] : {std::pair{0, 4}, std::pair{2, 0}}) {
    vfv_CueInfo empty = JetCue();
    empty.levelsE = levels;
    empty.spinE = spin;
    vfv_sampleJet(empty, image, gabor, sampling, jet);
    EXPECT_EQ(jet.size(), 0);
  }
  // Negative levels are no size for the jet.
  vfv_CueInfo negative = JetCue();
  negative.levelsE = -1;
  EXPECT_EQ(ErrorOf([&] { vfv_sampleJet(negative, image, gabor, sampling, jet); }),
            "ert_Error void ert_TmplArr<Type>::size( int32 sizeA ):\nFailed to allocate -4 units "
            "of 4 bytes\n");
}

TEST(Gabor, PrecisionZeroStandsForOneHundred) {
  const eim_ByteImage image = NoisePicture(4, 64, 64);
  const vfv_Gabor gabor;
  vfv_JetSampling sampling;
  vfv_CueInfo zero = JetCue();
  vfv_CueInfo hundred = JetCue();
  hundred.precE = 100;
  ets_FloatVec a, b;
  vfv_sampleJet(zero, image, gabor, sampling, a);
  vfv_sampleJet(hundred, image, gabor, sampling, b);
  EXPECT_EQ(a, b);
}

TEST(Gabor, RefusesSigmaZeroBeforeAPrecisionBelowOne) {
  const eim_ByteImage image = NoisePicture(4, 16, 16);
  const vfv_Gabor gabor;
  vfv_JetSampling sampling;
  sampling.signature = "sampler";
  vfv_CueInfo cue = JetCue();
  cue.sigmaE = 0;
  cue.precE = 0.5f;
  ets_FloatVec jet;
  EXPECT_EQ(ErrorOf([&] { vfv_sampleJet(cue, image, gabor, sampling, jet); }),
            "ert_Error sampler:\nsigma == 0");
  cue.sigmaE = 2;
  EXPECT_EQ(ErrorOf([&] { vfv_sampleJet(cue, image, gabor, sampling, jet); }),
            "ert_Error sampler:\nprecision < 1");

  // The plain jet of a cue makes no sigma check: a sigma of 0 gives zeros.
  cue.sigmaE = 0;
  cue.precE = 0;
  cue.getAbsGaborJet(image, ets_Float3DAlt::identity(), ets_Float2DMat::identity(), gabor, jet);
  ASSERT_EQ(jet.size(), 8);
  for (const float value : jet) EXPECT_EQ(value, 0);
  cue.precE = 0.5f;
  EXPECT_EQ(ErrorOf([&] {
              cue.getAbsGaborJet(image, ets_Float3DAlt::identity(), ets_Float2DMat::identity(),
                                 gabor, jet);
            }),
            "ert_Error void vfv_CueInfo::getAbsGaborJet(....):\nprecision < 1");
}

// A precision that is neither 0 (for 100) nor at least 1 is refused by the radius and by every
// jet, NaN included.
TEST(Gabor, PrecisionsNotAtLeastOneAreRefusedByTheRadiusAndTheJets) {
  const eim_ByteImage image = NoisePicture(4, 16, 16);
  const vfv_Gabor gabor;
  vfv_JetSampling sampling;
  sampling.signature = "sampler";
  for (const float precision : {0.5f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(precision);
    vfv_CueInfo cue = JetCue();
    cue.precE = precision;
    ets_FloatVec jet;
    EXPECT_EQ(ErrorOf([&] { cue.effRadius(); }),
              "ert_Error float vfv_CueInfo::effRadius() const:\nprecision < 1");
    EXPECT_EQ(ErrorOf([&] { vfv_sampleJet(cue, image, gabor, sampling, jet); }),
              "ert_Error sampler:\nprecision < 1");
    EXPECT_EQ(ErrorOf([&] {
                cue.getAbsGaborJet(image, ets_Float3DAlt::identity(), ets_Float2DMat::identity(),
                                   gabor, jet);
              }),
              "ert_Error void vfv_CueInfo::getAbsGaborJet(....):\nprecision < 1");
  }
}

TEST(Gabor, PlainJetsSampleAtTheWarpedTransformedPosition) {
  const eim_ByteImage image = NoisePicture(8, 80, 80);
  const vfv_Gabor gabor;
  vfv_CueInfo cue = JetCue();
  cue.posE = {10, 12, 3};
  // alt doubles and shifts; the warp shifts again. The kernels follow alt's matrix: a scale of 2
  // halves the wave numbers.
  const ets_Float3DAlt alt({5, 4, 0}, ets_Float3DMat::scaling(2));
  const ets_Float2DAlt warp({1.5f, -2}, ets_Float2DMat::identity());
  ets_FloatVec jet;
  cue.getAbsGaborJet(image, alt, warp, gabor, jet);

  vfv_CueInfo moved = JetCue();
  moved.posE = {26.5f, 26, 0};
  moved.kE = 0.6f;
  vfv_JetSampling plain;
  plain.normalize = false;
  ets_FloatVec expected;
  vfv_sampleJet(moved, image, gabor, plain, expected);
  ASSERT_EQ(jet.size(), expected.size());
  for (int32_t i = 0; i < jet.size(); ++i) EXPECT_NEAR(jet[i], expected[i], 1e-4 * expected[i]);
}

}  // namespace
}  // namespace pictor
