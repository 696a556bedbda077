// Turns the colour and light sliders into a colour table for apply_3d_lookup_planar (lookup_3d.h).
//
// Each curve holds 256 floats, one for each luma level. `correct` is the table: three interleaved
// channels, at least 4 wide. Both functions return a pipeline status (frame/pipeline.h).
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// For every cell: stretches the levels by the initial lift and gain, maps the luma by the shadows
// and highlights curves, scales the chroma by `saturation` (above 1 sparing greys, vivid colours
// and skin), applies the final gain and lift, and pulls colours that left the range towards their
// luma.
int color_correction_3dlut_generator(float initial_lift, float initial_gain, float saturation,
                                     buffer_t* lut_final_lift, buffer_t* lut_final_gain,
                                     buffer_t* lut_shadows_level, buffer_t* lut_highlights_level,
                                     buffer_t* correct);

// The advanced sliders. It first shifts the chroma by luma level, saturates last, has separate
// controls for skin tones and deep blues, and pulls only blues back into range.
int color_correction_3dlut_generator_v2(float initial_lift, float initial_gain, float saturation,
                                        float saturation_skin, float deep_blue,
                                        buffer_t* lut_final_lift, buffer_t* lut_final_gain,
                                        buffer_t* lut_shadows_level, buffer_t* lut_highlights_level,
                                        buffer_t* lut_cb_translation, buffer_t* lut_cr_translation,
                                        buffer_t* correct);

}  // namespace pictor::pipelines
