// The synthesis filters against the closed-form spectra that they approximate.
#include <gmock/gmock.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "tests/support/engine_log/engine_log_capture.h"
#include "vocalis/synthesis/vocoder/mlsa/mlsa_filters.h"
#include "vocalis/synthesis/vocoder/mlsa/spectral_math.h"
#include "vocalis/synthesis/vocoder/mlsa/warped_lattice_filter.h"

namespace speech::fenra {
namespace {

constexpr float kAlpha = 0.42f;
constexpr int kResponseLength = 2048;
const std::vector<float> kMildCepstrum = {0.5f,   0.4f,  -0.3f,  0.2f,   -0.12f, 0.08f,
                                          -0.05f, 0.04f, -0.02f, 0.015f, -0.01f};

// e^{-j w~}, the all-pass delay at the plain frequency w.
std::complex<double> WarpedDelay(double omega, double alpha) {
  const std::complex<double> z_inverse = std::polar(1.0, -omega);
  return (z_inverse - alpha) / (1.0 - alpha * z_inverse);
}

double MagnitudeDb(const std::vector<float>& response, double omega) {
  std::complex<double> sum = 0;
  for (size_t n = 0; n < response.size(); ++n)
    sum += double{response[n]} * std::polar(1.0, -omega * n);
  return 20 * std::log10(std::abs(sum));
}

TEST(MlsaFilter, ImpulseResponseMatchesTheMelCepstralSpectrum) {
  const int m = kMildCepstrum.size() - 1;
  std::vector<float> b(m + 1);
  McToB(kMildCepstrum.data(), b.data(), m, kAlpha);
  std::vector<float> delays(MlsaDelayCount(m, kPadeOrder), 0);
  std::vector<float> response(kResponseLength);
  for (int n = 0; n < kResponseLength; ++n) {
    response[n] =
        std::exp(b[0]) * MlsaFilter(n == 0 ? 1 : 0, b.data(), m, kAlpha, kPadeOrder, delays.data());
  }
  for (int i = 1; i < 64; ++i) {
    const double omega = M_PI * i / 64;
    const std::complex<double> delay = WarpedDelay(omega, kAlpha);
    std::complex<double> log_spectrum = 0;
    for (int j = 0; j <= m; ++j) log_spectrum += double{kMildCepstrum[j]} * std::pow(delay, j);
    const double expected_db = 20 / std::log(10.0) * log_spectrum.real();
    EXPECT_NEAR(MagnitudeDb(response, omega), expected_db, 0.01) << omega;
  }
}

// The filter as its two sections are written down: each Pade term's warped FIR filter run in
// turn, from the highest term to the first, on the output that the term below gave one sample
// before. The filter runs them side by side; the samples must be the same to the bit.
class PlainMlsaFilter {
 public:
  PlainMlsaFilter(int m, int pade)
      : m_(m),
        pade_(pade),
        d1_(pade + 1),
        p1_(pade + 1),
        e_(pade, std::vector<float>(m + 2)),
        p2_(pade + 1) {}

  float Filter(float x, const float* b, float alpha) {
    const float* r = PadeRow(pade_);
    const float a = 1 - alpha * alpha;
    float out = 0;
    for (int i = pade_; i >= 1; --i) {
      d1_[i] = a * p1_[i - 1] + alpha * d1_[i];
      p1_[i] = d1_[i] * b[1];
      const float v = p1_[i] * r[i];
      x += i % 2 == 1 ? v : -v;
      out += v;
    }
    p1_[0] = x;
    x = out + x;
    out = 0;
    for (int i = pade_; i >= 1; --i) {
      p2_[i] = Fir(p2_[i - 1], b, alpha, &e_[i - 1]);
      const float v = p2_[i] * r[i];
      x += i % 2 == 1 ? v : -v;
      out += v;
    }
    p2_[0] = x;
    return out + x;
  }

 private:
  float Fir(float u, const float* b, float alpha, std::vector<float>* delays) {
    std::vector<float>& e = *delays;
    const float a = 1 - alpha * alpha;
    float y = 0;
    e[0] = u;
    e[1] = a * e[0] + alpha * e[1];
    for (int j = 2; j <= m_; ++j) {
      e[j] += alpha * (e[j + 1] - e[j - 1]);
      y += e[j] * b[j];
    }
    for (int j = m_ + 1; j >= 2; --j) e[j] = e[j - 1];
    return y;
  }

