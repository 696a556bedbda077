// Bilinear scaling of 8-bit images.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Scales a src_width x src_height image of any layout to dst_width x dst_height, corner to corner.
// The output may be any part of the destination, at least 4 rows high when dst_height is 5 or more;
// its channels from src_channels on become 255, and dst_channels is not read. Returns a pipeline
// status (frame/pipeline.h).
int resize_image_bilinear(buffer_t* input, int src_width, int src_height, int src_channels,
                          int dst_width, int dst_height, int dst_channels,
                          buffer_t* resize_image_bilinear_output);

}  // namespace pictor::pipelines
