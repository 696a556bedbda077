#include "vocalis/synthesis/dsp/piecewise_linear_regression.h"

#include <cmath>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/log/require.h"

namespace speech::fenra::sigmod {

bool PiecewiseLinearRegressionEstimation(const std::vector<float>&, const std::vector<float>&,
                                         const std::vector<float>&, const float*,
                                         std::vector<float>*) {
  FENRA_LOG_ERROR("piecewise linear regression is not supported in Android - yet...");
  return false;
}

bool PiecewiseLinearRegressionEstimationSecure(const std::vector<float>& data_x,
                                               const std::vector<float>& data_y,
                                               const std::vector<float>& breakpoint_x,
                                               const float* weights, std::vector<float>* output) {
  REQUIRE_EQ(data_x.size(), data_y.size());
  // The pairs are copied even when all are usable: the estimation only reads them, so the result
  // is the same as passing the inputs themselves.
  std::vector<float> usable_x;
  std::vector<float> usable_y;
  for (size_t i = 0; i < data_y.size(); ++i) {
    if (!std::isfinite(data_y[i])) continue;
    usable_x.push_back(data_x[i]);
    usable_y.push_back(data_y[i]);
  }
  return PiecewiseLinearRegressionEstimation(usable_x, usable_y, breakpoint_x, weights, output);
}

}  // namespace speech::fenra::sigmod
