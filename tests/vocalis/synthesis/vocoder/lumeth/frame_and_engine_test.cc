// The frame record, the fast functions and the oscillator bank.
#include <gmock/gmock.h>

#include <cmath>
#include <vector>

#include "tests/support/engine_log/engine_log_capture.h"
#include "vocalis/synthesis/vocoder/fast_math/fast_math.h"
#include "vocalis/synthesis/vocoder/lumeth/dsp_engine.h"
#include "vocalis/synthesis/vocoder/lumeth/speech_frame.h"

namespace speech::fenra {
namespace {

using testing::HasSubstr;

TEST(SpeechFrame, BringsF0ToWholePeriods) {
  struct Case {
    float f0;
    float expected_f0;
    int t0;
    int harmonics;
  };
  const Case cases[] = {
      {0, 0, 160, 80},
      {30, 0, 160, 80},  // Below 40 Hz is unvoiced.
      {100, 100, 160, 80},
      {3000, 16000.0f / 21, 21, 10},  // Halved twice.
      {5000, 500, 32, 16},            // Capped at a quarter of the rate, then halved thrice.
      {101, 16000.0f / 158, 158, 79},
  };
  for (const Case& c : cases) {
    SpeechFrame frame;
    ASSERT_TRUE(frame.Initialize(16000, 3, {1, 2}, {}, {}, c.f0));
    EXPECT_FLOAT_EQ(frame.f0, c.expected_f0) << c.f0;
    EXPECT_EQ(frame.t0, c.t0) << c.f0;
    EXPECT_EQ(frame.num_sinusoids, c.harmonics) << c.f0;
    EXPECT_EQ(frame.frequencies.size(), c.harmonics);
    EXPECT_FLOAT_EQ(frame.f0_unvoiced, 100);
    EXPECT_TRUE(frame.flat_excitation);
    if (c.expected_f0 != 0) {
      EXPECT_FLOAT_EQ(frame.f0_actual * frame.t0, 16000);
    }
  }
}

TEST(SpeechFrame, RefusesLowRatesAndInsaneValues) {
  EngineLogCapture log;
  SpeechFrame frame;
  EXPECT_FALSE(frame.Initialize(3999, 0, {1}, {}, {}, 100));
  EXPECT_FALSE(frame.Initialize(16000, 0, {1, 1e12f}, {}, {}, 100));
  EXPECT_FALSE(frame.Initialize(16000, 0, {1}, {}, {}, -2e11f));
}

// A voiced frame of given harmonics, as a sampler and the processor would leave it.
SpeechFrame Harmonics(int t0, std::vector<float> amplitudes, std::vector<float> phases) {
  SpeechFrame frame;
  frame.Initialize(16000, 0, {1}, {}, {}, 16000.0f / t0);
  frame.num_sinusoids = amplitudes.size();
  frame.frequencies.resize(frame.num_sinusoids);
  for (int i = 0; i < frame.num_sinusoids; ++i) frame.frequencies[i] = 2048.0f * (i + 1) / t0;
  frame.amplitudes = amplitudes;
  frame.phases = phases;
  frame.aperiodicities.assign(frame.num_sinusoids, 0);
  return frame;
}

TEST(DspEngine, ConstantFramesGiveSteadyHarmonics) {
  DspEngine engine;
  ASSERT_TRUE(engine.Initialize());
  const SpeechFrame left = Harmonics(80, {1, 0.5f}, {100, 300});
  SpeechFrame right = left;
  right.phases = {100 + 2048, 300 + 2 * 2048};  // One period on.
  std::vector<float> wave;
  ASSERT_TRUE(engine.SynthesizePeriod(80, {&left, &right}, &wave));
  ASSERT_EQ(wave.size(), 80u);
  for (int k = 0; k < 80; ++k) {
    const double n = k + 1;
    const double expected = std::cos(2 * M_PI * (100 + 2048.0 * n / 80) / 2048) +
                            1.5 * 0.5 * std::cos(2 * M_PI * (300 + 2 * 2048.0 * n / 80) / 2048);
    EXPECT_NEAR(wave[k], expected, 0.01) << k;
  }
}

TEST(DspEngine, ReachesTheRightFrameAtTheLastSample) {
  DspEngine engine;
  ASSERT_TRUE(engine.Initialize());
  const SpeechFrame left = Harmonics(100, {1}, {0});
  const SpeechFrame right = Harmonics(96, {3}, {777});
  std::vector<float> wave;
  ASSERT_TRUE(engine.SynthesizePeriod(98, {&left, &right}, &wave));
  EXPECT_NEAR(wave.back(), 3 * std::cos(2 * M_PI * 777 / 2048), 0.01);
}

TEST(DspEngine, AmplitudesPassThroughTheFramesOfTheList) {
  DspEngine engine;
  ASSERT_TRUE(engine.Initialize());
  // One harmonic held at 0 Hz and phase 0, so that the samples are its amplitude track (sample k
  // at n = k + 1). With d = T/2 and e = d/2, four or five frames anchor it at n = 0, e, d + 1,
  // d + e and T: the first half climbs over d + 1 samples, the second starts at the middle frame.
  std::vector<SpeechFrame> frames;
  for (int i = 0; i < 5; ++i) {
    frames.push_back(Harmonics(160, {static_cast<float>(i + 1)}, {0}));
    frames.back().frequencies = {0};
  }
  const DspEngine::FrameList five = {&frames[0], &frames[1], &frames[2], &frames[3], &frames[4]};
  // Four frames take the list positions 1, 2 and 3 as their quarter, half and three quarters.
  const DspEngine::FrameList four = {&frames[0], &frames[1], &frames[2], &frames[4]};
  const struct {
    const DspEngine::FrameList* list;
    int period;
    std::vector<std::pair<int, double>> samples;  // (n, amplitude)
  } cases[] = {
      {&five,
       80,
       {{1, 1.05},
        {20, 2},
        {40, 2 + 20 / 21.0},
        {41, 3},
        {50, 3 + 9 / 19.0},
        {60, 4},
        {70, 4.5},
        {80, 5}}},
      {&five, 81, {{20, 2}, {41, 3}, {60, 4}, {71, 4 + 11 / 21.0}, {81, 5}}},
      {&four, 80, {{20, 2}, {30, 2 + 10 / 21.0}, {41, 3}, {50, 3 + 18 / 19.0}, {60, 5}, {80, 5}}},
  };
  std::vector<float> wave;
  for (const auto& c : cases) {
    ASSERT_TRUE(engine.SynthesizePeriod(c.period, *c.list, &wave));
    for (const auto& [n, amplitude] : c.samples) {
      EXPECT_NEAR(wave[n - 1], amplitude, 1e-4) << c.period << " " << n;
    }
  }
  const DspEngine::FrameList& list = five;

  // The shortest periods, whose quarter is one sample, stay finite and end on the right frame.
  ASSERT_TRUE(engine.SynthesizePeriod(5, list, &wave));
  for (const float x : wave) EXPECT_TRUE(std::isfinite(x));
  EXPECT_NEAR(wave.back(), 5, 1e-4);
}

// Periodic harmonics take a loop of their own; it must give what the general formula gives. With
// no modulation a fully aperiodic harmonic has the same gain, 1.5, so both must agree bit for bit.
TEST(DspEngine, APeriodicHarmonicIsTheGeneralFormulaWithoutAperiodicity) {
  DspEngine engine;
  ASSERT_TRUE(engine.Initialize());
  ASSERT_TRUE(engine.set_modulation_factor(0));
  const SpeechFrame left = Harmonics(100, {0.3f, 0.71f, 1.3f, 0.27f}, {10, 250, 900, 1500});
  const SpeechFrame right = Harmonics(96, {0.9f, 0.43f, 0.61f, 1.7f}, {777, 31, 1200, 64});
  SpeechFrame aperiodic_left = left;
  SpeechFrame aperiodic_right = right;
  aperiodic_left.aperiodicities.assign(4, 1);
  aperiodic_right.aperiodicities.assign(4, 1);
  std::vector<float> periodic;
  std::vector<float> aperiodic;
  ASSERT_TRUE(engine.SynthesizePeriod(98, {&left, &right}, &periodic));
  ASSERT_TRUE(engine.SynthesizePeriod(98, {&aperiodic_left, &aperiodic_right}, &aperiodic));
  EXPECT_EQ(periodic, aperiodic);
}

TEST(DspEngine, MatchesHarmonicsOnlyForSmallChanges) {
  DspEngine engine;
  ASSERT_TRUE(engine.Initialize());
  // 100 Hz against 200 Hz: nothing matched, so a full fade-out and fade-in.
  const SpeechFrame low = Harmonics(160, std::vector<float>(80, 1), std::vector<float>(80, 0));
  const SpeechFrame high = Harmonics(80, std::vector<float>(40, 1), std::vector<float>(40, 0));
  std::vector<float> wave;
  ASSERT_TRUE(engine.SynthesizePeriod(120, {&low, &high}, &wave));
  EXPECT_EQ(wave.size(), 120u);

  EngineLogCapture log;
  SpeechFrame unvoiced_a;
  unvoiced_a.Initialize(16000, 0, {1}, {}, {}, 0);
  SpeechFrame unvoiced_b;
  unvoiced_b.Initialize(8000, 0, {1}, {}, {}, 0);
  EXPECT_FALSE(engine.SynthesizePeriod(80, {&unvoiced_a, &unvoiced_b}, &wave));
  EXPECT_FALSE(engine.set_modulation_factor(1.5f));
}

TEST(RandomPhasePulseGenerator, GivesFixedPhasesWithinTheDispersion) {
  FastMathFunctions<float> math;
  RandomPhasePulseGenerator pulse;
  ASSERT_TRUE(pulse.Initialize(16000, 0.25f, &math));
  std::vector<float> phases(320);
  ASSERT_TRUE(pulse.GeneratePulse(&phases));
  EXPECT_EQ(phases[0], 0);
  for (int i = 1; i < 320; ++i) EXPECT_NEAR(phases[i], 2560, 256) << i;
  EngineLogCapture log;
  phases.resize(321);
  EXPECT_FALSE(pulse.GeneratePulse(&phases));
  EXPECT_FALSE(pulse.Initialize(16000, 1.5f, &math));
}

}  // namespace
}  // namespace speech::fenra
