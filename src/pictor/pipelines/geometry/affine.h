// Resampling through an affine transform, for straightening.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Fills the three planes of `f3` from the planar `input_image` (at least 2 x 2, at the origin).
// `inv_transform` is a row-major float matrix, 3 wide and 2 high, that maps output positions to
// input positions, with pixel centres at +0.5. Sampling is bilinear in steps of 1/32 pixel and
// repeats the edges, where the last column and row weigh 31/32 at most. Returns a pipeline status
// (frame/pipeline.h).
int affine(buffer_t* input_image, buffer_t* inv_transform, buffer_t* f3);

}  // namespace pictor::pipelines
