#include "vocalis/synthesis/dsp/spectral_envelope.h"

#include <gmock/gmock.h>

#include <cmath>
#include <type_traits>
#include <utility>

#include "vocalis/synthesis/dsp/rand48.h"
#include "vocalis/synthesis/dsp/real_fft.h"

namespace speech::fenra {
namespace {

// A falling spectrum with a formant.
double LogAmplitude(double hz) {
  return 6 - hz / 3000 + 1.5 * std::exp(-std::pow((hz - 1500) / 600, 2));
}

std::vector<float> Harmonics(double f0, int rate, double* power) {
  std::vector<float> signal(1200);
  *power = 0;
  for (double hz = f0; hz < rate / 2; hz += f0) {
    const double amplitude = std::exp(LogAmplitude(hz));
    *power += amplitude * amplitude / 2;
    for (size_t n = 0; n < signal.size(); ++n) {
      signal[n] += amplitude * std::cos(2 * M_PI * hz * n / rate + hz * hz);
    }
  }
  return signal;
}

TEST(NextPowerOfTwo, GivesTheSmallestPowerNotBelowTheValueAsAnInt) {
  static_assert(std::is_same_v<decltype(NextPowerOfTwo(0)), int>);
  const std::pair<uint32_t, int> cases[] = {
      {0, 1}, {1, 1}, {2, 2}, {3, 4}, {960, 1024}, {1024, 1024}, {1025, 2048}, {1u << 30, 1 << 30},
  };
  for (const auto& [value, power] : cases) EXPECT_EQ(NextPowerOfTwo(value), power) << value;
}

TEST(RealFft, MatchesTheDefinition) {
  Rand48 random;
  for (const int size : {1024, 2048}) {
    std::vector<float> samples(size);
    for (float& sample : samples) sample = random.RandomSymmetric();
    const auto bin = [&](int k) {
      std::complex<double> sum;
      for (int n = 0; n < size; ++n)
        sum += std::polar(1.0, -2 * M_PI * k * n / size) * (1.0 * samples[n]);
      return std::complex<float>(sum);
    };
    std::vector<std::complex<float>> spectrum;
    ASSERT_TRUE(RealFft(samples, &spectrum));
    EXPECT_NEAR(spectrum[0].real(), bin(0).real(), 1e-4);
    EXPECT_NEAR(spectrum[0].imag(), bin(size / 2).real(), 1e-4);
    for (int k = 1; k < size / 2; ++k) ASSERT_LT(std::abs(spectrum[k] - bin(k)), 1e-4) << k;
  }
}

TEST(EstimateSpectralEnvelope, RecoversTheEnvelopeOfAHarmonicSignal) {
  for (const auto& [rate, length, bins] : {std::tuple{16000, 480, 512}, {22050, 662, 1024}}) {
    double true_power;
    const std::vector<float> signal = Harmonics(163, rate, &true_power);
    float power;
    std::vector<float> envelope;
    ASSERT_TRUE(
        EstimateSpectralEnvelope(signal, 50, 49 + length, rate / 163.0f, rate, &power, &envelope));
    EXPECT_NEAR(power / true_power, 1, 0.01);
    ASSERT_EQ(envelope.size(), bins);
    // A cosine puts half its amplitude in a bin, and the window halves that.
    const double offset = std::log(0.25);
    for (int bin = 0; bin < bins; ++bin) {
      const double hz = bin * rate / (2.0 * bins);
      if (hz < 500 || hz > rate / 2 - 300) continue;
      ASSERT_NEAR(envelope[bin], LogAmplitude(hz) + offset, 0.07) << hz;
    }
    EXPECT_NEAR(envelope[0], LogAmplitude(163) + offset - 0.6 * std::log(10), 0.07);
  }
}

TEST(EstimateSpectralEnvelope, FailsWithoutTouchingTheEnvelope) {
  double true_power;
  const std::vector<float> voiced = Harmonics(160, 16000, &true_power);
  const std::vector<float> silence(1200);
  const struct {
    const std::vector<float>& signal;
    int first, last;
    float period, rate;
  } kCases[] = {
      {voiced, 1, 0, 100, 16000},    {voiced, 721, 1200, 100, 16000}, {voiced, -1, 478, 100, 16000},
      {voiced, 0, 1099, 100, 16000}, {voiced, 0, 479, 0, 16000},      {voiced, 0, 479, 1e5, 16000},
      {voiced, 0, 479, -100, 16000}, {voiced, 0, 479, 75, 16000},     {voiced, 0, 479, 100, 4000},
      {silence, 0, 479, 100, 16000},
  };
  for (const auto& [signal, first, last, period, rate] : kCases) {
    float power;
    std::vector<float> envelope = {7};
    EXPECT_FALSE(EstimateSpectralEnvelope(signal, first, last, period, rate, &power, &envelope))
        << first << " " << last << " " << period;
    EXPECT_EQ(envelope.size(), 1u);
  }
}

}  // namespace
}  // namespace speech::fenra
