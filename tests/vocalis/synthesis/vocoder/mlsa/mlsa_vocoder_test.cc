#include "vocalis/synthesis/vocoder/mlsa/mlsa_vocoder.h"

#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/support/engine_log/engine_log_capture.h"

namespace speech::fenra {
namespace {

using testing::HasSubstr;

constexpr int kRate = 16000;
constexpr int kFramePeriod = 80;

std::vector<float> Impulses(float height) {
  std::vector<float> excitation(kFramePeriod, 0);
  excitation[0] = height;
  excitation[40] = -height / 2;
  return excitation;
}

TEST(MlsaVocoder, OneStageWithoutWarpingIsPlainLinearPrediction) {
  // A gain of 2 and four LSPs, whose predictor the conversion (tested on its own) gives.
  const std::vector<float> lsp = {2, 0.5f, 0.9f, 1.8f, 2.4f};
  std::vector<float> a(5);
  LspToLpc converter;
  converter.set_fixed_point(false);
  converter.Convert(lsp.data() + 1, a.data(), 4);
  MlsaSettings settings;
  settings.alpha = 0;
  settings.gamma = -1;
  settings.postfilter_coef = 1;
  settings.fast_lsp2lpc = false;
  MlsaVocoder vocoder;
  ASSERT_TRUE(vocoder.Initialize(settings, 4, kRate, kFramePeriod, 1, false));
  ASSERT_TRUE(vocoder.PrepareFirstFrame(settings, lsp.data(), 4));
  std::vector<int16_t> samples(2 * kFramePeriod);
  int counter = 0;
  const std::vector<float> excitation = Impulses(1000);
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(vocoder.Synthesize(settings, lsp.data(), 4, samples.data(), &counter,
                                   excitation.data(), true));
  }
  EXPECT_EQ(counter, 2 * kFramePeriod);
  std::vector<double> y(2 * kFramePeriod, 0);
  for (int n = 0; n < 2 * kFramePeriod; ++n) {
    y[n] = lsp[0] * excitation[n % kFramePeriod];
    for (int i = 1; i <= 4 && i <= n; ++i) y[n] -= a[i] * y[n - i];
    EXPECT_NEAR(samples[n], std::trunc(y[n]), 1.01) << n;
  }
}

TEST(MlsaVocoder, ScalesTheExcitationByTheGainOnlyWhenAsked) {
  MlsaSettings settings;
  settings.postfilter_coef = 0;
  // McToB leaves b[0] = c[0] - alpha * b[1], which this c[0] makes ln(50).
  const float b1 = 0.3f;
  const std::vector<float> mcep = {std::log(50.0f) + settings.alpha * b1, b1, -0.1f};
  const std::vector<float> excitation = Impulses(1);
  const std::vector<float> louder = Impulses(50);
  MlsaVocoder gained;
  MlsaVocoder plain;
  std::vector<int16_t> with_gain(kFramePeriod);
  std::vector<int16_t> without_gain(kFramePeriod);
  for (MlsaVocoder* vocoder : {&gained, &plain}) {
    ASSERT_TRUE(vocoder->Initialize(settings, 2, kRate, kFramePeriod, 0, true));
    ASSERT_TRUE(vocoder->PrepareFirstFrame(settings, mcep.data(), 2));
  }
  ASSERT_TRUE(
      gained.Synthesize(settings, mcep.data(), 2, {with_gain.data(), excitation.data(), true}));
  ASSERT_TRUE(
      plain.Synthesize(settings, mcep.data(), 2, {without_gain.data(), louder.data(), false}));
  EXPECT_NE(with_gain[0], 0);
  for (int n = 0; n < kFramePeriod; ++n) EXPECT_NEAR(with_gain[n], without_gain[n], 1) << n;
}

TEST(MlsaVocoder, ScalesBySampleGainThenExpOfTheGainTerm) {
  // Without warping, postfilter or coefficients beyond the gain, the MLSA filter passes its input
  // unchanged, so each sample is trunc((x * output_gain) * exp(c[0])). These samples fall on
  // either side of an integer when the two factors are multiplied together first.
  MlsaSettings settings;
  settings.alpha = 0;
  settings.postfilter_coef = 0;
  settings.output_gain = 0.931293845f;
  const std::vector<float> mcep = {0.461f, 0, 0};
  std::vector<float> excitation(kFramePeriod, 0);
  const int sevenths[] = {9362, 9727, 18724, 19089, 19454, 19819};
  for (int i = 0; i < 6; ++i) excitation[10 * i] = sevenths[i] / 7.0f;
  MlsaVocoder vocoder;
  ASSERT_TRUE(vocoder.Initialize(settings, 2, kRate, kFramePeriod, 0, true));
  ASSERT_TRUE(vocoder.PrepareFirstFrame(settings, mcep.data(), 2));
  std::vector<int16_t> samples(kFramePeriod);
  ASSERT_TRUE(
      vocoder.Synthesize(settings, mcep.data(), 2, {samples.data(), excitation.data(), true}));
  for (int n = 0; n < kFramePeriod; ++n) {
    const float x = excitation[n];
    const float expected = x != 0 ? x * settings.output_gain * std::exp(mcep[0]) : 0;
    EXPECT_EQ(samples[n], static_cast<int16_t>(expected)) << n;
  }
}

TEST(MlsaVocoder, FlatCepstrumThroughTheLatticePassesTheExcitation) {
  MlsaSettings settings;
  settings.mcep_wlf = true;
  settings.wlf_filter_order = 10;
  settings.wlf_conversion_fft_order = 128;
  const std::vector<float> flat(13, 0);
  MlsaVocoder vocoder;
  ASSERT_TRUE(vocoder.Initialize(settings, 12, kRate, kFramePeriod, 0, true));
  EXPECT_TRUE(vocoder.uses_warped_lattice());
  ASSERT_TRUE(vocoder.PrepareFirstFrame(settings, flat.data(), 12));
  const std::vector<float> excitation = Impulses(999);
  std::vector<int16_t> samples(kFramePeriod);
  ASSERT_TRUE(
      vocoder.Synthesize(settings, flat.data(), 12, {samples.data(), excitation.data(), true}));
  for (int n = 0; n < kFramePeriod; ++n) EXPECT_NEAR(samples[n], excitation[n], 1) << n;
}

TEST(MlsaVocoder, ReportsWhatItCannotSetUp) {
  EngineLogCapture log;
  MlsaSettings settings;
  MlsaVocoder vocoder;
  EXPECT_FALSE(vocoder.Initialize(settings, 24, kRate, kFramePeriod, 0, false));
  EXPECT_THAT(log.Take(), HasSubstr("needs a generalized filter"));

  settings.dynamic_range_compression_type = "loud";
  EXPECT_FALSE(vocoder.Initialize(settings, 24, kRate, kFramePeriod, 0, true));
  EXPECT_THAT(log.Take(), HasSubstr("error during compressor initialization: algorithm = `loud`, "
                                    "gain = 1.000000, sampling rate = 16000"));

  settings.dynamic_range_compression_type = "adaptive";
  ASSERT_TRUE(vocoder.Initialize(settings, 107, kRate, kFramePeriod, 2, false));
  EXPECT_FALSE(vocoder.lsp_converter().fixed_point());
  EXPECT_THAT(log.Take(), HasSubstr("Fixed point LSP conversion cannot be used for static order "
                                    "of 36. Switching to floating point."));
  ASSERT_TRUE(vocoder.Initialize(settings, 104, kRate, kFramePeriod, 2, false));
  EXPECT_TRUE(vocoder.lsp_converter().fixed_point());

  CepstralTransform transform;
  EXPECT_FALSE(transform.Initialize({true, false, 0.1f}, {}, 40));
  EXPECT_THAT(log.Take(), HasSubstr("tables reach order 39, not 40"));
  EXPECT_FALSE(transform.Initialize({false, true, 0.1f}, {}, 40));
  EXPECT_TRUE(transform.Initialize({true, true, 0.1f}, {}, 39));
  EXPECT_TRUE(transform.Initialize({false, false, 0.1f}, {}, 40));
}

TEST(CepstralTransform, ScalesCoefficientsBySmoothedControl) {
  CepstralTransform transform;
  ASSERT_TRUE(transform.Initialize({false, false, 0.5f}, {{0}, {2}, {4}}, 2));
  std::vector<float> v = {7, 1, 1};
  transform.Apply(v.data(), 2);  // Control 2 of the next frame, weighted 0.15.
  EXPECT_FLOAT_EQ(v[0], 7);
  EXPECT_FLOAT_EQ(v[1], std::exp(0.3f * 0.5f));
  EXPECT_FLOAT_EQ(v[2], std::exp(0.3f * 0.5f * 2));
  transform.set_frame_index(2);
  v = {7, 1, 1};
  transform.Apply(v.data(), 2);  // Past the track.
  EXPECT_EQ(v, (std::vector<float>{7, 1, 1}));
}

TEST(CepstralTransform, TablesStartWithTheirFixedValues) {
  EXPECT_FLOAT_EQ(CepstralTransform::Offset(0), -1.1891177f);
  EXPECT_FLOAT_EQ(CepstralTransform::Offset(3), -0.2716258f);
  EXPECT_FLOAT_EQ(CepstralTransform::Offset(39), -0.00037853065f);
  for (int i = 4; i <= 39; ++i) {
    EXPECT_LT(CepstralTransform::Offset(i - 1), CepstralTransform::Offset(i)) << i;
  }
  EXPECT_FLOAT_EQ(CepstralTransform::HighPass(0, 0), 0.92409003f);
  EXPECT_FLOAT_EQ(CepstralTransform::HighPass(0, 1), -0.07449f);
  EXPECT_FLOAT_EQ(CepstralTransform::HighPass(7, 8), CepstralTransform::HighPass(0, 1));
  EXPECT_FLOAT_EQ(CepstralTransform::HighPass(8, 7), CepstralTransform::HighPass(0, 1));
}

TEST(CepstralTransform, ScalesAroundTheOffsetOrThroughTheMatrix) {
  const float x = 0.15f * 2;  // Control 2 of the next frame, weighted 0.15.
  const float k = 0.5f;
  const float w1 = std::exp(x * k * 1);
  const float w2 = std::exp(x * k * 2);
  const std::vector<float> start = {7, 1, -2};

  CepstralTransform offset;
  ASSERT_TRUE(offset.Initialize({false, true, k}, {{0}, {2}}, 2));
  std::vector<float> v = start;
  offset.Apply(v.data(), 2);
  const float o1 = CepstralTransform::Offset(1);
  const float o2 = CepstralTransform::Offset(2);
  EXPECT_FLOAT_EQ(v[0], 7);
  EXPECT_FLOAT_EQ(v[1], (start[1] + o1) * w1 - o1);
  EXPECT_FLOAT_EQ(v[2], (start[2] + o2) * w2 - o2);

  // The matrix takes the change of every coefficient, each from the value before the change.
  CepstralTransform matrix;
  ASSERT_TRUE(matrix.Initialize({true, false, k}, {{0}, {2}}, 2));
  v = start;
  matrix.Apply(v.data(), 2);
  const auto m = &CepstralTransform::HighPass;
  EXPECT_FLOAT_EQ(v[1], start[1] + m(1, 1) * (w1 - 1) * start[1] + m(1, 2) * (w2 - 1) * start[2]);
  EXPECT_FLOAT_EQ(v[2], start[2] + m(2, 1) * (w1 - 1) * start[1] + m(2, 2) * (w2 - 1) * start[2]);
}

TEST(CepstralTransform, IsAppliedByTheVocoderWhenInstalled) {
  MlsaVocoder vocoder;
  std::vector<float> v = {7, 1, 1};
  vocoder.ApplySpectralTransform(2, v.data());  // None installed.
  EXPECT_EQ(v, (std::vector<float>{7, 1, 1}));
  auto transform = std::make_unique<CepstralTransform>();
  ASSERT_TRUE(transform->Initialize({false, false, 0.5f}, {{0}, {2}}, 2));
  vocoder.set_cepstral_transform(std::move(transform));
  vocoder.ApplySpectralTransform(2, v.data());
  EXPECT_FLOAT_EQ(v[1], std::exp(0.3f * 0.5f));
  EXPECT_FLOAT_EQ(v[2], std::exp(0.3f * 0.5f * 2));
}

}  // namespace
}  // namespace speech::fenra
