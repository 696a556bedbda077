// Quarter turns and crops, without resampling.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

// Turns a planar image at the origin clockwise by `rotation_angle` (0, 90, 180 or 270 degrees) and
// fills the result from (post_rotate_crop_left, post_rotate_crop_top) of the turned image on. Any
// other angle copies the input unturned and uncropped. Beyond the input its edge pixels and its
// last channel repeat. Returns a pipeline status (frame/pipeline.h).
int crop_and_rotate_uint8_planar(buffer_t* input_crop_and_rotate, int input_width, int input_height,
                                 int post_rotate_crop_left, int post_rotate_crop_top,
                                 float rotation_angle, buffer_t* crop_and_rotate_result);

}  // namespace pictor::pipelines
