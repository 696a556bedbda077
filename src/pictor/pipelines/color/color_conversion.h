// Conversions of planar 8-bit images between colour representations. Every image has dense rows,
// and every function returns a pipeline status (frame/pipeline.h).
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Full-range BT.601: red, green and blue to the planes Y, Cb and Cr of `f1`.
int rgb_to_ycbcr(buffer_t* input, buffer_t* f1);

// The BT.709 luma of an RGB image, into one plane at least 8 pixels wide.
int grayscale_filter(buffer_t* input, buffer_t* grayscale);

// Twice the chroma radius of a YCbCr image, on a scale to 255. Grey gives 1.
int saturation_from_ycbcr(buffer_t* input, buffer_t* saturation);

// The same for pixels of luma 60 or less, and 0 for the others.
int shadows_saturation_from_ycbcr(buffer_t* input, buffer_t* saturation);

}  // namespace pictor::pipelines
