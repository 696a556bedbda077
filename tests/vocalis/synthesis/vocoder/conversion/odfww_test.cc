#include <gmock/gmock.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/support/engine_log/native_log_capture.h"
#include "vocalis/synthesis/dsp/allpass_warping.h"
#include "vocalis/synthesis/vocoder/conversion/odfww_common.h"
#include "vocalis/synthesis/vocoder/conversion/odfww_voice_converter.h"

namespace speech::fenra {
namespace {

using testing::HasSubstr;

constexpr float kAlpha = 0.42f;

FrequencyWarpAndWeightTransform Transform(double linear_factor, int bias_size) {
  FrequencyWarpAndWeightTransform transform;
  transform.set_linear_factor(linear_factor);
  for (const double f : {0.5, 1.5}) transform.add_source_frequency(f);
  for (const double f : {0.6, 1.4}) transform.add_target_frequency(f);
  for (int i = 0; i < bias_size; ++i) transform.add_frequency_weighting(i == 0 ? 0.1 : 0);
  return transform;
}

// A smooth mel-cepstral mean per column, with its dynamic blocks.
Eigen::MatrixXd Means(int mcep_dim, int substreams, int columns) {
  Eigen::MatrixXd means = Eigen::MatrixXd::Zero(mcep_dim * substreams, columns);
  for (int c = 0; c < columns; ++c) {
    for (int j = 0; j < mcep_dim; ++j) means(j, c) = (j == 0 ? 5.0 : 0.5 / j) * (c + 1);
  }
  return means;
}

TEST(OdfwwCommon, ReadsFrequenciesWithOrWithoutEndPoints) {
  const FrequencyWarpAndWeightTransform transform = Transform(1, 2);
  std::vector<float> source;
  std::vector<float> target;
  std::vector<float> bias;
  ASSERT_TRUE(GetSourceTargetFrequenciesFromProto(transform, 0.0f, true, &source, &target, &bias));
  EXPECT_THAT(source, testing::Pointwise(testing::FloatEq(), {0.0f, 0.5f, 1.5f, 3.1415927f}));
  EXPECT_THAT(bias, testing::ElementsAre(0.1f, 0));
  std::vector<double> hz_source;
  std::vector<double> hz_target;
  ASSERT_TRUE(GetSourceTargetFrequenciesFromProto<std::vector<double>>(
      transform, 16000, false, &hz_source, &hz_target, nullptr));
  EXPECT_THAT(hz_target, testing::Pointwise(testing::DoubleNear(0.01),
                                            {0.6 * 8000 / M_PI, 1.4 * 8000 / M_PI}));

  NativeLogCapture log;
  FrequencyWarpAndWeightTransform uneven = transform;
  uneven.add_source_frequency(2);
  EXPECT_FALSE(GetSourceTargetFrequenciesFromProto(uneven, 0.0f, false, &source, &target, &bias));
}

TEST(OdfwwCommon, TransformsMeansAndVariancesBlockByBlock) {
  Eigen::MatrixXf t(2, 2);
  t << 1, 2, 3, 4;
  Eigen::MatrixXd data(4, 1);
  data << 1, 1, 2, 3;
  Eigen::MatrixXd out;
  ASSERT_TRUE(ApplyTransformAndBiasToMeans(t, {10, 20}, data, 2, &out));
  EXPECT_EQ(out, (Eigen::MatrixXd(4, 1) << 13, 27, 8, 18).finished());
  ASSERT_TRUE(ApplyTransformToVars(t, data, 2, &out));
  EXPECT_EQ(out, (Eigen::MatrixXd(4, 1) << 5, 25, 14, 66).finished());
  NativeLogCapture log;
  EXPECT_FALSE(ApplyTransformToMeans(t, data, 3, &out));
}

TEST(McepPowerNormalization, RatioIsThePowerOfTheGainDifference) {
  for (const int dim : {40, 25}) {
    McepPowerNormalization normalization;
    normalization.Initialize(dim, kAlpha);
    Eigen::VectorXd a = Eigen::VectorXd::Zero(dim);
    for (int j = 1; j < dim; ++j) a[j] = 0.3 / j;
    Eigen::VectorXd b = a;
    b[0] -= 0.2;
    float ratio = 0;
    ASSERT_TRUE(normalization.ComputePowerRatio(a, b, &ratio));
    EXPECT_NEAR(ratio, std::exp(0.4), 1e-3) << dim;

    // Against the power spectra summed directly.
    b[3] += 0.4;
    double pa = 0;
    double pb = 0;
    for (int i = 0; i < 128; ++i) {
      const double w = AllpassWarpFrequency((i + 0.5) * M_PI / 128, kAlpha);
      double xa = 0;
      double xb = 0;
      for (int j = 0; j < dim; ++j) {
        xa += a[j] * std::cos(j * w);
        xb += b[j] * std::cos(j * w);
      }
      pa += std::exp(2 * xa);
      pb += std::exp(2 * xb);
    }
    ASSERT_TRUE(normalization.ComputePowerRatio(a, b, &ratio));
    EXPECT_NEAR(ratio, pa / pb, 1e-3 * pa / pb) << dim;
  }
}

// A coefficient that is 0 adds nothing to any sum, so a table one row longer must give the same
// ratio to the last bit: the general path sums in the order that the one for 40 rows does.
TEST(McepPowerNormalization, GeneralPathMatchesTheFortyCoefficientOne) {
  McepPowerNormalization forty;
  forty.Initialize(40, kAlpha);
  McepPowerNormalization longer;
  longer.Initialize(41, kAlpha);
  std::mt19937 random(5);
  std::uniform_real_distribution<double> coefficient(-0.5, 0.5);
  for (int trial = 0; trial < 20; ++trial) {
    Eigen::VectorXd a = Eigen::VectorXd::Zero(41);
    Eigen::VectorXd b = Eigen::VectorXd::Zero(41);
    for (int j = 0; j < 40; ++j) {
      a[j] = coefficient(random) / (j + 1);
      b[j] = coefficient(random) / (j + 1);
    }
    float expected = 0;
    float ratio = 0;
    ASSERT_TRUE(forty.ComputePowerRatio(a.head(40), b.head(40), &expected));
    ASSERT_TRUE(longer.ComputePowerRatio(a, b, &ratio));
    EXPECT_EQ(ratio, expected) << trial;
  }
}

TEST(OdfwwVoiceConverter, ConvertsMcepAndKeepsThePower) {
  for (const int dim : {40, 25}) {
    OdfwwVoiceConverter converter;
    ASSERT_TRUE(converter.Initialise(kAlpha, 3, 16000));
    const Eigen::MatrixXd means = Means(dim, 3, 2);
    const Eigen::MatrixXd variances = Eigen::MatrixXd::Constant(3 * dim, 2, 0.01);
    Eigen::MatrixXd tmeans;
    Eigen::MatrixXd tvars;
    ASSERT_TRUE(converter.ConvertMcep(Transform(1.1, dim), means, variances, &tmeans, &tvars));
    ASSERT_EQ(tmeans.rows(), 3 * dim);
    ASSERT_EQ(tvars.cols(), 2);
    McepPowerNormalization normalization;
    normalization.Initialize(dim, kAlpha);
    for (int c = 0; c < 2; ++c) {
      float ratio = 0;
      ASSERT_TRUE(
          normalization.ComputePowerRatio(means.col(c).head(dim), tmeans.col(c).head(dim), &ratio));
      EXPECT_NEAR(ratio, 1, 1e-3) << dim;
      EXPECT_GT((tmeans.col(c).segment(1, dim - 1) - means.col(c).segment(1, dim - 1)).norm(),
                1e-3);
    }
    for (int r = 0; r < tvars.rows(); ++r) EXPECT_GT(tvars(r, 0), 0);
  }
}

TEST(OdfwwVoiceConverter, ReportsShapesAndMissingWeights) {
  NativeLogCapture log;
  OdfwwVoiceConverter converter;
  ASSERT_TRUE(converter.Initialise(kAlpha, 3, 16000));
  Eigen::MatrixXd tmeans;
  Eigen::MatrixXd tvars;
  const Eigen::MatrixXd odd = Eigen::MatrixXd::Zero(121, 1);
  EXPECT_FALSE(converter.ConvertMcep(Transform(1, 40), odd, odd, &tmeans, &tvars));
  EXPECT_THAT(log.Take(), HasSubstr("Error: !(number_dimensions % number_substreams_ == 0)"));

  const Eigen::MatrixXd means = Means(40, 3, 1);
  EXPECT_FALSE(converter.ConvertMcep(Transform(1, 0), means, means, &tmeans, &tvars));
  EXPECT_THAT(log.Take(), HasSubstr("condition failed: bias_size (0) > 0 (0)."));

  // Five band aperiodicities in each of three blocks; no weights needed.
  const Eigen::MatrixXd bands = Eigen::MatrixXd::Constant(15, 2, -10);
  EXPECT_TRUE(converter.ConvertAperiodicities(Transform(0.9, 0), bands, bands, &tmeans, &tvars));
  EXPECT_EQ(tmeans.rows(), 15);
}

TEST(OdfwwVoiceConverter, NamesTheStepThatRefusedStatisticsOfAnotherShape) {
  const Eigen::MatrixXd means = Means(40, 3, 1);
  const Eigen::MatrixXd bands = Eigen::MatrixXd::Constant(15, 1, -10);
  struct Case {
    const char* what;
    bool mcep;
    Eigen::MatrixXd means, variances;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"variances of another size",
       true,
       means,
       Means(20, 3, 1),
       {"Error: !(stream_size == transform_dim * number_substreams)",
        "Error: !(ApplyTransformToVars( transform, variances, number_substreams_, "
        "transformed_variances))"}},
      // The mel-cepstrum warper keeps the size of the first call.
      {"a later call with another order",
       true,
       Means(20, 3, 1),
       Means(20, 3, 1),
       {"Error: !(stream_size == transform_dim * number_substreams)",
        "Error: !(ApplyTransformToMeans( transform, data, number_substreams, transformed_data))",
        "Error: !(ApplyTransformAndBiasToMeans( transform, bias, means, number_substreams_, "
        "transformed_means))"}},
      {"aperiodicity means of another size",
       false,
       Means(4, 3, 1),
       bands,
       {"Error: !(stream_size == transform_dim * number_substreams)",
        "Error: !(ApplyTransformToMeans( transform, means, number_substreams_, "
        "transformed_means))"}},
      {"aperiodicity variances of another size",
       false,
       bands,
       Means(4, 3, 1),
       {"Error: !(stream_size == transform_dim * number_substreams)",
        "Error: !(ApplyTransformToVars( transform, variances, number_substreams_, "
        "transformed_variances))"}},
  };
  OdfwwVoiceConverter converter;
  ASSERT_TRUE(converter.Initialise(kAlpha, 3, 16000));
  Eigen::MatrixXd tmeans;
  Eigen::MatrixXd tvars;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NativeLogCapture log;
    const bool converted =
        c.mcep ? converter.ConvertMcep(Transform(1.1, 40), c.means, c.variances, &tmeans, &tvars)
               : converter.ConvertAperiodicities(Transform(0.9, 0), c.means, c.variances, &tmeans,
                                                 &tvars);
    EXPECT_FALSE(converted);
    const std::string messages = log.Take();
    size_t at = 0;
    for (const char* line : c.lines) {
      at = messages.find(line, at);
      ASSERT_NE(at, std::string::npos) << line << "\n" << messages;
    }
  }
}

