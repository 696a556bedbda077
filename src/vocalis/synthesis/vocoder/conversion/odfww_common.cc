#include "vocalis/synthesis/vocoder/conversion/odfww_common.h"

#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/dsp/pi.h"

namespace speech::fenra {

template <typename Vector>
bool GetSourceTargetFrequenciesFromProto(const FrequencyWarpAndWeightTransform& transform,
                                         float sample_rate, bool add_end_points,
                                         Vector* source_freq, Vector* target_freq, Vector* bias) {
  using Value = typename Vector::value_type;
  const int num_source_freq = transform.source_frequency_size();
  const int num_target_freq = transform.target_frequency_size();
  REQUIRE_GT(num_source_freq, 0);
  REQUIRE_GT(num_target_freq, 0);
  REQUIRE_EQ(num_source_freq, num_target_freq);
  const double scale = sample_rate > 0 ? sample_rate / (2 * kPi) : 1;
  const auto fill = [&](const auto& frequencies, Vector* out) {
    out->clear();
    if (add_end_points) out->push_back(0);
    for (const double f : frequencies) out->push_back(static_cast<Value>(f * scale));
    if (add_end_points) out->push_back(static_cast<Value>(kPi));
  };
  fill(transform.source_frequency(), source_freq);
  fill(transform.target_frequency(), target_freq);
  if (bias != nullptr) {
    const int bias_size = transform.frequency_weighting_size();
    REQUIRE_GT(bias_size, 0);
    bias->assign(transform.frequency_weighting().begin(), transform.frequency_weighting().end());
  }
  return true;
}

template bool GetSourceTargetFrequenciesFromProto<std::vector<float>>(
    const FrequencyWarpAndWeightTransform&, float, bool, std::vector<float>*, std::vector<float>*,
    std::vector<float>*);
template bool GetSourceTargetFrequenciesFromProto<std::vector<double>>(
    const FrequencyWarpAndWeightTransform&, float, bool, std::vector<double>*, std::vector<double>*,
    std::vector<double>*);

bool ApplyTransformToMeans(const Eigen::MatrixXf& transform, const Eigen::MatrixXd& data,
                           int number_substreams, Eigen::MatrixXd* transformed_data) {
  const int transform_dim = transform.rows();
  const int stream_size = data.rows();
  REQUIRE(stream_size == transform_dim * number_substreams);
  const Eigen::MatrixXd t = transform.cast<double>();
  transformed_data->resize(data.rows(), data.cols());
  for (int b = 0; b < number_substreams; ++b) {
    transformed_data->middleRows(b * transform_dim, transform_dim) =
        t * data.middleRows(b * transform_dim, transform_dim);
  }
  return true;
}

bool ApplyTransformAndBiasToMeans(const Eigen::MatrixXf& transform, const std::vector<double>& bias,
                                  const Eigen::MatrixXd& data, int number_substreams,
                                  Eigen::MatrixXd* transformed_data) {
  REQUIRE_AS(ApplyTransformToMeans(transform, data, number_substreams, transformed_data),
             "ApplyTransformToMeans( transform, data, number_substreams, transformed_data)");
  if (bias.empty()) return true;
  const int transform_dim = transform.rows();
  REQUIRE(transform_dim == bias.size());
  for (int j = 0; j < transform_dim; ++j) transformed_data->row(j).array() += bias[j];
  return true;
}

bool ApplyTransformToVars(const Eigen::MatrixXf& transform, const Eigen::MatrixXd& data,
                          int number_substreams, Eigen::MatrixXd* transformed_data) {
  const int transform_dim = transform.rows();
  const int stream_size = data.rows();
  REQUIRE(stream_size == transform_dim * number_substreams);
  const Eigen::MatrixXd squares = transform.cast<double>().array().square().matrix();
  transformed_data->resize(data.rows(), data.cols());
  for (int b = 0; b < number_substreams; ++b) {
    transformed_data->middleRows(b * transform_dim, transform_dim) =
        squares * data.middleRows(b * transform_dim, transform_dim);
  }
  return true;
}

}  // namespace speech::fenra
