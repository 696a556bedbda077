#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/engine_log/native_log_capture.h"
#include "tests/support/lexicon/small_language.h"
#include "tests/support/unit_selection/composite_audio_writer.h"
#include "vocalis/synthesis/dsp/linear_prediction.h"
#include "vocalis/synthesis/unit_selection/dsp/corrective_filter.h"
#include "vocalis/synthesis/unit_selection/dsp/spectral_smoother.h"

namespace speech::fenra {
namespace {

constexpr float kRate = 16000;

TEST(CorrectiveFilterTest, EqualEnvelopesGiveTheIdentity) {
  const std::vector<float> envelope(512, 2.0f);
  std::vector<float> k;
  float gain = 0;
  ASSERT_TRUE(ComputeCorrectiveFilter(envelope, envelope, kRate, 40, false, &k, &gain));
  ASSERT_EQ(k.size(), 40u);
  for (float value : k) EXPECT_NEAR(value, 0.0f, 1e-5);
  EXPECT_NEAR(gain, 1.0f, 1e-4);
}

TEST(CorrectiveFilterTest, InsideTheBandOnlyAttenuates) {
  const int size = 512;  // 15.625 Hz a bin at 16 kHz.
  const std::vector<float> reference(size, 0.0f);
  std::vector<float> difference;
  for (bool nasal : {false, true}) {
    SCOPED_TRACE(nasal);
    const std::vector<float> louder(size, 1.0f);
    ASSERT_TRUE(ComputeLogSpectralDifference(reference, louder, kRate, nasal, &difference));
    ASSERT_EQ(difference.size(), size + 1u);
    // Nothing below 1.5 kHz (nasal) or 3.8 kHz, and all from 2.5 kHz or 4.5 kHz on.
    EXPECT_EQ(difference[nasal ? 90 : 240], 0.0f);
    EXPECT_FLOAT_EQ(difference[nasal ? 160 : 290], -1.0f);
    EXPECT_FLOAT_EQ(difference[320], -1.0f);  // 5 kHz: full attenuation.
    const std::vector<float> quieter(size, -1.0f);
    ASSERT_TRUE(ComputeLogSpectralDifference(reference, quieter, kRate, nasal, &difference));
    EXPECT_EQ(difference[320], 0.0f);        // Not raised inside the band...
    EXPECT_FLOAT_EQ(difference[500], 1.0f);  // ...but above 7.5 kHz.
  }
}

TEST(CorrectiveFilterTest, RefusesWhatItCannotDesign) {
  std::vector<float> k;
  float gain = 0;
  EngineLogCapture log;
  const std::vector<float> wide(2048, 0.0f);
  EXPECT_FALSE(ComputeCorrectiveFilter(wide, wide, kRate, 40, false, &k, &gain));
  EXPECT_NE(log.Take().find("FFT size 4096 is not supported"), std::string::npos);
  EXPECT_FALSE(ComputeCorrectiveFilter(wide, std::vector<float>(512), kRate, 40, false, &k, &gain));
  EXPECT_NE(log.Take().find("must have equal size (2048 != 512)"), std::string::npos);
  // One value of an envelope that is not finite, in the band or above it, makes every lag of the
  // autocorrelation NaN: the filter is refused as unstable, not passed with a NaN gain.
  for (const float bad :
       {-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN()}) {
    for (const int bin : {5, 400}) {
      SCOPED_TRACE(testing::Message() << bad << " at " << bin);
      std::vector<float> current(512, 0.0f);
      current[bin] = bad;
      EXPECT_FALSE(
          ComputeCorrectiveFilter(std::vector<float>(512), current, kRate, 40, false, &k, &gain));
      const std::string text = log.Take();
      EXPECT_NE(text.find("estimated filter is unstable"), std::string::npos) << text;
      EXPECT_EQ(text.find("zero energy"), std::string::npos) << text;
    }
  }
  EXPECT_FALSE(IsStableLattice({0.5f, 1.0f}));
  EXPECT_FALSE(IsStableLattice({-1.0f}));
  EXPECT_TRUE(IsStableLattice({0.99f, -0.99f}));
}

// The recursion written out in its reference form: single-precision products, double sums,
// error and division, every coefficient kept as a float.
void ReferenceLevinsonDurbin(int p, const std::vector<float>& r, std::vector<float>* a,
                             std::vector<float>* k) {
  a->assign(p + 1, 0.0f);
  k->assign(p, 0.0f);
  (*a)[0] = 1;
  double e = r[0];
  for (int m = 1; m <= p; ++m) {
    double acc = r[m];
    for (int j = 1; j < m; ++j) acc += (*a)[j] * r[m - j];
    (*k)[m - 1] = static_cast<float>(-acc / e);
    const std::vector<float> old = *a;
    for (int j = 1; j < m; ++j) (*a)[j] = old[j] + (*k)[m - 1] * old[m - j];
    (*a)[m] = (*k)[m - 1];
    e = e + (*k)[m - 1] * acc;
  }
}

TEST(CorrectiveFilterTest, LevinsonDurbinTakesItsProductsInSinglePrecision) {
  constexpr int kOrder = 16;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> sample(-1, 1);
  std::vector<float> x(256);
  for (float& v : x) v = sample(random);
  std::vector<float> r(kOrder + 1, 0.0f);
  for (int lag = 0; lag <= kOrder; ++lag) {
    for (size_t i = 0; i + lag < x.size(); ++i) r[lag] += x[i] * x[i + lag];
  }
  std::vector<float> want_a, want_k;
  ReferenceLevinsonDurbin(kOrder, r, &want_a, &want_k);
  std::vector<float> a(kOrder + 1), k(kOrder);
  ASSERT_TRUE(LevinsonDurbin(kOrder, r.data(), a.data(), k.data()));
  EXPECT_EQ(a, want_a);
  EXPECT_EQ(k, want_k);
  // The same recursion in double rounds differently, which is what the test tells apart.
  const std::vector<double> rd(r.begin(), r.end());
  std::vector<double> ad(kOrder + 1), kd(kOrder);
  ASSERT_TRUE(LevinsonDurbin(kOrder, rd.data(), ad.data(), kd.data()));
  bool differs = false;
  for (int j = 0; j < kOrder; ++j) differs = differs || static_cast<float>(kd[j]) != k[j];
  EXPECT_TRUE(differs);

  EngineLogCapture log;
  const std::vector<float> silence(kOrder + 1, 0.0f);
  EXPECT_FALSE(LevinsonDurbin(kOrder, silence.data(), a.data(), k.data()));
  EXPECT_EQ(a[0], 1.0f);
  EXPECT_EQ(k, std::vector<float>(kOrder, 0.0f));
  EXPECT_NE(log.Take().find("LevinsonDurbin: zero energy"), std::string::npos);
}

TEST(CorrectiveFilterTest, RunningSumReadsTheInputAsItWas) {
  std::vector<float> constant(20, 3.0f);
  ASSERT_TRUE(RunningSumFilter(constant, 7, &constant));
  for (float value : constant) EXPECT_FLOAT_EQ(value, 3.0f);
  std::mt19937 random(5);
  std::vector<float> in(50);
  for (float& value : in) value = std::uniform_real_distribution<float>(-1, 1)(random);
  std::vector<float> in_place = in;
  ASSERT_TRUE(RunningSumFilter(in_place, 7, &in_place));
  for (int j = 3; j < 47; ++j) {
    float sum = 0;
    for (int i = j - 3; i <= j + 3; ++i) sum += in[i];
    EXPECT_NEAR(in_place[j], sum / 7, 1e-5) << j;
  }
  EXPECT_EQ(in_place[2], in[2]);
  EngineLogCapture log;
  EXPECT_FALSE(RunningSumFilter(std::vector<float>(7), 7, &in_place));
  EXPECT_NE(log.Take().find("Incorrect filter size 7"), std::string::npos);
}

TEST(CorrectiveFilterTest, RunningSumAddsTheEnteringValueThenSubtractsTheLeavingOne) {
  // 2^24 + 1 rounds back to 2^24 as a float, so the window that has lost the 2^24 sums to 0;
  // the difference 1 - 2^24 taken first would be exact and leave 1.
  std::vector<float> in(8, 0.0f);
  in[0] = 16777216.0f;
  in[7] = 1.0f;
  std::vector<float> out;
  ASSERT_TRUE(RunningSumFilter(in, 7, &out));
  EXPECT_EQ(out[3], 16777216.0f / 7);
  EXPECT_EQ(out[4], 0.0f);
}

// A flat spectrum's autocorrelation is 1 at lag 0 and at every multiple of the transform size: an
// order that reaches lag 1024 meets it there, which makes the lattice unstable and the gain 0.
TEST(CorrectiveFilterTest, LpcOfAnOrderBeyondTheTransformRepeatsTheLags) {
  std::vector<float> predictor, reflections;
  const int order = 1024;
  const float gain =
      LpcFromPowerSpectrum(std::vector<float>(513, 1.0f), order, &predictor, &reflections);
  EXPECT_NEAR(gain, 0.0f, 1e-6);
  ASSERT_EQ(reflections.size(), static_cast<size_t>(order));
  for (int m = 0; m + 1 < order; ++m) ASSERT_NEAR(reflections[m], 0.0f, 1e-6) << m;
  EXPECT_FLOAT_EQ(reflections[order - 1], -1.0f);
  EXPECT_FLOAT_EQ(predictor[order], -1.0f);
  EXPECT_FALSE(IsStableLattice(reflections));
}

TEST(CorrectiveFilterTest, LpcTakesOnlyTheTwoTransformSizes) {
  std::vector<float> predictor, reflections;
  for (const int size : {513, 1025}) {
    EXPECT_FLOAT_EQ(
        LpcFromPowerSpectrum(std::vector<float>(size, 1.0f), 4, &predictor, &reflections), 1.0f)
        << size;
    for (float k : reflections) EXPECT_NEAR(k, 0.0f, 1e-6) << size;
  }
  for (const int size : {257, 2049, 0}) {
    EngineLogCapture log;
    EXPECT_EQ(LpcFromPowerSpectrum(std::vector<float>(size, 1.0f), 4, &predictor, &reflections),
              0.0f);
    EXPECT_NE(log.Take().find("Incorrect spectrum size: " + std::to_string(size)),
              std::string::npos)
        << size;
    EXPECT_EQ(predictor, std::vector<float>(5, 0.0f));
  }
}

TEST(CorrectiveFilterTest, InverseRealFftUndoesAPlainTransform) {
  // A random real signal through a brute-force forward transform, packed as half a spectrum.
  for (const int size : {4, 16, 1024}) {
    std::mt19937 random(size);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<float> signal(size);
    for (float& value : signal) value = uniform(random);
    std::vector<float> bins(size);
    for (int k = 0; k <= size / 2; ++k) {
      double real = 0, imaginary = 0;
      for (int n = 0; n < size; ++n) {
        const double angle = -2 * M_PI * k * n / size;
        real += signal[n] * std::cos(angle);
        imaginary += signal[n] * std::sin(angle);
      }
      if (k == 0) {
        bins[0] = static_cast<float>(real);
      } else if (k == size / 2) {
        bins[1] = static_cast<float>(real);
      } else {
        bins[2 * k] = static_cast<float>(real);
        bins[2 * k + 1] = static_cast<float>(imaginary);
      }
    }
    std::vector<float> out;
    InverseRealFft(bins, size, &out);
    ASSERT_EQ(out.size(), static_cast<size_t>(size));
    for (int n = 0; n < size; ++n) EXPECT_NEAR(out[n], signal[n], 2e-5) << size << " " << n;
    // The first outputs alone are the same values.
    std::vector<float> first;
    InverseRealFft(bins, size, &first, 3);
    EXPECT_EQ(first, std::vector<float>(out.begin(), out.begin() + 3)) << size;
  }
}

TEST(CorrectiveFilterTest, ExponentiateSpectrumMakesLogAmplitudesLinear) {
  std::vector<float> values = {0.0f, 1.0f, -2.0f};
  ExponentiateSpectrum(&values);
  EXPECT_EQ(values, (std::vector<float>{1.0f, std::exp(1.0f), std::exp(-2.0f)}));
}

TEST(CorrectiveFilterTest, LatticeGlidesFromTheFirstSetting) {
  const std::vector<float> in = {1, 0, 0, 0};
  std::vector<float> out(4);
  std::vector<float> state;
  // One sample: the start setting only.
  ASSERT_TRUE(InterpolatedLatticeFilter(in, 0, 0, 2.0f, 5.0f, {0.0f}, {0.9f}, &state, &out));
  EXPECT_FLOAT_EQ(out[0], 2.0f);
  // A one-pole lattice y[t] = g x[t] - k y[t - 1], with its state carried on.
  state.clear();
  ASSERT_TRUE(InterpolatedLatticeFilter(in, 0, 3, 1.0f, 1.0f, {0.5f}, {0.5f}, &state, &out));
  EXPECT_FLOAT_EQ(out[1], -0.5f);
  EXPECT_FLOAT_EQ(out[3], -0.125f);
  // Stretches that run backwards, past the output, or outside the input.
  const struct {
    std::vector<float> in;
    size_t out_size;
    int start, end;
  } refused[] = {
      {in, 4, 2, 1},
      {in, 4, 2, 4},
      {in, 4, -1, 2},
      {{1, 0}, 4, 0, 2},
  };
  for (const auto& row : refused) {
    EngineLogCapture log;
    std::vector<float> target(row.out_size);
    EXPECT_FALSE(InterpolatedLatticeFilter(row.in, row.start, row.end, 1, 1, {0.1f}, {0.1f}, &state,
                                           &target));
    EXPECT_NE(log.Take().find("incorrect start/end sample indices (" + std::to_string(row.start) +
                              ", " + std::to_string(row.end) + ", respectively)"),
              std::string::npos)
        << row.start << " " << row.end;
  }
  EXPECT_FALSE(InterpolatedLatticeFilter(in, 0, 1, 1, 1, {0.1f}, {}, &state, &out));
}

TEST(EnergyLimitTest, KeepsScalesOrDropsTheModification) {
  const std::vector<float> source = {100, -100, 100, -100};
  std::vector<float> much_louder = {200, -200, 200, -200};
  LimitModifiedEnergy(source, &much_louder);
  EXPECT_EQ(much_louder, source);
  std::vector<float> a_bit_louder = {110, -110, 110, -110};
  LimitModifiedEnergy(source, &a_bit_louder);
  EXPECT_NEAR(a_bit_louder[0], 100, 1e-3);
  std::vector<float> quieter = {50, -50, 50, -50};
  LimitModifiedEnergy(source, &quieter);
  EXPECT_EQ(quieter[0], 50);
  std::vector<float> ramped;
  ASSERT_TRUE(ApplyGainRamp(source, 0, 3, 1.0f, 4.0f, &ramped));
  EXPECT_EQ(ramped, (std::vector<float>{100, -200, 300, -400}));
  EXPECT_FALSE(ApplyGainRamp(source, 3, 2, 1, 1, &ramped));
}

// A unit cut from a synthetic vowel, named as a diphone, with a selected join and target cost.
struct TestUnit {
  LinguisticItem item;
  TreeMap selected;
  UnitAudio audio;
};

std::unique_ptr<TestUnit> VowelUnit(float formant2, float join_cost = 1, float target_cost = 1) {
  auto unit = std::make_unique<TestUnit>();
  const test_support::Recording vowel =
      test_support::SyntheticVowel("v", 125, 700, formant2, 30, kRate, 8000);
  unit->item.features().SetString("name", "a-a");
  TreeMap* selected = unit->item.features().GetOrCreateSubMap("selected");
  selected->SetFloat("join_cost", join_cost);
  selected->SetFloat("target_cost", target_cost);
  UnitAudio& audio = unit->audio;
  audio.SetItem(&unit->item, "");
  audio.sample_rate = kRate;
  audio.samples = vowel.samples;
  audio.pitchmarks.assign(vowel.pitchmarks.begin() + 1, vowel.pitchmarks.end());
  audio.voicing.assign(audio.pitchmarks.size(), true);
  audio.first_pitchmark = audio.pitchmarks.front();
  audio.last_pitchmark = audio.pitchmarks.back();
  audio.join_sample = audio.pitchmarks[audio.pitchmarks.size() / 2];
  return unit;
}

// The share of energy above 4 kHz in the last `count` samples.
double HighShare(const std::vector<int16_t>& samples, int count) {
  const int start = static_cast<int>(samples.size()) - count;
  double high = 0;
  double total = 0;
  for (int bin = 1; bin < count / 2; ++bin) {
    double re = 0;
    double im = 0;
    for (int i = 0; i < count; ++i) {
      const double phase = 2 * 3.14159265358979 * bin * i / count;
      re += samples[start + i] * std::cos(phase);
      im -= samples[start + i] * std::sin(phase);
    }
    const double power = re * re + im * im;
    total += power;
    if (bin * kRate / count > 4000) high += power;
  }
  return high / total;
}

bool EveryPhoneIsAVoicedVowel(std::string_view, std::string_view property) {
  return property == "voiced" || property == "vowel";
}

// The last five flags before the join and the first five after it, but never the right unit's
// last flag.
TEST(SpectralSmootherTest, APhonologyAnswersThePhoneProperties) {
  const PhoneProperty has = PhonePropertiesOf(test_support::SmallPhonology());
  const struct {
    const char* phone;
    const char* property;
    bool expected;
  } kCases[] = {{"a", "voiced", true},     {"a", "vowel", true},   {"p", "voiced", false},
                {"n", "voiced", true},     {"p", "stop", true},    {"s", "stop", false},
                {"s", "fricative", true},  {"N", "nasal", true},   {"l", "nasal", false},
                {"t", "affricate", false}, {"a", "lateral", false}};
  for (const auto& c : kCases) {
    EXPECT_EQ(has(c.phone, c.property), c.expected) << c.phone << " " << c.property;
  }
}

TEST(SpectralSmootherTest, AJoinIsVoicedWhenTheFlagsAroundItAre) {
  struct Case {
    std::vector<bool> left;
    std::vector<bool> right;
    bool voiced;
  };
  const Case cases[] = {
      {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, true},
      {{0, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, true},
      {{1, 1, 1, 1, 0}, {1, 1, 1}, false},
      {{1, 1, 1}, {1, 0, 1}, false},
      {{1, 1, 1}, {1, 1, 0}, true},
      {{1, 1, 1}, {0}, true},
      {{}, {}, true},
      {{1}, {1, 1, 1, 1, 1, 0, 1}, true},
      {{1}, {1, 1, 1, 1, 0, 1, 1}, false},
  };
  for (const Case& c : cases) {
    UnitAudio left;
    UnitAudio right;
    left.voicing = c.left;
    right.voicing = c.right;
    EXPECT_EQ(SpectralSmoother::JoinIsVoiced(left, right), c.voiced)
        << c.left.size() << " flags before, " << c.right.size() << " after";
  }
}

TEST(SpectralSmootherTest, ASpectralStepAtAJoinShrinks) {
  auto bright = VowelUnit(5000);
  auto dull = VowelUnit(1200);
  SpectralSmoother smoother(true, EveryPhoneIsAVoicedVowel);
  UnitQueue queue{nullptr, &bright->audio, &dull->audio};
  bool left = false;
  bool right = false;
  smoother.DecideSpectralSmoothing(queue, &left, &right);
  ASSERT_TRUE(right);  // The bright unit is filtered towards the dull one.
  EXPECT_FALSE(left);

  const int tail = 480;
  const double before = HighShare(bright->audio.samples, tail);
  const double target = HighShare(dull->audio.samples, tail);
  ASSERT_TRUE(smoother.ApplySpectralJointSmoothing(false, true, queue, &bright->audio));
  const double after = HighShare(bright->audio.samples, tail);
  EXPECT_LT(std::fabs(after - target), 0.5 * std::fabs(before - target))
      << before << " " << after << " " << target;
}

TEST(SpectralSmootherTest, TheTraceLogsDecisionsAndDumpsTheQueue) {
  auto bright = VowelUnit(5000);
  auto dull = VowelUnit(1200);
  SpectralSmoother smoother(true, EveryPhoneIsAVoicedVowel);
  UnitQueue queue{nullptr, &bright->audio, &dull->audio};
  bool left = false;
  bool right = false;
  EngineLogCapture log;
  NativeLogCapture native_log;
  SpectralSmoother::spectral_smoother_trace = true;
  smoother.DecideSpectralSmoothing(queue, &left, &right);
  smoother.ApplySpectralJointSmoothing(false, true, queue, &bright->audio);
  SpectralSmoother::spectral_smoother_trace = false;
  const std::string lines = log.Take();
  EXPECT_NE(lines.find("JointSmoothingReferenceUnitDecisionFromSpectra: sum_ratio = "),
            std::string::npos);
  EXPECT_NE(lines.find("JointSmoothingReferenceUnitDecisionFromSpectra: reference = 2"),
            std::string::npos);
  EXPECT_NE(lines.find("computing right side"), std::string::npos);
  EXPECT_NE(native_log.Take().find("matunit_0.joint_smoothing.audio_queue_0_of_3"),
            std::string::npos);

  // Off, nothing is logged.
  auto again = VowelUnit(5000);
  UnitQueue quiet{nullptr, &again->audio, &dull->audio};
  smoother.DecideSpectralSmoothing(quiet, &left, &right);
  EXPECT_EQ(log.Take().find("sum_ratio"), std::string::npos);
}

TEST(SpectralSmootherTest, DecidesNotToSmooth) {
  SpectralSmoother smoother(true, EveryPhoneIsAVoicedVowel);
  auto left = VowelUnit(5000);
  auto consecutive = VowelUnit(1200, 0);
  EXPECT_EQ(smoother.ChooseUnitToFilter(&left->audio, &consecutive->audio),
            SpectralSmoother::kNoSmoothing);
  auto unselected = VowelUnit(1200);
  unselected->audio.spec_features = nullptr;
  EngineLogCapture log;
  EXPECT_EQ(smoother.ChooseUnitToFilter(&left->audio, &unselected->audio),
            SpectralSmoother::kNoSmoothing);
  EXPECT_NE(log.Take().find("join cost expected but not found"), std::string::npos);

  // A stop is smoothed only between vowels.
  const auto stop_between = [](std::string_view phone, std::string_view property) {
    if (phone == "t") return property == "voiced" || property == "stop";
    return property == "voiced" || property == "vowel";
  };
  SpectralSmoother stops(true, stop_between);
  auto a_t = VowelUnit(5000);
  a_t->item.features().SetString("name", "a-t");
  auto t_a = VowelUnit(1200);
  t_a->item.features().SetString("name", "t-a");
  EXPECT_NE(stops.ChooseUnitToFilter(&a_t->audio, &t_a->audio), SpectralSmoother::kNoSmoothing);
  auto t_t = VowelUnit(1200);
  t_t->item.features().SetString("name", "t-t");
  EXPECT_EQ(stops.ChooseUnitToFilter(&a_t->audio, &t_t->audio), SpectralSmoother::kNoSmoothing);

  SpectralSmoother off(false, EveryPhoneIsAVoicedVowel);
  bool smooth_left = true;
  bool smooth_right = true;
  off.DecideSpectralSmoothing({left.get() ? &left->audio : nullptr, &left->audio, nullptr},
                              &smooth_left, &smooth_right);
  EXPECT_FALSE(smooth_left);
  EXPECT_FALSE(smooth_right);
}

TEST(SpectralSmootherTest, EqualTargetCostsFilterTheLeftUnit) {
  SpectralSmoother smoother(true, EveryPhoneIsAVoicedVowel);
  auto left = VowelUnit(5000, 1, 2);
  auto right = VowelUnit(1200, 1, 2);
  EXPECT_EQ(smoother.ReferenceFromTargetCost(left->audio, right->audio),
            SpectralSmoother::kRightReference);
  auto cheaper = VowelUnit(5000, 1, 1);
  EXPECT_EQ(smoother.ReferenceFromTargetCost(cheaper->audio, right->audio),
            SpectralSmoother::kLeftReference);
}

TEST(SpectralSmootherTest, FailedJoinsLeaveTheUnitAlone) {
  SpectralSmoother smoother(true, EveryPhoneIsAVoicedVowel);
  auto cur = VowelUnit(5000);
  auto previous = VowelUnit(1200);
  const std::vector<int16_t> original = cur->audio.samples;
  // Right join asked for with no next unit: nothing, not even the left join.
  EXPECT_FALSE(smoother.ApplySpectralJointSmoothing(
      true, true, {&previous->audio, &cur->audio, nullptr}, &cur->audio));
  EXPECT_EQ(cur->audio.samples, original);
  // A unit of 20 ms is never modified.
  auto short_unit = VowelUnit(5000);
  short_unit->audio.samples.resize(320);
  EXPECT_FALSE(smoother.ApplySpectralJointSmoothing(
      true, false, {&previous->audio, &short_unit->audio, nullptr}, &short_unit->audio));
}

}  // namespace
}  // namespace speech::fenra