TEST(OdfwwVoiceConverter, ShiftsLogF0ByTheMeans) {
  OdfwwVoiceConverter converter;
  ProsodyAdaptation prosody;
  for (const double v : {5.0, 5.1, 5.2}) prosody.add_source_f0_mean(v);
  for (const double v : {5.3, 5.0, 5.2}) prosody.add_target_f0_mean(v);
  for (int i = 0; i < 3; ++i) {
    prosody.add_source_f0_std(0.2);
    prosody.add_target_f0_std(0.3);
  }
  Eigen::MatrixXd means = Eigen::MatrixXd::Constant(3, 2, 5);
  ASSERT_TRUE(converter.ConvertF0(prosody, &means));
  EXPECT_NEAR(means(0, 1), 5.3, 1e-12);
  EXPECT_NEAR(means(1, 0), 4.9, 1e-12);
  EXPECT_NEAR(means(2, 1), 5, 1e-12);

  NativeLogCapture log;
  Eigen::MatrixXd two = Eigen::MatrixXd::Zero(2, 1);
  EXPECT_FALSE(converter.ConvertF0(prosody, &two));
  EXPECT_THAT(log.Take(), HasSubstr("prosody.source_f0_mean().size() == source->rows()"));
}

}  // namespace
}  // namespace speech::fenra
