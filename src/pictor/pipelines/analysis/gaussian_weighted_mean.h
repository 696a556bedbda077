// The brightness of an image around a point.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Writes into the one float of `result` the mean over all planes of an image at the origin,
// weighted by a Gaussian around the pixel position (mean_x, mean_y) whose deviations are a quarter
// of the width and of the height. Returns a pipeline status (frame/pipeline.h).
int gaussian_weighted_mean(buffer_t* input, float mean_x, float mean_y, buffer_t* result);

}  // namespace pictor::pipelines
