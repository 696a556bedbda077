#include "vocalis/synthesis/vocoder/excitation/mixed_excitation.h"

#include <gmock/gmock.h>

#include <vector>

#include "tests/support/engine_log/engine_log_capture.h"

namespace speech::fenra {
namespace {

using testing::HasSubstr;

constexpr int kRate = 16000;
constexpr int kFrame = 80;
constexpr int kLength = kFrame + 33;

TEST(BandFilters, WeightsAndBanksAddUp) {
  EXPECT_EQ(BandNoiseWeight(0, false), 1);  // 1.536 before the clamp.
  EXPECT_NEAR(BandNoiseWeight(-40, false), 0.0015f, 1e-6);
  EXPECT_EQ(BandNoiseWeight(-50, false), 0);
  EXPECT_NEAR(BandNoiseWeight(0.5f, true), 0.761f, 1e-6);

  for (const auto& [rate, tolerance] : {std::pair{16000, 0.02}, {22050, 0.05}}) {
    int bands = 0;
    const auto* bank = BandFilterBank(rate, &bands);
    ASSERT_NE(bank, nullptr);
    // The bands together pass everything: their sum is an impulse at the centre tap.
    for (int j = 0; j < kBandFilterHalf; ++j) {
      double sum = 0;
      for (int b = 0; b < bands; ++b) sum += bank[b][j];
      EXPECT_NEAR(sum, j == kBandFilterHalf - 1 ? 1 : 0, tolerance) << rate << " " << j;
    }
  }
  int bands = 0;
  EXPECT_EQ(BandFilterBank(24000, &bands), nullptr);
}

// The whole 33-tap filter of a stored half.
double Tap(const std::vector<float>& half, int k) { return half[k <= 16 ? k : 32 - k]; }

TEST(MixedExcitation, FiltersTheSourcesByTheMixedBands) {
  const std::vector<float> contour(6, 180);
  CosineMixedExcitation excitation;
  ASSERT_TRUE(excitation.Initialize(kRate, kFrame));

  // The same source alone, as a stream of samples.
  CosineExcitationCore reference(kRate, kLength, kFrame);
  reference.SetF0List(contour.data(), contour.size());
  std::vector<float> pulse(kLength);
  std::vector<float> noise(kLength);
  std::vector<float> stream;
  for (int frame = 0; frame < 3; ++frame) {
    if (frame == 0) {
      reference.GenerateFirst(pulse.data(), noise.data());
    } else {
      reference.GenerateNextFromList(pulse.data(), noise.data());
    }
    stream.insert(stream.end(), pulse.begin(), pulse.begin() + kFrame);
    reference.Shift(kFrame);
  }

  // Every band periodic: the output is the pulses through the sum of the bank, 16 samples late.
  const std::vector<float> periodic(5, -60);
  std::vector<float> out(kFrame);
  std::vector<float> output;
  for (int frame = 0; frame < 3; ++frame) {
    if (frame == 0) {
      ASSERT_TRUE(excitation.FirstFrame(contour, periodic.data(), out.data()));
    } else {
      ASSERT_TRUE(excitation.NextFrame(periodic.data(), out.data()));
    }
    output.insert(output.end(), out.begin(), out.end());
  }
  EXPECT_EQ(excitation.frame_counter(), 3);

  int bands = 0;
  const auto* bank = BandFilterBank(kRate, &bands);
  std::vector<float> taps(kBandFilterHalf, 0);
  for (int b = 0; b < bands; ++b) {
    for (int j = 0; j < kBandFilterHalf; ++j) taps[j] += bank[b][j];
  }
  for (size_t n = 0; n < output.size(); ++n) {
    double expected = 0;
    for (int k = 1; k <= 31; ++k) {
      const int source = static_cast<int>(n) + k - 32;
      if (source >= 0) expected += Tap(taps, k) * stream[source];
    }
    EXPECT_NEAR(output[n], expected, 1e-4) << n;
  }
}

TEST(MixedExcitation, RepeatsItselfForEachUtterance) {
  const std::vector<float> contour = {120, 130, 0, 0, 140, 150};
  const std::vector<float> ap = {-30, -20, -10, -5, 0, -3, -1};  // Seven bands at 22050 Hz.
  PulseMixedExcitation excitation;
  ASSERT_TRUE(excitation.Initialize(22050, 110));
  const auto run = [&] {
    std::vector<float> out(110);
    std::vector<float> all;
    excitation.FirstFrame(contour, ap.data(), out.data());
    all.insert(all.end(), out.begin(), out.end());
    for (int frame = 1; frame < 4; ++frame) {
      excitation.NextFrame(ap.data(), out.data());
      all.insert(all.end(), out.begin(), out.end());
    }
    return all;
  };
  const std::vector<float> first = run();
  EXPECT_EQ(run(), first);
  EXPECT_NE(first, std::vector<float>(first.size(), 0));
}

TEST(MixedExcitation, ReportsRatesAndMissingUtterances) {
  EngineLogCapture log;
  CosineMixedExcitation cosine;
  EXPECT_FALSE(cosine.Initialize(24000, 120));
  const std::string text = log.Take();
  EXPECT_THAT(text, HasSubstr("Unsupported sample rate for embedded excitation: 24000 Hz!"));
  EXPECT_THAT(text, HasSubstr("Failed to initialize mixed excitation"));
  EXPECT_FALSE(cosine.Initialize(44100, 220));  // No band layout at all.
  EXPECT_THAT(log.Take(), HasSubstr("Failed to initialize mixed excitation"));

  ASSERT_TRUE(cosine.Initialize(kRate, kFrame));
  std::vector<float> out(kFrame, 7);
  const std::vector<float> ap(5, 0);
  EXPECT_TRUE(cosine.NextFrame(ap.data(), out.data()));
  EXPECT_TRUE(cosine.FirstFrame({}, ap.data(), out.data()));
  EXPECT_EQ(out, std::vector<float>(kFrame, 7));
  EXPECT_THAT(log.Take(),
              HasSubstr("Embedded excitation has not been initialized or no utterance set"));
}

TEST(EmbeddedMixedExcitation, TakesItsPrerollThenOneF0AFrame) {
  EmbeddedMixedExcitation excitation;
  ASSERT_TRUE(excitation.Create(kRate, kFrame));
  ASSERT_EQ(excitation.preroll_size(), 5);
  const std::vector<float> ap = {-40, -30, -20, -10, 0};
  std::vector<float> out(kFrame);

  EngineLogCapture log;
  EXPECT_FALSE(excitation.StartUtterance(10, {100, 100}, false, ap.data(), out.data()));
  EXPECT_THAT(log.Take(), HasSubstr("Invalid size of F0 excitation buffer: 1 <-> 4"));

  const auto run = [&] {
    std::vector<float> all;
    EXPECT_TRUE(
        excitation.StartUtterance(10, {100, 110, 120, 130, 140}, false, ap.data(), out.data()));
    all = out;
    for (int frame = 1; frame < 6; ++frame) {
      EXPECT_TRUE(excitation.NextFrame(150, ap.data(), out.data()));
      all.insert(all.end(), out.begin(), out.end());
    }
    return all;
  };
  const std::vector<float> first = run();
  EXPECT_EQ(run(), first);
  EXPECT_EQ(log.Take(), "");
}

}  // namespace
}  // namespace speech::fenra
