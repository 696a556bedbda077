// Turning the rotation, the straighten angle and the crop into pixels.
#pragma once

#include <optional>

#include "pictor/editor/pipeline_params.h"
#include "pictor/pipelines/frame/buffer.h"

namespace kelvra_editing_mobile {

struct StraightenAndCropSizes {
  int quarter_turns;  // 0 to 3, clockwise.
  float straighten_degrees;

  // The largest upright frame that the turned and straightened image covers, in pixels.
  float canvas_width;
  float canvas_height;

  // The result's place on the canvas.
  int x_offset;
  int y_offset;
  int width;
  int height;
};

// The crop may reach beyond the canvas. None, with a log line, when a size or an offset is not
// finite or does not fit 32 bits, or when the stored crop is more than three times the photo's
// width or height.
std::optional<StraightenAndCropSizes> ComputeStraightenAndCropSizes(int input_width,
                                                                    int input_height,
                                                                    const PipelineParams& params);

// Fills a planar output of the computed size; without a straighten angle, by copying pixels. Logs
// and returns false on failure.
bool ApplyTransform(buffer_t* input, const StraightenAndCropSizes& sizes, buffer_t* output);

}  // namespace kelvra_editing_mobile