  int m_;
  int pade_;
  std::vector<float> d1_, p1_;
  std::vector<std::vector<float>> e_;
  std::vector<float> p2_;
};

TEST(MlsaFilter, GivesTheSamplesOfItsSectionsRunOneTermAfterAnother) {
  std::mt19937 random(17);
  std::uniform_real_distribution<float> uniform(-1, 1);
  for (const int m : {1, 2, 10, 24}) {
    for (const int pade : {4, 5}) {
      std::vector<float> b(m + 1);
      for (float& value : b) value = 0.3f * uniform(random);
      std::vector<float> delays(MlsaDelayCount(m, pade), 0);
      PlainMlsaFilter plain(m, pade);
      for (int n = 0; n < 400; ++n) {
        const float x = uniform(random);
        ASSERT_EQ(MlsaFilter(x, b.data(), m, kAlpha, pade, delays.data()),
                  plain.Filter(x, b.data(), kAlpha))
            << m << " " << pade << " " << n;
      }
    }
  }
}

TEST(MglsaStage, WithoutWarpingIsAnAllPoleFilter) {
  const std::vector<float> b = {1, -0.9f, 0.5f, -0.2f};  // b[i] are the predictor's a[i].
  const int m = 3;
  std::vector<float> delays(m + 1, 0);
  std::vector<double> past(m + 1, 0);
  for (int n = 0; n < 40; ++n) {
    const float x = n == 0 ? 1 : (n == 7 ? -0.5f : 0);
    double expected = x;
    for (int i = 1; i <= m; ++i) expected -= b[i] * past[i - 1];
    const float y = MglsaStage(x, b.data(), m, 0, delays.data());
    EXPECT_NEAR(y, expected, 1e-6) << n;
    past.insert(past.begin(), expected);
    past.pop_back();
  }
}

TEST(WarpedLatticeFilter, ImpulseResponseMatchesItsAllPoleFit) {
  constexpr int kLatticeOrder = 16;
  const int m = kMildCepstrum.size() - 1;
  WarpedLatticeFilter lattice;
  lattice.Setup(kLatticeOrder, 256);
  const float gain = lattice.Convert(kMildCepstrum.data(), m);
  ASSERT_GT(gain, 0);
  std::vector<float> k(lattice.next_reflection(), lattice.next_reflection() + kLatticeOrder);
  std::vector<float> response(kResponseLength);
  for (int n = 0; n < kResponseLength; ++n) {
    response[n] = gain * lattice.Step(n == 0 ? 1 : 0, k.data(), kAlpha);
  }
  for (int i = 1; i < 64; ++i) {
    const double omega = M_PI * i / 64;
    const std::complex<double> delay = WarpedDelay(omega, kAlpha);
    std::complex<double> predictor = 0;
    for (int j = 0; j <= kLatticeOrder; ++j) {
      predictor += double{lattice.predictor()[j]} * std::pow(delay, j);
    }
    const double expected_db = 20 * std::log10(gain / std::abs(predictor));
    EXPECT_NEAR(MagnitudeDb(response, omega), expected_db, 0.01) << omega;
  }
}

TEST(WarpedLatticeFilter, FlatCepstrumPassesTheSignal) {
  WarpedLatticeFilter lattice;
  lattice.Setup(8, 128);
  const std::vector<float> flat(11, 0);
  EXPECT_FLOAT_EQ(lattice.Convert(flat.data(), 10), 1);
  for (int j = 0; j < 8; ++j) EXPECT_NEAR(lattice.next_reflection()[j], 0, 1e-6);
  for (const float x : {1.0f, -0.5f, 0.25f})
    EXPECT_FLOAT_EQ(lattice.Step(x, lattice.next_reflection(), kAlpha), x);

  EngineLogCapture log;
  lattice.Setup(8, 100);
  EXPECT_EQ(lattice.Convert(flat.data(), 10), 0);
  EXPECT_THAT(log.Take(), testing::HasSubstr(
                              "WarpedLatticeFilter: Invalid conversion FFT order (100) supplied!"));
}

}  // namespace
}  // namespace speech::fenra
