// The second level of a Haar decomposition, for finding where an image has detail.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Takes channels 0 to 2 of an image at the origin (at least 2 x 2, any layout) through two unscaled
// Haar levels. An int16 result of half its width and height and exactly three channels then holds
// the sums at the top left, left minus right at the top right, top minus bottom at the bottom left
// and the diagonal differences at the bottom right. Returns a pipeline status (frame/pipeline.h).
int partial_haar_filter_2_levels(buffer_t* input, buffer_t* iter2_next_result);

}  // namespace pictor::pipelines
