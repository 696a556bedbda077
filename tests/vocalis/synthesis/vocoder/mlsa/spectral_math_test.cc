#include "vocalis/synthesis/vocoder/mlsa/spectral_math.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tests/support/engine_log/engine_log_capture.h"

namespace speech::fenra {
namespace {

using testing::HasSubstr;

const std::vector<float> kCepstrum = {0.3f, 0.25f, -0.15f, 0.1f, -0.05f, 0.03f, -0.02f};
constexpr int kOrder = 6;

TEST(SpectralMath, ConversionsAndNormalisationsUndoEachOther) {
  for (const float alpha : {0.0f, 0.42f, -0.3f}) {
    std::vector<float> b(kOrder + 1);
    std::vector<float> back(kOrder + 1);
    McToB(kCepstrum.data(), b.data(), kOrder, alpha);
    if (alpha == 0) {
      EXPECT_EQ(b, kCepstrum);
    }
    BToMc(b.data(), back.data(), kOrder, alpha);
    for (int i = 0; i <= kOrder; ++i) EXPECT_NEAR(back[i], kCepstrum[i], 1e-6) << alpha;
    BToMc(b.data(), b.data(), kOrder, alpha);  // In place as well.
    EXPECT_EQ(b, back);
  }
  for (const float gamma : {0.0f, -0.5f, -1.0f}) {
    std::vector<float> normal(kOrder + 1);
    std::vector<float> back(kOrder + 1);
    GainNormalize(kCepstrum.data(), normal.data(), kOrder, gamma);
    GainDenormalize(normal.data(), back.data(), kOrder, gamma);
    for (int i = 0; i <= kOrder; ++i) EXPECT_NEAR(back[i], kCepstrum[i], 1e-6) << gamma;
  }
}

TEST(SpectralMath, ImpulseResponseOfACepstrumIsItsExponentialSeries) {
  // exp(a / z) = sum of a^n / n! z^-n.
  const float c[] = {0, 0.8f};
  float h[8];
  CepstrumToImpulseResponse(c, 2, h, 8);
  double term = 1;
  for (int n = 0; n < 8; ++n) {
    EXPECT_NEAR(h[n], term, 1e-6);
    term *= 0.8 / (n + 1);
  }
  SpectralScratch scratch;
  const std::vector<float> flat(kOrder + 1, 0);
  EXPECT_NEAR(FilterEnergy(flat.data(), kOrder, 0.42f, &scratch), 1, 1e-6);
}

TEST(SpectralMath, FrequencyTransformWarpsTheLogSpectrum) {
  // A mel-cepstrum at the warped frequency equals the linear cepstrum at the plain one.
  SpectralScratch scratch;
  constexpr int kLinearOrder = 255;
  std::vector<float> linear(kLinearOrder + 1);
  FrequencyTransform(kCepstrum.data(), kOrder, linear.data(), kLinearOrder, -0.42f, &scratch);
  for (const double omega : {0.1, 0.7, 1.5, 2.9}) {
    const double warped =
        std::atan2((1 - 0.42 * 0.42) * std::sin(omega), (1 + 0.42 * 0.42) * std::cos(omega) - 0.84);
    double mel = 0;
    for (int j = 0; j <= kOrder; ++j) mel += kCepstrum[j] * std::cos(j * warped);
    double plain = 0;
    for (int j = 0; j <= kLinearOrder; ++j) plain += linear[j] * std::cos(j * omega);
    EXPECT_NEAR(plain, mel, 1e-4) << omega;
  }
}

// The recursions written out, one pass after another and each sum from its first term, for
// the fast forms to match bit for bit.
std::vector<float> ReferenceFrequencyTransform(const std::vector<float>& c1, int m2, float alpha) {
  const int m1 = static_cast<int>(c1.size()) - 1;
  std::vector<float> d(m2 + 1), e(m2 + 1, 0.0f);
  for (int k = m1; k >= 0; --k) {
    d[0] = e[0];
    e[0] = c1[k] + alpha * d[0];
    if (m2 >= 1) {
      d[1] = e[1];
      e[1] = (1 - alpha * alpha) * d[0] + alpha * d[1];
    }
    for (int j = 2; j <= m2; ++j) {
      d[j] = e[j];
      e[j] = d[j - 1] + alpha * (d[j] - e[j - 1]);
    }
  }
  return e;
}

std::vector<float> ReferenceImpulseResponse(const std::vector<float>& c, int hlen) {
  const int clen = static_cast<int>(c.size());
  std::vector<float> h(hlen);
  h[0] = std::exp(c[0]);
  for (int n = 1; n < hlen; ++n) {
    float sum = 0;
    for (int k = 1; k <= std::min(n, clen - 1); ++k) sum += k * c[k] * h[n - k];
    h[n] = sum / n;
  }
  return h;
}

float ReferenceFilterEnergy(const std::vector<float>& b, float alpha) {
  const int m = static_cast<int>(b.size()) - 1;
  std::vector<float> mc(m + 1);
  BToMc(b.data(), mc.data(), m, alpha);
  const std::vector<float> h = ReferenceImpulseResponse(
      ReferenceFrequencyTransform(mc, kImpulseResponseLength - 1, -alpha), kImpulseResponseLength);
  float energy = 0;
  for (const float v : h) energy += v * v;
  return energy;
}

std::vector<float> RandomCepstrum(std::mt19937* random, int m) {
  std::uniform_real_distribution<float> uniform(-1, 1);
  std::vector<float> c(m + 1);
  for (int k = 0; k <= m; ++k) c[k] = uniform(*random) / (k + 1);
  return c;
}

TEST(SpectralMath, TransformsAndEnergiesFollowTheirRecursionsBitForBit) {
  std::mt19937 random(7);
  SpectralScratch scratch;
  // Orders from none to the vocoder's, and a transform to a lower order than its input.
  const struct {
    int m1, m2;
    float alpha;
  } transforms[] = {{0, 0, 0.42f},    {3, 0, 0.42f},    {3, 1, -0.42f}, {1, 5, 0.55f},
                    {39, 95, -0.42f}, {24, 95, -0.58f}, {50, 10, 0.3f}, {6, 255, -0.42f}};
  for (const auto& t : transforms) {
    SCOPED_TRACE(testing::Message() << t.m1 << " to " << t.m2 << ", alpha " << t.alpha);
    for (int trial = 0; trial < 4; ++trial) {
      const std::vector<float> c1 = RandomCepstrum(&random, t.m1);
      std::vector<float> c2(t.m2 + 1);
      FrequencyTransform(c1.data(), t.m1, c2.data(), t.m2, t.alpha, &scratch);
      ASSERT_EQ(c2, ReferenceFrequencyTransform(c1, t.m2, t.alpha));
    }
  }
  for (const int clen : {1, 2, 40, 96}) {
    const std::vector<float> c = RandomCepstrum(&random, clen - 1);
    std::vector<float> h(96);
    CepstrumToImpulseResponse(c.data(), clen, h.data(), 96);
    ASSERT_EQ(h, ReferenceImpulseResponse(c, 96)) << clen;
  }
  for (const int m : {2, 24, 39}) {
    for (int trial = 0; trial < 8; ++trial) {
      SCOPED_TRACE(testing::Message() << "order " << m << ", trial " << trial);
      std::vector<float> b(m + 1);
      McToB(RandomCepstrum(&random, m).data(), b.data(), m, 0.42f);
      ASSERT_EQ(FilterEnergy(b.data(), m, 0.42f, &scratch), ReferenceFilterEnergy(b, 0.42f));
      // The postfilter: energies before and after sharpening, and their ratio into the gain.
      std::vector<float> sharp = b;
      sharp[1] -= 0.4f * 0.42f * sharp[2];
      for (int k = 2; k <= m; ++k) sharp[k] *= 1.4f;
      const float ratio = ReferenceFilterEnergy(b, 0.42f) / ReferenceFilterEnergy(sharp, 0.42f);
      sharp[0] += 0.5f * std::log(ratio);
      float reported = 0;
      ASSERT_TRUE(MelCepstrumPostfilter(b.data(), 0.4f, 0.42f, m, &scratch, &reported));
      EXPECT_EQ(reported, ratio);
      EXPECT_EQ(b, sharp);
    }
  }
}

TEST(SpectralMath, MelCepstrumPostfilterKeepsTheEnergy) {
  SpectralScratch scratch;
  std::vector<float> b(kOrder + 1);
  McToB(kCepstrum.data(), b.data(), kOrder, 0.42f);
  const float energy = FilterEnergy(b.data(), kOrder, 0.42f, &scratch);

  std::vector<float> same = b;
  float ratio = 0;
  ASSERT_TRUE(MelCepstrumPostfilter(same.data(), 0, 0.42f, kOrder, &scratch, &ratio));
  EXPECT_FLOAT_EQ(ratio, 1);
  for (int i = 0; i <= kOrder; ++i) EXPECT_NEAR(same[i], b[i], 1e-6);

  std::vector<float> sharp = b;
  ASSERT_TRUE(MelCepstrumPostfilter(sharp.data(), 0.4f, 0.42f, kOrder, &scratch, &ratio));
  EXPECT_FLOAT_EQ(sharp[3], b[3] * 1.4f);
  EXPECT_NEAR(FilterEnergy(sharp.data(), kOrder, 0.42f, &scratch), energy, 1e-4 * energy);

  EngineLogCapture log;
  std::vector<float> untouched = b;
  EXPECT_FALSE(MelCepstrumPostfilter(untouched.data(), -0.1f, 0.42f, kOrder, &scratch));
  EXPECT_FALSE(MelCepstrumPostfilter(untouched.data(), 0.4f, 0.42f, 1, &scratch));
  EXPECT_EQ(untouched, b);
}

// The predictor of LSPs by multiplying out the symmetric and antisymmetric polynomials.
std::vector<double> PredictorByExpansion(const std::vector<float>& lsp) {
  const int m = lsp.size();
  const auto multiply = [](std::vector<double> p, const std::vector<double>& factor) {
    std::vector<double> product(p.size() + factor.size() - 1, 0);
    for (size_t i = 0; i < p.size(); ++i) {
      for (size_t j = 0; j < factor.size(); ++j) product[i + j] += p[i] * factor[j];
    }
    return product;
  };
  std::vector<double> sum = {1};
  std::vector<double> difference = {1};
  for (int i = 0; i < m; ++i) {
    std::vector<double>& half = i % 2 == 0 ? sum : difference;
    half = multiply(half, {1, -2 * std::cos(double{lsp[i]}), 1});
  }
  if (m % 2 == 0) {
    sum = multiply(sum, {1, 1});
    difference = multiply(difference, {1, -1});
  } else {
    difference = multiply(difference, {1, 0, -1});
  }
  std::vector<double> a(m + 1);
  for (int k = 0; k <= m; ++k) a[k] = 0.5 * (sum[k] + difference[k]);
  return a;
}

TEST(LspToLpc, MatchesThePolynomialExpansion) {
  const std::vector<std::vector<float>> cases = {
      {0.3f, 0.5f, 0.9f, 1.3f, 1.9f, 2.2f, 2.6f, 2.9f},
      {0.2f, 0.45f, 0.8f, 1.4f, 1.7f, 2.3f, 2.8f},
  };
  for (const auto& lsp : cases) {
    const int m = lsp.size();
    const std::vector<double> expected = PredictorByExpansion(lsp);
    for (const bool fixed_point : {false, true}) {
      LspToLpc converter;
      converter.set_fixed_point(fixed_point);
      std::vector<float> a(m + 1);
      converter.Convert(lsp.data(), a.data(), m);
      // The fixed-point form takes its cosines from a parabola.
      const double tolerance = fixed_point ? 0.02 : 1e-5;
      for (int k = 0; k <= m; ++k) EXPECT_NEAR(a[k], expected[k], tolerance) << m << " " << k;
    }
  }
}

TEST(LspPostfilter, KeepsOrRefusesItsFactor) {
  const std::vector<float> lsp = {1.5f, 0.3f, 0.5f, 0.6f, 1.3f, 2.6f};
  std::vector<float> out(lsp.size(), -1);
  ASSERT_TRUE(LspPostfilter(lsp.data(), out.data(), 1, 2, 5));
  EXPECT_EQ(out[0], -1);  // The gain is not copied.
  EXPECT_EQ(std::vector<float>(out.begin() + 1, out.end()),
            std::vector<float>(lsp.begin() + 1, lsp.end()));

  ASSERT_TRUE(LspPostfilter(lsp.data(), out.data(), 0.5f, 1, 5));
  EXPECT_EQ(out[1], lsp[1]);
  EXPECT_EQ(out[5], lsp[5]);
  EXPECT_LT(out[3] - out[2], lsp[3] - lsp[2]);  // The close pair is drawn closer.

  EngineLogCapture log;
  EXPECT_FALSE(LspPostfilter(lsp.data(), out.data(), 0, 1, 5));
  EXPECT_FALSE(LspPostfilter(lsp.data(), out.data(), 1.5f, 1, 5));
  EXPECT_THAT(log.Take(), HasSubstr("Postfilter coef beta=1.500000e+00 is out of range"));
  // A NaN factor would fill the frame with NaN frequencies and still succeed.
  EXPECT_FALSE(LspPostfilter(lsp.data(), out.data(), std::nanf(""), 1, 5));
  EXPECT_THAT(log.Take(), HasSubstr("Postfilter coef beta=nan is out of range"));
  EXPECT_FALSE(std::isnan(out[3]));
}

TEST(LspStabilize, SpacesOutOrderedFrequencies) {
  std::vector<float> low = {0.01f, 0.02f, 0.05f, 0.08f};
  LspStabilize(low.data(), 4, 0.0001f);
  EXPECT_THAT(low, testing::Pointwise(testing::FloatEq(),
                                      std::vector<float>{0, 0.7853982f, 1.570796f, 2.356194f}));

  std::vector<float> tangled = {-0.4f, 0.3f, 0.30001f, 1.1f, 3.5f, 2.9f};
  LspStabilize(tangled.data(), 6, 0.01f);
  const float gap = 0.01f * 3.14159265f / 6;
  EXPECT_GE(tangled[0], gap * 0.999f);
  for (int i = 1; i < 6; ++i) EXPECT_GE(tangled[i] - tangled[i - 1], gap * 0.999f) << i;
  EXPECT_LE(tangled[5], 3.1416f);
}

}  // namespace
}  // namespace speech::fenra
