// Automatic white balance: the colour that grey takes under a photo's light.
//
// The photo's pixels and their local contrast are gathered into two histograms of log-chroma, each
// is convolved with a learned filter, and the peak of the sum is the light's chroma. The steps are
// in white_balance/.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Writes the neutral colour, as sRGB from 0 to 1 at mid-grey brightness, into the floats 0 to 2 of
// `neutral_color`. The image is 8-bit sRGB in any layout; the model is 128 x 128 x 2 floats.
// Returns a pipeline status (frame/pipeline.h), and leaves the output untouched when it fails.
int kelvra_editing_algorithms_awb_compute_neutral_color_filter(buffer_t* image_param,
                                                               buffer_t* model_f_param,
                                                               buffer_t* neutral_color);

}  // namespace pictor::pipelines
