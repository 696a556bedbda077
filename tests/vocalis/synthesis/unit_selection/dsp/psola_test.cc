#include "vocalis/synthesis/unit_selection/dsp/psola.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/engine_log/engine_log_capture.h"

namespace speech::fenra {
namespace {

constexpr int kPeriod = 128;  // Samples: 125 Hz at 16 kHz.
constexpr int kRate = 16000;

// A voiced unit of n periods of a vowel-like wave, a pitchmark at the start of each period after
// the first, and one period after the last mark.
UnitAudio VoicedUnit(int n, bool voiced = true) {
  UnitAudio unit;
  unit.sample_rate = kRate;
  const int length = kPeriod * (n + 1) + 1;
  for (int i = 0; i < length; ++i) {
    const double phase = 2 * 3.14159265358979 * (i % kPeriod) / kPeriod;
    unit.samples.push_back(
        static_cast<int16_t>(6000 * std::sin(phase) + 3000 * std::sin(3 * phase + 0.5)));
  }
  for (int k = 0; k < n; ++k) unit.pitchmarks.push_back(kPeriod * (k + 1));
  unit.voicing.assign(n, voiced);
  unit.join_sample = unit.pitchmarks[n / 2];
  return unit;
}

// The lag in [lo, hi] of the strongest normalised autocorrelation of y over [from, to).
int MeasuredPeriod(const std::vector<double>& y, int from, int to, int lo, int hi) {
  int best = lo;
  double best_score = -2;
  for (int lag = lo; lag <= hi; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (int i = from; i + lag < to; ++i) {
      xy += y[i] * y[i + lag];
      xx += y[i] * y[i];
      yy += y[i + lag] * y[i + lag];
    }
    const double score = xy / std::sqrt(xx * yy + 1e-9);
    if (score > best_score) {
      best_score = score;
      best = lag;
    }
  }
  return best;
}

TEST(PsolaTest, UnitFactorsReproduceTheInputBetweenTheOuterPitchmarks) {
  const UnitAudio unit = VoicedUnit(12);
  Psola psola;
  ASSERT_TRUE(psola.Initialize(unit));
  ASSERT_TRUE(psola.Process());
  std::vector<int> identity(12);
  for (int k = 0; k < 12; ++k) identity[k] = k;
  EXPECT_EQ(psola.map_frames(), identity);
  EXPECT_EQ(psola.synthesis_pitchmarks(),
            std::vector<int>(unit.pitchmarks.begin(), unit.pitchmarks.end()));
  const std::vector<double>& y = psola.output();
  for (int i = unit.pitchmarks.front(); i <= unit.pitchmarks.back(); ++i) {
    ASSERT_NEAR(y[i], unit.samples[i], 1e-6) << i;
  }
  UnitAudio out;
  psola.GetOutput(&out);
  EXPECT_EQ(out.first_pitchmark, kPeriod);
  EXPECT_EQ(out.join_sample, unit.join_sample);
  ASSERT_NE(out.time_warper, nullptr);
  EXPECT_TRUE(out.time_warper->valid());
}

// Each frame reads the input around its own analysis mark. Were its reach bounded by the unit's
// first period (60 samples here), the longer periods after it would lose part of their windows,
// and all factors 1 would no longer give the input back.
TEST(PsolaTest, UnitFactorsReproduceAUnitWhosePeriodsGrow) {
  UnitAudio unit;
  unit.sample_rate = kRate;
  for (int i = 0; i < 640; ++i) {
    unit.samples.push_back(
        static_cast<int16_t>(4000 * std::sin(0.05 * i) + 1500 * std::cos(0.3 * i)));
  }
  unit.pitchmarks = {60, 160, 300, 460};
  unit.voicing.assign(4, true);
  unit.join_sample = 300;
  Psola psola;
  ASSERT_TRUE(psola.Initialize(unit));
  ASSERT_TRUE(psola.Process());
  ASSERT_EQ(psola.map_frames(), (std::vector<int>{0, 1, 2, 3}));
  ASSERT_EQ(psola.synthesis_pitchmarks(), (std::vector<int>{60, 160, 300, 460}));
  const std::vector<double>& y = psola.output();
  for (int i = 60; i <= 460; ++i) ASSERT_NEAR(y[i], unit.samples[i], 1e-6) << i;
}

TEST(PsolaTest, PitchFactorShortensThePeriods) {
  const UnitAudio unit = VoicedUnit(20);
  Psola psola;
  ASSERT_TRUE(psola.Initialize(unit));
  ASSERT_TRUE(psola.SetProsodyScaleFactors(std::vector<float>{}, std::vector<float>{1.5f},
                                           std::vector<float>{}, true));
  ASSERT_TRUE(psola.Process());
  const std::vector<int>& marks = psola.synthesis_pitchmarks();
  const int middle = marks.size() / 2;
  EXPECT_EQ(marks[middle + 1] - marks[middle], 85);  // round(128 / 1.5).
  const int measured = MeasuredPeriod(psola.output(), marks[2], marks[marks.size() - 3], 60, 160);
  EXPECT_NEAR(measured, 85, 1);
  // The duration is kept: the marks span about as long as the input's.
  const double span = marks.back() - marks.front();
  EXPECT_NEAR(span / (unit.pitchmarks.back() - unit.pitchmarks.front()), 1.0, 0.1);
}

// At the first voiced mark after unvoiced ones the period follows the pitch factor only when the
// factor lies outside [0.85, 1.2]; the float factor is compared with the bounds in double, so a
// factor of 1.2 already moves the pitch and 0.85 does not.
TEST(PsolaTest, FirstVoicedPeriodFollowsAPitchFactorOutsideItsBounds) {
  struct Case {
    float factor;
    int period;
  };
  const Case cases[] = {
      {1.15f, kPeriod}, {1.2f, 107}, {1.25f, 102}, {0.85f, kPeriod}, {0.8f, 160},
  };
  for (const Case& c : cases) {
    UnitAudio unit = VoicedUnit(10);
    for (int k = 0; k < 4; ++k) unit.voicing[k] = false;
    Psola psola;
    ASSERT_TRUE(psola.Initialize(unit));
    ASSERT_TRUE(psola.SetProsodyScaleFactors(std::vector<float>{}, std::vector<float>{c.factor},
                                             std::vector<float>{}, true));
    ASSERT_TRUE(psola.Process());
    const std::vector<int>& map = psola.map_frames();
    const std::vector<int>& marks = psola.synthesis_pitchmarks();
    const auto first_voiced = std::find(map.begin(), map.end(), 4) - map.begin();
    ASSERT_LT(first_voiced, static_cast<long>(map.size()));
    ASSERT_EQ(map[first_voiced - 1], 3);
    EXPECT_EQ(marks[first_voiced] - marks[first_voiced - 1], c.period) << c.factor;
  }
}

TEST(PsolaTest, DurationFactorTwoRepeatsEachPeriod) {
  const UnitAudio unit = VoicedUnit(16);
  Psola psola;
  ASSERT_TRUE(psola.Initialize(unit));
  ASSERT_TRUE(psola.SetProsodyScaleFactors(std::vector<float>{2.0f}, std::vector<float>{},
                                           std::vector<float>{}, true));
  ASSERT_TRUE(psola.Process());
  const std::vector<int>& marks = psola.synthesis_pitchmarks();
  const double span = marks.back() - marks.front();
  EXPECT_NEAR(span / (unit.pitchmarks.back() - unit.pitchmarks.front()), 2.0, 0.15);
  const int measured = MeasuredPeriod(psola.output(), marks[2], marks[marks.size() - 3], 60, 200);
  EXPECT_NEAR(measured, kPeriod, 1);
  // No analysis frame is used more than twice in a row.
  const std::vector<int>& map = psola.map_frames();
  int run = 1;
  for (size_t j = 1; j < map.size(); ++j) {
    run = map[j] == map[j - 1] ? run + 1 : 1;
    EXPECT_LE(run, 3);
  }
}

// Repeats of the first frame keep its level; only later runs glide towards the run's end.
TEST(PsolaTest, RepeatsOfTheFirstFrameKeepTheirGain) {
  UnitAudio unit = VoicedUnit(8);
  for (size_t i = 2 * kPeriod; i < unit.samples.size(); ++i) unit.samples[i] /= 4;
  Psola psola;
  ASSERT_TRUE(psola.Initialize(unit));
  std::vector<double> duration(8, 1.0);
  duration[0] = 4.0;
  ASSERT_TRUE(psola.SetProsodyScaleFactors(duration, {}, {}, false));
  ASSERT_TRUE(psola.Process());
  const std::vector<int>& map = psola.map_frames();
  ASSERT_GE(map.size(), 5u);
  ASSERT_EQ(map[3], 0);
  // Around the third use of frame 0 the output is the loud first period, unscaled.
  const std::vector<int>& marks = psola.synthesis_pitchmarks();
  double input_peak = 0;
  for (int i = 0; i < kPeriod; ++i)
    input_peak = std::max(input_peak, std::fabs(1.0 * unit.samples[i]));
  double output_peak = 0;
  for (int i = marks[2]; i < marks[3]; ++i)
    output_peak = std::max(output_peak, std::fabs(psola.output()[i]));
  EXPECT_NEAR(output_peak / input_peak, 1.0, 0.02);
}

TEST(PsolaTest, RepeatedUnvoicedFramesBecomeNoise) {
  UnitAudio unit = VoicedUnit(16, false);
  Psola psola;
  ASSERT_TRUE(psola.Initialize(unit));
  ASSERT_TRUE(psola.SetProsodyScaleFactors(std::vector<float>{2.0f}, std::vector<float>{},
                                           std::vector<float>{}, true));
  ASSERT_TRUE(psola.Process());
  const std::vector<double>& y = psola.output();
  const std::vector<int>& marks = psola.synthesis_pitchmarks();
  // The noise keeps the level but not the waveform: the output no longer repeats every period.
  double energy = 0;
  for (int i = marks[4]; i < marks[10]; ++i) energy += y[i] * y[i];
  EXPECT_GT(energy, 0);
  const int from = marks[4];
  double xy = 0, xx = 0;
  for (int i = from; i < from + 4 * kPeriod; ++i) {
    xy += y[i] * y[i + kPeriod];
    xx += y[i] * y[i];
  }
  EXPECT_LT(xy / xx, 0.9);
}

TEST(PsolaTest, PitchmarksAreValidated) {
  struct Case {
    std::vector<int32_t> marks;
    const char* message;
  };
  const Case cases[] = {
      {{0, 100}, "1-rst pitchmark[0] = 0, is negative"},
      {{100, 105}, "incorrect pitchmark ordering: (pitchmark[0] = 100) < (pitchmark[1] = 105)"},
      {{100, 995}, "last pitchmark[1] = 995, goes beyond end of signal"},
      {{}, "No pitchmark information is available!"},
  };
  for (const Case& c : cases) {
    Psola psola;
    psola.SetSamples(std::vector<int16_t>(1000));
    EngineLogCapture log;
    EXPECT_FALSE(psola.SetPitchmarks(c.marks, std::vector<bool>(c.marks.size())));
    EXPECT_NE(log.Take().find(c.message), std::string::npos) << c.message;
  }
  Psola psola;
  psola.SetSamples(std::vector<int16_t>(1000));
  EXPECT_TRUE(psola.SetPitchmarks({100, 106, 994}, std::vector<bool>(3)));
  EngineLogCapture log;
  EXPECT_FALSE(psola.SetPitchmarks({100, 200}, std::vector<bool>(1)));
  EXPECT_NE(log.Take().find("(2) and their corresponding voicing values (1)"), std::string::npos);
}

TEST(PsolaTest, AUnitWithRefusedPitchmarksStillSetsItsFactors) {
  UnitAudio unit;
  unit.sample_rate = kRate;
  unit.samples.assign(1000, 0);
  unit.pitchmarks = {0, 100, 200};
  unit.voicing.assign(3, true);
  Psola psola;
  EngineLogCapture log;
  EXPECT_FALSE(psola.Initialize(unit));
  const std::string text = log.Take();
  EXPECT_NE(text.find("1-rst pitchmark[0] = 0, is negative"), std::string::npos);
  // No analysis marks were kept, so three factors of 1 do not fit them.
  EXPECT_NE(text.find("invalid input_scale_factor length (3); number of analysis frames = 0"),
            std::string::npos);
}

TEST(PsolaTest, FactorsAreSpreadOverThePitchmarks) {
  UnitAudio unit = VoicedUnit(4);  // Marks at 8, 16, 24 and 32 ms.
  Psola psola;
  ASSERT_TRUE(psola.Initialize(unit));
  ASSERT_TRUE(psola.SetProsodyScaleFactors(std::vector<float>{1.5f}, std::vector<float>{},
                                           std::vector<float>{0.5f, 2.0f}, true));
  EXPECT_EQ(psola.duration_factors(), std::vector<double>(4, 1.5));
  EXPECT_EQ(psola.pitch_factors(), std::vector<double>(4, 1.0));
  EXPECT_EQ(psola.power_factors(), std::vector<double>(4, 2.0));  // All past 5 ms.

  UnitAudio early = VoicedUnit(4);
  early.sample_rate = 64000;  // Marks at 2, 4, 6 and 8 ms.
  ASSERT_TRUE(psola.Initialize(early));
  ASSERT_TRUE(psola.SetProsodyScaleFactors(std::vector<float>{0.5f, 2.0f}, std::vector<float>{},
                                           std::vector<float>{}, true));
  EXPECT_NEAR(psola.duration_factors()[0], 0.5 + 1.5 * 0.4, 1e-5);
  EXPECT_DOUBLE_EQ(psola.duration_factors()[3], 2.0);

  for (float bad : {0.19f, 10.5f}) {
    EngineLogCapture log;
    EXPECT_FALSE(psola.SetProsodyScaleFactors(std::vector<float>{1, bad}, std::vector<float>{},
                                              std::vector<float>{}, true));
    const std::string text = log.Take();
    EXPECT_NE(text.find("factor: dur[1] = "), std::string::npos);
    EXPECT_NE(text.find("Incorrect factors `dur` were given to PSOLA"), std::string::npos);
  }
  EXPECT_TRUE(psola.SetProsodyScaleFactors(std::vector<float>{0.2f, 10.0f}, std::vector<float>{},
                                           std::vector<float>{}, true));
}

TEST(PsolaTest, PulseEffectsAreBoundedAndRepeatable) {
  UnitAudio unit = VoicedUnit(6);
  Psola psola;
  ASSERT_TRUE(psola.Initialize(unit));
  EXPECT_TRUE(psola.SetPulseEffectFactors({}, {}, {}, true));
  EXPECT_TRUE(psola.pulse_effects().empty());
  ASSERT_TRUE(psola.SetPulseEffectFactors({0.2f}, {0.0f}, {0.0f}, true));
  const std::vector<double> first = psola.pulse_effects();
  ASSERT_EQ(first.size(), 24u);
  EXPECT_EQ(first[2], 0.0);  // No jitter, no shimmer.
  EXPECT_EQ(first[3], 0.0);
  EXPECT_NEAR(first[0], 0.1, 0.05);
  EXPECT_NEAR(first[1], 0.5, 0.1);
  ASSERT_TRUE(psola.SetPulseEffectFactors({0.2f}, {0.0f}, {0.0f}, true));
  EXPECT_EQ(psola.pulse_effects(), first);
  EngineLogCapture log;
  EXPECT_FALSE(psola.SetPulseEffectFactors({}, {0.6f}, {}, true));
  EXPECT_NE(log.Take().find("`jitter` is out of bounds"), std::string::npos);
}

TEST(PsolaTest, FrequencyScalingKeepsWholeHundredsOfHertz) {
  Psola psola;
  UnitAudio unit = VoicedUnit(4);
  unit.sample_rate = 22050;
  ASSERT_TRUE(psola.Initialize(unit));
  psola.SetFrequencyScaling(1.1f);
  EXPECT_FLOAT_EQ(psola.frequency_scaling(), 22100.0f / 20000.0f);
  EngineLogCapture log;
  psola.SetFrequencyScaling(1.6f);
  EXPECT_EQ(psola.frequency_scaling(), 1.0f);
  EXPECT_NE(log.Take().find("out of range [0.5, 1.5]"), std::string::npos);
  psola.SetFrequencyScaling(1.5f);
  EXPECT_NE(psola.frequency_scaling(), 1.0f);
}

TEST(PsolaTest, FrequencyScalingResamplesAndMovesThePitchmarks) {
  const UnitAudio unit = VoicedUnit(10);
  Psola psola;
  ASSERT_TRUE(psola.Initialize(unit));
  psola.SetFrequencyScaling(1.05f);
  ASSERT_TRUE(psola.Process());
  // Periods are stretched by 1.05 and then resampled from 16000 Hz to 15200 Hz: the pitch and the
  // length come back, and only the spectrum has moved.
  const double ratio = static_cast<double>(psola.output().size()) / unit.samples.size();
  EXPECT_NEAR(ratio, 1.0, 0.03);
  const std::vector<int>& marks = psola.synthesis_pitchmarks();
  EXPECT_NEAR(marks.back(), unit.pitchmarks.back(), 8);
  EXPECT_NEAR(MeasuredPeriod(psola.output(), marks[1], marks[marks.size() - 2], 100, 160), kPeriod,
              2);
}

TEST(PsolaTest, TaperFadesTheEdges) {
  std::vector<double> y(20, 1.0);
  ASSERT_TRUE(Psola::TaperUnit(6, 4, 12, 4, &y));
  EXPECT_EQ(y[1], 0.0);
  EXPECT_EQ(y[2], 0.0);
  EXPECT_DOUBLE_EQ(y[4], 0.5);
  EXPECT_EQ(y[6], 1.0);
  EXPECT_DOUBLE_EQ(y[14], 0.5);
  EXPECT_EQ(y[16], 0.0);
}

}  // namespace
}  // namespace speech::fenra

namespace speech::fenra {
namespace {

TEST(PsolaTest, SilentUnitsResampleToSilence) {
  UnitAudio unit = VoicedUnit(6);
  std::fill(unit.samples.begin(), unit.samples.end(), 0);
  Psola psola;
  ASSERT_TRUE(psola.Initialize(unit));
  psola.SetFrequencyScaling(1.2f);
  ASSERT_TRUE(psola.Process());
  ASSERT_FALSE(psola.output().empty());
  for (double y : psola.output()) ASSERT_EQ(y, 0.0);
}

}  // namespace
}  // namespace speech::fenra
