// The photo as white balance sees it: about 320 x 240 pixels, in the linear colours of the camera
// on which the model was trained.
#pragma once

#include "pictor/pipelines/frame/argument.h"
#include "pictor/pipelines/frame/stage.h"

namespace pictor::pipelines {

struct WorkingImage {
  Interval columns;
  Interval rows;
  Stage<float> lin_camera_rgb;
  Stage<uint8_t> valid_pixel;  // 0 where clipped highlights hide the true colour.
};

// Each working pixel is the mean of a box of the photo. An empty photo fails with
// kExplicitBoundsTooSmall.
int MakeWorkingImage(const Input<uint8_t>& photo, WorkingImage& working);

}  // namespace pictor::pipelines
