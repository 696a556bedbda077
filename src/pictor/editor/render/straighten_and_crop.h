// Turning the rotation, the straighten angle and the crop into pixels. Angles are in degrees; a
// rotation counts in quarter turns, clockwise.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace kelvra_editing_mobile {

// The size of the result and its place on the canvas: the largest upright frame, canvas_width x
// canvas_height pixels, that the turned and straightened image covers. The crop is in fractions of
// the canvas and may reach beyond it; the edit-list crop, in fractions of the input, is the one
// that reopening keeps when `straighten_from_edit_list` is set. False, with a log line, when a
// size or an offset is not finite or does not fit 32 bits, or when the stored crop is more than
// three times the photo's width or height.
bool ComputeStraightenAndCropSizes(int input_width, int input_height, float rotate_degrees,
                                   float straighten_degrees, float crop_left, float crop_top,
                                   float crop_right, float crop_bottom,
                                   bool straighten_from_edit_list, float edit_list_crop_left,
                                   float edit_list_crop_top, float edit_list_crop_right,
                                   float edit_list_crop_bottom, int* width, int* height,
                                   int* x_offset, int* y_offset, float* canvas_width,
                                   float* canvas_height);

// Fills a planar output of the computed size; without a straighten angle, by copying pixels. Logs
// and returns false on failure.
bool ApplyTransform(buffer_t* input, int input_width, int input_height, float canvas_width,
                    float canvas_height, float rotate_degrees, float straighten_degrees,
                    int x_offset, int y_offset, buffer_t* output);

}  // namespace kelvra_editing_mobile
