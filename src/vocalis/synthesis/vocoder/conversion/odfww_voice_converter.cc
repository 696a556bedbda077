#include "vocalis/synthesis/vocoder/conversion/odfww_voice_converter.h"

#include <cmath>

#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/dsp/allpass_warping.h"
#include "vocalis/synthesis/dsp/pi.h"
#include "vocalis/synthesis/vocoder/conversion/odfww_common.h"
#include "vocalis/synthesis/vocoder/fast_math/fast_math.h"

namespace speech::fenra {
namespace {

// The resolution of both frequency warpers.
constexpr int kNumberDctBins = 2048;

// 2 / ln 2: 2^(x * this) is e^(2x), the power of a log magnitude x.
constexpr float kPowerOfLogMagnitude = 2.88539f;

// Both cepstra's log magnitudes at the 128 frequencies, each summed over the table's rows in
// order: a matrix product would regroup the sums, and the general path and the one for 40
// coefficients would then give different ratios for the same cepstra. A fixed `kRows` lets the
// compiler unroll the sums.
template <int kRows>
void LogMagnitudes(const Eigen::MatrixXf& table, const Eigen::VectorXd& mcep_1,
                   const Eigen::VectorXd& mcep_2, float* x1, float* x2) {
  const int rows = kRows > 0 ? kRows : static_cast<int>(table.rows());
  for (int i = 0; i < McepPowerNormalization::kFrequencies; ++i) {
    const float* column = table.data() + i * rows;
    float s1 = 0;
    float s2 = 0;
    for (int j = 0; j < rows; ++j) {
      s1 += column[j] * static_cast<float>(mcep_1[j]);
      s2 += column[j] * static_cast<float>(mcep_2[j]);
    }
    x1[i] = s1;
    x2[i] = s2;
  }
}

}  // namespace

void McepPowerNormalization::Initialize(int mcep_dim, float alpha) {
  table_.resize(mcep_dim, kFrequencies);
  for (int i = 0; i < kFrequencies; ++i) {
    const float w = AllpassWarpFrequency(static_cast<float>((i + 0.5) * kPi / kFrequencies), alpha);
    for (int j = 0; j < mcep_dim; ++j) table_(j, i) = std::cos(j * w);
  }
}

float McepPowerNormalization::SumOfPowers(const float* log_magnitudes) const {
  float sum = 0;
  for (int i = 0; i < kFrequencies; ++i) sum += FastExp2(kPowerOfLogMagnitude * log_magnitudes[i]);
  return sum;
}

bool McepPowerNormalization::ComputePowerRatio(const Eigen::VectorXd& mcep_1,
                                               const Eigen::VectorXd& mcep_2,
                                               float* power_ratio) const {
  const int mcep_size = table_.rows();
  if (mcep_size == 40) {
    REQUIRE(ComputePowerRatio_40Mcep(mcep_1, mcep_2, power_ratio));
    return true;
  }
  REQUIRE_EQ(mcep_1.size(), mcep_2.size());
  REQUIRE_LE(mcep_size, mcep_1.size());
  float x1[kFrequencies];
  float x2[kFrequencies];
  LogMagnitudes<0>(table_, mcep_1, mcep_2, x1, x2);
  *power_ratio = SumOfPowers(x1) / SumOfPowers(x2);
  return true;
}

bool McepPowerNormalization::ComputePowerRatio_40Mcep(const Eigen::VectorXd& mcep_1,
                                                      const Eigen::VectorXd& mcep_2,
                                                      float* power_ratio) const {
  constexpr int kSize = 40;
  const int mcep_size = table_.rows();
  REQUIRE_COMPARISON(mcep_size, "mcep_size", ==, kSize, "40");
  REQUIRE_EQ(mcep_1.size(), mcep_2.size());
  REQUIRE_LE(mcep_size, mcep_1.size());
  float x1[kFrequencies];
  float x2[kFrequencies];
  LogMagnitudes<kSize>(table_, mcep_1, mcep_2, x1, x2);
  *power_ratio = SumOfPowers(x1) / SumOfPowers(x2);
  return true;
}

bool OdfwwVoiceConverter::Initialise(float mcep_freq_warp, int number_substreams, int sample_rate) {
  mcep_freq_warp_ = mcep_freq_warp;
  number_substreams_ = number_substreams;
  sample_rate_ = sample_rate;
  REQUIRE_AS(band_ap_frequency_warper_.Initialize(kNumberDctBins, sample_rate_),
             "band_ap_frequency_warper_.Initialize( kNumberDctBins, sample_rate_)");
  return true;
}

bool OdfwwVoiceConverter::ConvertMcep(const FrequencyWarpAndWeightTransform& odfww,
                                      const Eigen::MatrixXd& means,
                                      const Eigen::MatrixXd& variances,
                                      Eigen::MatrixXd* transformed_means,
                                      Eigen::MatrixXd* transformed_variances) {
  const int number_dimensions = means.rows();
  // Before Initialise() the substream count is -1, and a count of 0 would divide by zero below:
  // the conversion fails with this line instead.
  REQUIRE(number_substreams_ > 0);
  REQUIRE(number_dimensions % number_substreams_ == 0);
  const int mcep_dim = number_dimensions / number_substreams_;
  if (!mcep_frequency_warper_.initialized()) {
    REQUIRE_AS(mcep_frequency_warper_.Initialize(mcep_dim - 1, kNumberDctBins, mcep_freq_warp_),
               "mcep_frequency_warper_.Initialize( mcep_dim - 1, kNumberDctBins, "
               "mcep_freq_warp_)");
  }
  if (mcep_power_normalization_.empty()) {
    mcep_power_normalization_.Initialize(mcep_dim, mcep_freq_warp_);
  }
  const float best_warp_factor = static_cast<float>(odfww.linear_factor());
  Eigen::MatrixXf linear_transform;
  REQUIRE_AS(mcep_frequency_warper_.ComputeTransformMatrix(best_warp_factor, &linear_transform),
             "mcep_frequency_warper_.ComputeTransformMatrix( best_warp_factor, &linear_transform)");
  std::vector<double> source_freq;
  std::vector<double> target_freq;
  std::vector<double> bias;
  REQUIRE_AS(
      GetSourceTargetFrequenciesFromProto(odfww, 0.0f, false, &source_freq, &target_freq, &bias),
      "GetSourceTargetFrequenciesFromProto( odfww, 0.0f, false, &source_freq, "
      "&target_freq, &bias)");
  Eigen::MatrixXf residual_transform;
  REQUIRE_AS(mcep_frequency_warper_.ComputeTransformMatrix(
                 std::vector<float>(source_freq.begin(), source_freq.end()),
                 std::vector<float>(target_freq.begin(), target_freq.end()), &residual_transform),
             "mcep_frequency_warper_.ComputeTransformMatrix( source_freq, target_freq, "
             "&residual_transform)");
  REQUIRE(residual_transform.cols() == linear_transform.rows());
  const Eigen::MatrixXf transform = residual_transform * linear_transform;
  REQUIRE_AS(
      ApplyTransformAndBiasToMeans(transform, bias, means, number_substreams_, transformed_means),
      "ApplyTransformAndBiasToMeans( transform, bias, means, number_substreams_, "
      "transformed_means)");
  REQUIRE_EQ(transformed_means->cols(), means.cols());
  // The converted means keep the power of the originals.
  for (int j = 0; j < means.cols(); ++j) {
    const Eigen::VectorXd mean_original = means.col(j).head(mcep_dim);
    const Eigen::VectorXd mean_transformed = transformed_means->col(j).head(mcep_dim);
    float power_ratio = 0;
    REQUIRE_AS(
        mcep_power_normalization_.ComputePowerRatio(mean_original, mean_transformed, &power_ratio),
        "mcep_power_normalization_.ComputePowerRatio( mean_original, mean_transformed, "
        "&power_ratio)");
    (*transformed_means)(0, j) += 0.5 * std::log(power_ratio);
  }
  REQUIRE_AS(ApplyTransformToVars(transform, variances, number_substreams_, transformed_variances),
             "ApplyTransformToVars( transform, variances, number_substreams_, "
             "transformed_variances)");
  return true;
}

bool OdfwwVoiceConverter::ConvertAperiodicities(const FrequencyWarpAndWeightTransform& odfww,
                                                const Eigen::MatrixXd& means,
                                                const Eigen::MatrixXd& variances,
                                                Eigen::MatrixXd* transformed_means,
                                                Eigen::MatrixXd* transformed_variances) {
  const float best_warp_factor = static_cast<float>(odfww.linear_factor());
  Eigen::MatrixXf linear_transform;
  REQUIRE_AS(
      band_ap_frequency_warper_.ComputeTransformMatrix(best_warp_factor, &linear_transform),
      "band_ap_frequency_warper_.ComputeTransformMatrix( best_warp_factor, &linear_transform)");
  std::vector<float> source_freq;
  std::vector<float> target_freq;
  REQUIRE_AS((GetSourceTargetFrequenciesFromProto<std::vector<float>>(
                 odfww, sample_rate_, false, &source_freq, &target_freq, nullptr)),
             "(GetSourceTargetFrequenciesFromProto<vector<float>>( odfww, sample_rate_, false, "
             "&source_freq, &target_freq, nullptr))");
  Eigen::MatrixXf residual_transform;
  REQUIRE_AS(band_ap_frequency_warper_.ComputeTransformMatrix(source_freq, target_freq,
                                                              &residual_transform),
             "band_ap_frequency_warper_.ComputeTransformMatrix( source_freq, target_freq, "
             "&residual_transform)");
  REQUIRE(residual_transform.cols() == linear_transform.rows());
  const Eigen::MatrixXf transform = residual_transform * linear_transform;
  REQUIRE_AS(ApplyTransformToMeans(transform, means, number_substreams_, transformed_means),
             "ApplyTransformToMeans( transform, means, number_substreams_, transformed_means)");
  REQUIRE_AS(ApplyTransformToVars(transform, variances, number_substreams_, transformed_variances),
             "ApplyTransformToVars( transform, variances, number_substreams_, "
             "transformed_variances)");
  return true;
}

bool OdfwwVoiceConverter::ConvertF0(const ProsodyAdaptation& prosody, Eigen::MatrixXd* source) {
  REQUIRE(prosody.source_f0_mean().size() == source->rows());
  REQUIRE(prosody.source_f0_std().size() == source->rows());
  REQUIRE(prosody.target_f0_mean().size() == source->rows());
  REQUIRE(prosody.target_f0_std().size() == source->rows());
  for (int i = 0; i < source->rows(); ++i) {
    source->row(i).array() += prosody.target_f0_mean(i) - prosody.source_f0_mean(i);
  }
  return true;
}

}  // namespace speech::fenra
