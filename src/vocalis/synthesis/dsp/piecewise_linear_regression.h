// Fitting a piecewise-linear model to a contour. The fit is not available on this platform: every
// call logs why it failed, returns false and leaves `output` alone.
#pragma once

#include <vector>

namespace speech::fenra::sigmod {

// `weights` may be null.
bool PiecewiseLinearRegressionEstimation(const std::vector<float>& data_x,
                                         const std::vector<float>& data_y,
                                         const std::vector<float>& breakpoint_x,
                                         const float* weights, std::vector<float>* output);

// Checks the sizes and leaves out the points whose y is not finite before it estimates.
bool PiecewiseLinearRegressionEstimationSecure(const std::vector<float>& data_x,
                                               const std::vector<float>& data_y,
                                               const std::vector<float>& breakpoint_x,
                                               const float* weights, std::vector<float>* output);

}  // namespace speech::fenra::sigmod
