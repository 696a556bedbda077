// Histograms of 8-bit images with dense rows, as 256 int32 counts a row. Each function overwrites
// its counts and returns a pipeline status (frame/pipeline.h).
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Counts channels 0 to 2 of the width x height pixels at the origin into rows 0 to 2 of `hist`.
int image_histogram(buffer_t* input, int width, int height, buffer_t* hist);

// The same for a two-dimensional image and a one-dimensional `hist`.
int single_channel_image_histogram(buffer_t* input, int width, int height, buffer_t* hist);

// Counts the skin-coloured pixels in a rectangle of a YCbCr image, which is clamped into the image.
// `hist` is exactly 256 x 2: row 0 by luma, row 1 by chroma radius in half levels.
int skin_tone_histogram(buffer_t* input, int min_x, int min_y, int width, int height,
                        buffer_t* hist);

}  // namespace pictor::pipelines
