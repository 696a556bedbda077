// Copying between memory layouts.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Copies bytes between two four-dimensional images of any strides, coordinate for coordinate. What
// the input does not cover becomes 255. Every extent of the input must be at least 1, so callers
// replace unused extents by 1. Returns a pipeline status (frame/pipeline.h).
int copy_image_uint8_filter(buffer_t* copy_input, buffer_t* copy_output);

}  // namespace pictor::pipelines
