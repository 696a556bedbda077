// What the estimators work on: a small copy of the photo, its YCbCr form, and the faces at its
// size.
#pragma once

#include "pictor/faces/face_util.h"
#include "pictor/image/pixel_bytes.h"

namespace kelvra_editing_mobile {

// The size that fits the maxima, of which 0 is no limit, keeps the aspect and never enlarges. False
// when a side is or becomes 0.
bool ComputeThumbnailSize(int width, int height, int max_width, int max_height,
                          int* thumbnail_width, int* thumbnail_height);

// The first three channels, at most 800 pixels a side. `out` must be planar.
bool ComputeLowResImage(const buffer_t& input, pictor::PixelBytes* out);

bool ComputeYCbCrImage(const buffer_t& low_res, pictor::PixelBytes* out);

// Makes `destination`, another object, hold the faces as they lie in an image of this size.
bool ScaleFaceData(const pictor::EditListFaceData& source, int width, int height,
                   pictor::EditListFaceData* destination);

}  // namespace kelvra_editing_mobile
