#include "vocalis/network/predictors/network_features.h"

#include <algorithm>
#include <cmath>

#include "vocalis/framework/log/require.h"

namespace speech::tts {

float Logistic(float x) { return static_cast<float>(1.0 / (std::exp(-x) + 1.0)); }

bool NeuralNetworkUtils::CoarseCoding(float value, float maximum, int code_length,
                                      std::vector<float>* code) {
  constexpr double kHalfPi = 1.5707963267948966;
  REQUIRE_GE(code_length, 0);
  if (code == nullptr) {
    LOG(ERROR) << "condition failed: code (0) != NULL (0).";
    return false;
  }
  REQUIRE_COMPARISON(code->size(), "code->size()", >=, code_length, "code_length");
  const float normalized_value = maximum == 0 ? 1.0f : value / maximum;
  REQUIRE_COMPARISON(normalized_value, "normalized_value", <=, 1, "1.0");
  if (code_length == 1) {
    (*code)[0] = value;
    return true;
  }
  for (int i = 0; i < code_length; ++i) {
    const float offset = normalized_value * (code_length - 1) - i;
    (*code)[i] =
        -2 < offset && offset < 2 ? static_cast<float>(0.5 + 0.5 * std::cos(offset * kHalfPi)) : 0;
  }
  return true;
}

bool NeuralNetworkUtils::SetExtraFeatures(float duration_in_seconds, int num_frames,
                                          int frame_index,
                                          std::vector<float>* extra_features) const {
  REQUIRE_COMPARISON(duration_in_seconds, "dur_in_seconds", >, 0, "0.0");
  REQUIRE_GT(num_frames, 0);
  // A negative length is refused by the coding, with its line.
  extra_features->resize(std::max(NumExtraFeatures(), 1));
  REQUIRE_AS(CoarseCoding(frame_index, num_frames - 1, coarse_coding_length_, extra_features),
             "CoarseCoding(frame_index, num_frames - 1, coarse_coding_length_, extra_features)");
  (*extra_features)[coarse_coding_length_] = Logistic(duration_in_seconds);
  return true;
}

bool NeuralNetworkUtils::FeatureToFrame(const FeatureData& feature_data,
                                        const std::vector<float>& extra_features, int frame_index,
                                        Eigen::MatrixXf* frame) const {
  if (frame == nullptr) {
    LOG(ERROR) << "condition failed: frame (0) != NULL (0).";
    return false;
  }
  // A column that the matrix does not have would be written outside it.
  REQUIRE_GE(frame_index, 0);
  REQUIRE_COMPARISON(frame_index, "frame_index", <, frame->cols(), "frame->cols()");
  auto column = frame->col(frame_index);
  column.setZero();
  const int64_t count = int64_t{feature_data.bool_features_size()} +
                        feature_data.int_features_size() + feature_data.float_features_size() +
                        static_cast<int64_t>(extra_features.size());
  REQUIRE_COMPARISON(count, "index", ==, frame->rows(), "frame->rows()");
  int index = 0;
  for (const bool value : feature_data.bool_features()) column[index++] = value ? 1 : 0;
  for (const int32_t value : feature_data.int_features()) {
    column[index++] = Logistic(static_cast<float>(value));
  }
  for (const float value : feature_data.float_features()) column[index++] = value;
  for (const float value : extra_features) column[index++] = value;
  return true;
}

}  // namespace speech::tts
