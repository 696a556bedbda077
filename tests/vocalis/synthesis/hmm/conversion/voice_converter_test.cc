#include "vocalis/synthesis/hmm/conversion/voice_converter.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/engine_log/native_log_capture.h"
#include "vocalis/synthesis/hmm/streams/model_type.h"

namespace speech::fenra::hmm {

bool operator==(const MeanVariance& a, const MeanVariance& b) {
  return a.mean == b.mean && a.variance == b.variance;
}
void PrintTo(const MeanVariance& pair, std::ostream* out) {
  *out << "(" << pair.mean << ", " << pair.variance << ")";
}

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr float kAlpha = 0.42f;

SynthesisControlParams Params() {
  SynthesisControlParams params;
  params.alpha = kAlpha;
  params.sample_rate = 16000;
  return params;
}

// Scales by `factor` with bias 0 in any dimension up to three.
LinearTransformProto Scale(float factor, int dimension) {
  LinearTransformProto transform;
  for (int i = 0; i < dimension; ++i) {
    transform.add_blocks()->add_vals(factor);
    transform.add_bias(0);
  }
  return transform;
}

// Classes: 0 untransformed, 1 the last of three transforms (×3 in two dimensions), 2 a transform
// that does not exist, 3 ×3 in one dimension.
SpeechMorphingTransform Adaptation() {
  SpeechMorphingTransform transform;
  HmmTransform* hmm = transform.mutable_hmm_xforms();
  *hmm->add_transforms() = Scale(2, 2);
  *hmm->add_transforms() = Scale(3, 1);
  *hmm->add_transforms() = Scale(3, 2);
  for (const uint32_t t : {0, 3, 4, 2}) hmm->add_classes_to_xforms(t);
  return transform;
}

MarisaKeyValueTrie Mapping() {
  MarisaKeyValueTrie trie;
  trie.Add("mcp_s2_untied_1", 0);
  trie.Add("mcp_s2_untied_2", 1);
  trie.Add("mcp_s3_untied_1", 2);
  trie.Add("me_s2_untied_1", 1);
  trie.Add("lf0_s2_untied_1-3", 3);
  trie.Add("lf0_s2_untied_1-4", 0);
  trie.Add("lf0_s2_untied_2-3", 3);
  EXPECT_TRUE(trie.Build(MarisaDictionary::MAXIMUM));
  return trie;
}

TEST(RegressionClassMappingTest, KeysNameStreamStateDensityAndF0Stream) {
  EXPECT_EQ(RegressionClassMapping::Key(kModelSpectrum, 0, -1, 0), "mcp_s2_untied_1");
  EXPECT_EQ(RegressionClassMapping::Key(kModelLogF0, 2, 3, 6), "lf0_s4_untied_7-3");
  EXPECT_EQ(RegressionClassMapping::Key(kModelExcitation, 4, -1, 11), "me_s6_untied_12");
}

TEST(VoiceConverterTest, WithoutTransformChangesNothing) {
  const SynthesisControlParams params = Params();
  VoiceConverter converter(&params, nullptr, nullptr);
  ASSERT_TRUE(converter.Initialize());
  Pdf pdf = {{1, 2}, {3, 4}};
  const Pdf original = pdf;
  EXPECT_TRUE(converter.ConvertSpectrum(0, 0, &pdf));
  EXPECT_TRUE(converter.ConvertMixedExcitation(0, 0, &pdf));
  EXPECT_TRUE(converter.ConvertF0(0, 0, &pdf));
  EXPECT_EQ(pdf, original);
}

TEST(VoiceConverterTest, AdaptsEachDensityByItsRegressionClass) {
  const SynthesisControlParams params = Params();
  const SpeechMorphingTransform transform = Adaptation();
  const MarisaKeyValueTrie mapping = Mapping();
  VoiceConverter converter(&params, &transform, &mapping);
  ASSERT_TRUE(converter.Initialize());

  Pdf untouched = {{1, 2}, {3, 4}};
  ASSERT_TRUE(converter.ConvertSpectrum(0, 0, &untouched));  // Class 0: transform 0.
  EXPECT_THAT(untouched, ElementsAre(MeanVariance{1, 2}, MeanVariance{3, 4}));

  Pdf scaled = {{1, 2}, {3, 4}};
  ASSERT_TRUE(converter.ConvertSpectrum(1, 0, &scaled));  // Class 1: the last transform.
  EXPECT_THAT(scaled, ElementsAre(MeanVariance{3, 18}, MeanVariance{9, 36}));

  Pdf aperiodicity = {{1, 1}, {1, 1}};
  ASSERT_TRUE(converter.ConvertMixedExcitation(0, 0, &aperiodicity));
  EXPECT_THAT(aperiodicity, ElementsAre(MeanVariance{3, 9}, MeanVariance{3, 9}));

  // Each F0 dimension by its own stream's class.
  Pdf f0 = {{5, 1}, {6, 1}};
  ASSERT_TRUE(converter.ConvertF0(0, 0, &f0));
  EXPECT_THAT(f0, ElementsAre(MeanVariance{15, 9}, MeanVariance{6, 1}));
}

TEST(VoiceConverterTest, ReportsMissingKeysAndInvalidTransforms) {
  const SynthesisControlParams params = Params();
  const SpeechMorphingTransform transform = Adaptation();
  const MarisaKeyValueTrie mapping = Mapping();
  VoiceConverter converter(&params, &transform, &mapping);
  ASSERT_TRUE(converter.Initialize());
  EngineLogCapture log;

  Pdf pdf = {{1, 1}, {1, 1}};
  EXPECT_FALSE(converter.ConvertSpectrum(0, 1, &pdf));  // Class 2 names transform 4 of 3.
  EXPECT_THAT(log.Take(), AllOf(HasSubstr("Invalid transform ID: 4 (total number of transforms "
                                          "is 3)!"),
                                HasSubstr("Failed to find spectral transform (state: 1, pdf ID: "
                                          "0)!")));

  EXPECT_FALSE(converter.ConvertMixedExcitation(4, 0, &pdf));
  EXPECT_THAT(log.Take(), AllOf(HasSubstr("No transforms for \"me_s2_untied_5\"!"),
                                HasSubstr("Failed to find mixed excitation transform (state: 0, "
                                          "pdf ID: 4)!")));

  // The first dimension converts before the second one fails.
  Pdf f0 = {{5, 1}, {6, 1}};
  EXPECT_FALSE(converter.ConvertF0(1, 0, &f0));
  EXPECT_THAT(log.Take(), AllOf(HasSubstr("No transforms for \"lf0_s2_untied_2-4\"!"),
                                HasSubstr("Failed to find F0 transform (state: 0, stream: 4, pdf "
                                          "ID: 1)!")));
  EXPECT_THAT(f0, ElementsAre(MeanVariance{15, 9}, MeanVariance{6, 1}));

  // A class beyond the table, and a transform that does not fit the density.
  SpeechMorphingTransform short_table = transform;
  short_table.mutable_hmm_xforms()->mutable_classes_to_xforms()->Truncate(1);
  VoiceConverter short_converter(&params, &short_table, &mapping);
  EXPECT_FALSE(short_converter.ConvertSpectrum(1, 0, &pdf));
  EXPECT_THAT(log.Take(), HasSubstr("Invalid regression class ID: 1 (total number of regression "
                                    "classes is 1)!"));
  Pdf three = {{1, 1}, {1, 1}, {1, 1}};
  EXPECT_FALSE(converter.ConvertSpectrum(1, 0, &three));
  EXPECT_THAT(log.Take(), AllOf(HasSubstr("Failed to transform variances!"),
                                HasSubstr("Failed to apply adaptation transform!")));
}

FrequencyWarpAndWeightTransform Warp(double linear_factor, int dim, double class_mean) {
  FrequencyWarpAndWeightTransform transform;
  transform.set_linear_factor(linear_factor);
  for (const double f : {0.5, 1.5}) transform.add_source_frequency(f);
  for (const double f : {0.6, 1.4}) transform.add_target_frequency(f);
  for (int i = 0; i < dim; ++i) transform.add_frequency_weighting(i == 0 ? 0.1 : 0);
  for (int i = 0; i < dim; ++i) transform.add_source_mcep_class_mean(i == 0 ? class_mean : 0);
  return transform;
}

// A smooth mel-cepstrum with zero deltas, the variances constant.
Pdf Spectrum(int dim) {
  Pdf pdf(3 * dim, MeanVariance{0, 0.01f});
  for (int j = 0; j < dim; ++j) pdf[j].mean = j == 0 ? 5.0f : 0.5f / j;
  return pdf;
}

// What the frequency-warping converter makes of the density with `warp`.
Pdf Expected(const FrequencyWarpAndWeightTransform& warp, const Pdf& pdf, bool aperiodicities) {
  OdfwwVoiceConverter odfww;
  EXPECT_TRUE(odfww.Initialise(kAlpha, kNumberSubStreams, 16000));
  Eigen::MatrixXd mean, variance, transformed_mean, transformed_variance;
  CopyPdfToMatrices(pdf, &mean, &variance);
  EXPECT_TRUE(aperiodicities ? odfww.ConvertAperiodicities(warp, mean, variance, &transformed_mean,
                                                           &transformed_variance)
                             : odfww.ConvertMcep(warp, mean, variance, &transformed_mean,
                                                 &transformed_variance));
  Pdf result;
  EXPECT_TRUE(CopyMatricesToPdf(transformed_mean, transformed_variance, &result));
  return result;
}

TEST(VoiceConverterTest, WarpsWithTheGlobalOrTheNearestLocalTransform) {
  constexpr int kDim = 25;
  const SynthesisControlParams params = Params();
  const Pdf spectrum = Spectrum(kDim);
  const FrequencyWarpAndWeightTransform global = Warp(1.1, kDim, 0);
  const FrequencyWarpAndWeightTransform near = Warp(0.9, kDim, 5.5);
  const FrequencyWarpAndWeightTransform far = Warp(1.2, kDim, 50);

  SpeechMorphingTransform transform;
  auto* warp = transform.mutable_frequency_warp_weight();
  *warp->mutable_global() = global;
  for (const double v : {5.0, 5.1}) warp->mutable_prosody()->add_source_f0_mean(v);
  for (const double v : {5.3, 5.0}) warp->mutable_prosody()->add_target_f0_mean(v);
  for (int i = 0; i < 2; ++i) {
    warp->mutable_prosody()->add_source_f0_std(0.2);
    warp->mutable_prosody()->add_target_f0_std(0.3);
  }
  {
    VoiceConverter converter(&params, &transform, nullptr);
    ASSERT_TRUE(converter.Initialize());
    Pdf pdf = spectrum;
    ASSERT_TRUE(converter.ConvertSpectrum(0, 0, &pdf));
    EXPECT_EQ(pdf, Expected(global, spectrum, false));
    EXPECT_NE(pdf, spectrum);

    const Pdf bands(3 * 5, MeanVariance{-3, 0.5f});
    Pdf aperiodicity = bands;
    ASSERT_TRUE(converter.ConvertMixedExcitation(0, 0, &aperiodicity));
    EXPECT_EQ(aperiodicity, Expected(global, bands, true));

    Pdf f0 = {{5, 0.1f}, {5, 0.2f}};
    ASSERT_TRUE(converter.ConvertF0(0, 0, &f0));
    EXPECT_THAT(f0, ElementsAre(MeanVariance{5.3f, 0.1f}, MeanVariance{float(5 - 0.1), 0.2f}));
  }

  // One local entry serves whatever its distance; of several the nearest.
  *warp->add_local() = far;
  {
    VoiceConverter converter(&params, &transform, nullptr);
    ASSERT_TRUE(converter.Initialize());
    Pdf pdf = spectrum;
    ASSERT_TRUE(converter.ConvertSpectrum(0, 0, &pdf));
    EXPECT_EQ(pdf, Expected(far, spectrum, false));
  }
  *warp->add_local() = near;
  *warp->add_local() = far;
  {
    VoiceConverter converter(&params, &transform, nullptr);
    ASSERT_TRUE(converter.Initialize());
    Pdf pdf = spectrum;
    ASSERT_TRUE(converter.ConvertSpectrum(0, 0, &pdf));
    EXPECT_EQ(pdf, Expected(near, spectrum, false));
  }
}

TEST(VoiceConverterTest, WarpingFailuresAreLogged) {
  const SynthesisControlParams params = Params();
  SpeechMorphingTransform transform;
  transform.mutable_frequency_warp_weight()->mutable_prosody()->add_source_f0_mean(5);
  VoiceConverter converter(&params, &transform, nullptr);
  ASSERT_TRUE(converter.Initialize());
  NativeLogCapture log;
  Pdf odd(4, MeanVariance{1, 1});  // Not three sub-streams.
  EXPECT_FALSE(converter.ConvertSpectrum(0, 0, &odd));
  EXPECT_THAT(log.Take(), HasSubstr("Error: !(odfww_voice_converter_.ConvertMcep(global, mean, "
                                    "variance, &transformed_mean, &transformed_variance))"));
  Pdf f0 = {{5, 1}};
  EXPECT_FALSE(converter.ConvertF0(0, 0, &f0));  // No target means.
  EXPECT_THAT(log.Take(), HasSubstr("Error: !(odfww_voice_converter_.ConvertF0( "
                                    "transforms_->frequency_warp_weight().prosody(), &mean))"));

  int index;
  EXPECT_FALSE(GetNearestOdfwwClass({}, Eigen::MatrixXd::Zero(3, 1), &index));
  EXPECT_EQ(index, -1);
  EXPECT_THAT(log.Take(), HasSubstr("Error: !(*index >= 0)"));
  Pdf pdf;
  EXPECT_FALSE(CopyMatricesToPdf(Eigen::MatrixXd::Zero(3, 1), Eigen::MatrixXd::Zero(2, 1), &pdf));
  EXPECT_THAT(log.Take(), HasSubstr("Error: !(mean.rows() == variance.rows())"));
}

}  // namespace
}  // namespace speech::fenra::hmm
