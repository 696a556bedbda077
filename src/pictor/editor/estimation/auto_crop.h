// The automatic crop: the part of a photo that holds its detail and its faces.
#pragma once

#include <vector>

#include "pictor/editor/estimation/detail_mask.h"
#include "pictor/faces/face_util.h"
#include "pictor/pipelines/frame/buffer.h"

namespace kelvra_editing_mobile {

// Finds the sizeable areas of detail in an RGB image; of those that touch a face, if any does. The
// faces are in the image's pixels. With `protect_faces` the result is one rectangle around all the
// areas, however small, or the whole image when there are none. Without, it lists the whole image
// and each area. False on failure.
bool AutoCropHaar(const buffer_t& image, const pictor::FaceList& faces, bool protect_faces,
                  std::vector<PixelRect>* out);

}  // namespace kelvra_editing_mobile
