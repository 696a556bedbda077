#include "vocalis/synthesis/dsp/linear_prediction.h"

#include <gmock/gmock.h>

#include <cmath>
#include <complex>
#include <cstdlib>

#include "tests/support/engine_log/engine_log_capture.h"
#include "vocalis/synthesis/dsp/ar_noise.h"
#include "vocalis/synthesis/dsp/rand48.h"

namespace speech::fenra {
namespace {

using ::testing::DoubleNear;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pointwise;
using Doubles = std::vector<double>;

const Doubles kPredictor = {1, -1.2, 0.9, -0.4, 0.2};

// The direct form of 1 / A(z).
Doubles AllPoleFiltered(const Doubles& predictor, Doubles signal) {
  for (size_t n = 0; n < signal.size(); ++n) {
    for (size_t j = 1; j < predictor.size() && j <= n; ++j) {
      signal[n] -= predictor[j] * signal[n - j];
    }
  }
  return signal;
}

Doubles Noise(size_t length) {
  Doubles noise(length);
  GaussianNoise(&noise);
  return noise;
}

TEST(Rand48, FollowsTheCLibrarysSequence) {
  for (const int32_t seed : {kNoiseSeed, 0, -5}) {
    srand48(seed);
    Rand48 random(seed);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(random.Next(), lrand48());
  }
}

TEST(GaussianNoise, IsStandardNormalAndRepeats) {
  const Doubles noise = Noise(100000);
  EXPECT_EQ(noise, Noise(100000));
  Doubles r(2);
  Autocorrelation(noise.data(), noise.size(), 1, r.data());
  EXPECT_NEAR(r[0] / noise.size(), 1, 0.02);
  EXPECT_NEAR(r[1] / noise.size(), 0, 0.02);
  const auto within_one = [](double x) { return std::abs(x) < 1; };
  EXPECT_NEAR(std::count_if(noise.begin(), noise.end(), within_one), 68270, 500);
}

TEST(HanningWindow, NeverReachesZero) {
  Doubles window(3);
  EXPECT_DOUBLE_EQ(HanningWindow(3, 0, 3, window.data()), 2);
  EXPECT_THAT(window, Pointwise(DoubleNear(1e-12), {0.5, 1.0, 0.5}));
}

TEST(LevinsonDurbin, RecoversAKnownProcessThatTheLatticeReproduces) {
  Doubles impulse(2000);
  impulse[0] = 1;
  const Doubles response = AllPoleFiltered(kPredictor, impulse);
  Doubles r(5), predictor(5), reflection(4);
  Autocorrelation(response.data(), response.size(), 4, r.data());
  ASSERT_TRUE(LevinsonDurbin(4, r.data(), predictor.data(), reflection.data()));
  EXPECT_THAT(predictor, Pointwise(DoubleNear(1e-9), kPredictor));
  EXPECT_DOUBLE_EQ(reflection[0], -r[1] / r[0]);

  Doubles rebuilt(5);
  ReflectionToPredictor(reflection.data(), 4, rebuilt.data());
  EXPECT_EQ(rebuilt, predictor);

  Doubles state(4), filtered(2000);
  for (const int start : {0, 1000}) {
    AutoRegressiveVariableLatticeFilter(&impulse[start], 1000, reflection.data(), reflection.data(),
                                        &state, &filtered[start]);
  }
  EXPECT_THAT(filtered, Pointwise(DoubleNear(1e-9), response));
}

TEST(LevinsonDurbin, WarnsAboutSilence) {
  EngineLogCapture log;
  Doubles r = {0, 0}, predictor = {7, 7}, reflection = {7};
  EXPECT_FALSE(LevinsonDurbin(1, r.data(), predictor.data(), reflection.data()));
  EXPECT_THAT(predictor, ElementsAre(1, 0));
  EXPECT_THAT(reflection, ElementsAre(0));
  EXPECT_THAT(log.Take(), HasSubstr("LevinsonDurbin: zero energy"));
}

TEST(LatticeFilter, GlidesFromTheStartToTheEndCoefficients) {
  const Doubles ones(3, 1);
  const double start = 0, end = -1;
  Doubles state(1), output(3);
  AutoRegressiveVariableLatticeFilter(ones.data(), 3, &start, &end, &state, output.data());
  EXPECT_THAT(output, ElementsAre(1, 1.5, 2.5));
}

TEST(LatticeFilter, FiltersNothingForNoSamplesAndRefusesNoStage) {
  const double start = 0.5, end = 0.5, input = 1;
  for (const int count : {0, -1}) {
    Doubles state = {0.25}, output = {7};
    EXPECT_TRUE(
        AutoRegressiveVariableLatticeFilter(&input, count, &start, &end, &state, output.data()))
        << count;
    EXPECT_THAT(state, ElementsAre(0.25));
    EXPECT_THAT(output, ElementsAre(7));
  }
  Doubles no_stage, output = {7};
  EXPECT_FALSE(
      AutoRegressiveVariableLatticeFilter(&input, 1, &start, &end, &no_stage, output.data()));
  EXPECT_THAT(output, ElementsAre(7));
}

TEST(EmphasisInTheLogSpectrum, IsTheFiltersResponse) {
  std::vector<float> spectrum(8, 1);
  ApplyEmphasisToLogSpectrum(0.9f, true, &spectrum);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(spectrum[i], 1 + std::log(std::abs(1.0 - std::polar(0.9, -i * M_PI / 8))), 1e-5);
  }
}

TEST(LpcAnalysisAtMarks, AnalysesOnlyWindowsInsideTheSignal) {
  Doubles signal = AllPoleFiltered(kPredictor, Noise(20000));
  FirstOrderAllPoleFilter(-kLpcEmphasis, &signal);
  const int32_t marks[] = {9998, 9999, 10000};
  Doubles predictors(15), gains(3);
  EXPECT_FALSE(LpcAnalysisAtMarks(signal.data(), marks, 20000, 20000, 4, 3, predictors.data(),
                                  gains.data(), nullptr));
  EXPECT_THAT(gains, ElementsAre(0, testing::Gt(1), 0));
  EXPECT_THAT(Doubles(&predictors[0], &predictors[5]), ElementsAre(1, 0, 0, 0, 0));
  EXPECT_THAT(Doubles(&predictors[5], &predictors[10]), Pointwise(DoubleNear(0.04), kPredictor));
}

TEST(SynthesizeArNoise, HasTheAskedSpectrumAndLevel) {
  const int kFrames = 101;
  const Doubles row = {-0.5, 0.6};
  std::vector<int32_t> marks;
  Doubles rows;
  for (int i = 0; i < kFrames; ++i) {
    marks.push_back(100 + 80 * i);
    rows.insert(rows.end(), row.begin(), row.end());
  }
  Doubles noise;
  ASSERT_TRUE(
      SynthesizeArNoise(8001, marks, rows.data(), Doubles(kFrames, 50), 16000, 2, kFrames, &noise));
  const int32_t centre = 4000;
  double gain;
  Doubles measured(2);
  ASSERT_TRUE(LpcAnalysisAtMarks(noise.data(), &centre, noise.size(), 8000, 2, 1, nullptr, &gain,
                                 measured.data()));
  EXPECT_NEAR(gain, 50, 3);
  EXPECT_THAT(measured, Pointwise(DoubleNear(0.05), row));
}

TEST(SynthesizeArNoise, GivesSilenceForMarksThatDoNotFit) {
  const Doubles rows(4, 0.1), gains(4, 1);
  Doubles noise;
  EXPECT_FALSE(
      SynthesizeArNoise(240, {100, 180, 260, 340}, rows.data(), gains, 16000, 1, 4, &noise));
  EXPECT_EQ(noise, Doubles(240, 0));
  EXPECT_FALSE(
      SynthesizeArNoise(241, {100, 999, 260, 340}, rows.data(), gains, 16000, 1, 4, &noise));
  EXPECT_TRUE(
      SynthesizeArNoise(241, {100, 101, 101, 340}, rows.data(), gains, 16000, 1, 4, &noise));
  EXPECT_THAT(noise, Each(DoubleNear(0, 10)));
}

}  // namespace
}  // namespace speech::fenra
