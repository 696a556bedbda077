// The signal sources: pulse trains, harmonic sums and noise.
#include <gmock/gmock.h>

#include <cmath>
#include <vector>

#include "tests/support/engine_log/engine_log_capture.h"
#include "vocalis/synthesis/vocoder/excitation/cosine_excitation_core.h"
#include "vocalis/synthesis/vocoder/excitation/excitation_type.h"
#include "vocalis/synthesis/vocoder/excitation/pulse_noise_excitation.h"
#include "vocalis/synthesis/vocoder/excitation/pulses_excitation.h"

namespace speech::fenra {
namespace {

using testing::HasSubstr;

constexpr int kRate = 16000;
constexpr int kFrame = 80;
constexpr int kLength = kFrame + 33;

TEST(ExcitationType, NamesAndAnalysisSizes) {
  EXPECT_EQ(ParseExcitationType("ap_embedded"), kCosineMixedExcitation);
  EXPECT_EQ(ParseExcitationType("ap_embedded_pulses"), kPulseMixedExcitation);
  EXPECT_EQ(ParseExcitationType("lumeth_mlsp_band_ap"), kLumethMlspBandAp);
  EXPECT_EQ(ParseExcitationType("pulses"), kPulseNoiseExcitation);
  EXPECT_EQ(DspApFFTSize(16000), 512);
  EXPECT_EQ(DspApFFTSize(22050), 2048);
  EXPECT_EQ(DspApFFTSize(44100), 2048);
  EngineLogCapture log;
  EXPECT_EQ(DspApFFTSize(48000), 0);
  EXPECT_THAT(log.Take(), HasSubstr("No matching DspApFFTSize for stated sample_rate"));
}

TEST(PulseNoiseExcitation, PulsesAtThePeriodAndNoiseWhenUnvoiced) {
  PulseNoiseExcitation excitation;
  excitation.Initialize(kRate, kFrame);
  std::vector<float> out(kFrame);
  std::vector<int> pulse_positions;
  for (int frame = 0; frame < 6; ++frame) {
    excitation.Generate(100, out.data());
    for (int n = 0; n < kFrame; ++n) {
      if (out[n] != 0) {
        EXPECT_FLOAT_EQ(out[n], std::sqrt(160.0f));
        pulse_positions.push_back(frame * kFrame + n);
      }
    }
  }
  // The first pulse comes at once, and the counter starts one sample on.
  ASSERT_GE(pulse_positions.size(), 3u);
  EXPECT_EQ(pulse_positions[0], 0);
  for (size_t i = 2; i < pulse_positions.size(); ++i) {
    EXPECT_EQ(pulse_positions[i] - pulse_positions[i - 1], 160);
  }

  excitation.Initialize(kRate, kFrame);
  double sum = 0;
  double squares = 0;
  constexpr int kFrames = 200;
  for (int frame = 0; frame < kFrames; ++frame) {
    excitation.Generate(0, out.data());
    for (const float e : out) {
      sum += e;
      squares += e * e;
    }
  }
  EXPECT_NEAR(sum / (kFrames * kFrame), 0, 0.05);
  EXPECT_NEAR(squares / (kFrames * kFrame), 1, 0.05);

  excitation.Initialize(kRate, kFrame);
  excitation.set_gaussian(false);
  excitation.Generate(0, out.data());
  for (const float e : out) EXPECT_TRUE(e == 1 || e == -1) << e;
}

TEST(PulsesExcitation, PulsesOfTheRootPeriodAndBoundedNoise) {
  const std::vector<float> f0(8, 100);
  PulsesExcitation excitation(kRate, kLength, kFrame);
  excitation.SetUtterance(f0.data(), f0.size());
  std::vector<float> pulse(kLength);
  std::vector<float> noise(kLength);
  std::vector<float> stream;
  excitation.GenerateFirst(pulse.data(), noise.data());
  for (int frame = 0; frame < 6; ++frame) {
    if (frame > 0) excitation.GenerateNext(pulse.data(), noise.data());
    stream.insert(stream.end(), pulse.begin(), pulse.begin() + kFrame);
    for (const float v : noise) {
      EXPECT_GE(v, -1.2f);
      EXPECT_LE(v, 1.2f);
    }
    excitation.Shift(kFrame);
  }
  std::vector<int> positions;
  for (size_t n = 0; n < stream.size(); ++n) {
    if (stream[n] != 0) {
      EXPECT_FLOAT_EQ(stream[n], std::sqrt(160.0f));
      positions.push_back(n);
    }
  }
  // A pulse that falls on a frame boundary slips by one sample.
  ASSERT_EQ(positions.size(), 2u);
  for (size_t i = 1; i < positions.size(); ++i) {
    EXPECT_NEAR(positions[i] - positions[i - 1], 160, 1);
  }

  EngineLogCapture log;
  excitation.GenerateNext(pulse.data(), noise.data());
  EXPECT_EQ(log.Take(), "");
  excitation.GenerateNext(pulse.data(), noise.data());
  EXPECT_THAT(log.Take(), HasSubstr("No excitation generation for this frame"));
}

// amp * sum of sin(k * phase) over the harmonics, where the table's sine is not near zero.
void ExpectHarmonicSum(float f0, int harmonics, float amplitude) {
  const std::vector<float> contour(6, f0);
  CosineExcitationCore core(kRate, kLength, kFrame);
  core.SetF0List(contour.data(), contour.size());
  std::vector<float> pulse(kLength);
  std::vector<float> noise(kLength);
  core.GenerateFirst(pulse.data(), noise.data());
  int compared = 0;
  for (int n = 0; n < kLength; ++n) {
    const double phase = 2 * M_PI * f0 * (n + 1) / kRate;
    if (std::fabs(std::sin(phase / 2)) < 0.3) continue;
    double sum = 0;
    for (int k = 1; k <= harmonics; ++k) sum += std::sin(k * phase);
    EXPECT_NEAR(pulse[n], amplitude * sum, 0.12 * amplitude * harmonics) << n;
    EXPECT_LE(std::fabs(noise[n]), 0.7f);
    ++compared;
  }
  EXPECT_GT(compared, kLength / 2);
}

TEST(CosineExcitationCore, SumsTheHarmonicsBelowNyquist) {
  ExpectHarmonicSum(200, 40, 1 / std::sqrt(40.0f));
  ExpectHarmonicSum(30, 53, std::sqrt(60.0f / kRate));  // Low F0: fs / 300 harmonics.
}

TEST(CosineExcitationCore, UnvoicedGivesNoPulseAndKeepsThePhase) {
  const std::vector<float> contour = {150, 0, 0, 0, 0, 0};
  CosineExcitationCore core(kRate, kLength, kFrame);
  core.SetF0List(contour.data(), contour.size());
  std::vector<float> pulse(kLength);
  std::vector<float> noise(kLength);
  core.GenerateFirst(pulse.data(), noise.data());
  core.Shift(kFrame);
  ASSERT_TRUE(core.GenerateNextFromList(pulse.data(), noise.data()));
  const float phase = core.phase();
  core.Shift(kFrame);
  ASSERT_TRUE(core.GenerateNextFromList(pulse.data(), noise.data()));
  EXPECT_FLOAT_EQ(core.phase(), phase);
  for (int n = 33; n < kLength; ++n) EXPECT_EQ(pulse[n], 0) << n;
}

// The two frame steps differ in where they move the interpolation: the ring's back to its second
// value, the list's on to the next frame's. A core fed from a list keeps to the step it is asked
// for, so its ring step gives what a ring holding the same values gives.
TEST(CosineExcitationCore, EachFrameStepKeepsItsOwnBookkeeping) {
  const std::vector<float> contour = {100, 140, 220, 300, 380, 460, 540, 620, 700, 780};
  const int frames = contour.size();
  const int ring_size = (kLength + kFrame - 1) / kFrame + 2;
  CosineExcitationCore from_list(kRate, kLength, kFrame);
  from_list.SetF0List(contour.data(), frames);
  CosineExcitationCore from_ring(kRate, kLength, kFrame);
  from_ring.StartUtterance(frames);
  for (int i = 0; i < ring_size; ++i) from_ring.PushF0(contour[i]);
  CosineExcitationCore stepping_the_list(kRate, kLength, kFrame);
  stepping_the_list.SetF0List(contour.data(), frames);

  std::vector<float> pulse[3];
  std::vector<float> noise[3];
  CosineExcitationCore* cores[3] = {&from_list, &from_ring, &stepping_the_list};
  for (int c = 0; c < 3; ++c) {
    pulse[c].resize(kLength);
    noise[c].resize(kLength);
    cores[c]->GenerateFirst(pulse[c].data(), noise[c].data());
    cores[c]->Shift(kFrame);
  }
  ASSERT_TRUE(from_list.GenerateNext(pulse[0].data(), noise[0].data()));
  ASSERT_TRUE(from_ring.GenerateNext(pulse[1].data(), noise[1].data()));
  ASSERT_TRUE(stepping_the_list.GenerateNextFromList(pulse[2].data(), noise[2].data()));
  EXPECT_EQ(pulse[0], pulse[1]);
  EXPECT_EQ(noise[0], noise[1]);
  EXPECT_FLOAT_EQ(from_list.phase(), from_ring.phase());
  // The list's step is on a higher F0 from the carried samples on.
  EXPECT_GT(stepping_the_list.phase(), from_list.phase());
}

TEST(PhaseCosineTable, FollowsTheCosineForAnySign) {
  const PhaseCosineTable table;
  for (const float x : {0.0f, 0.3f, -0.3f, 2.0f, -4.0f, 10.0f}) {
    EXPECT_NEAR(table.Cos(x), std::cos(x), 2e-3) << x;
  }
}

}  // namespace
}  // namespace speech::fenra
