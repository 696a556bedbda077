// What the crop tool's gestures do to the crop. Each returns a crop that lies inside the
// straightened image and is at least 32 pixels a side; crop_coordinates.h explains the coordinates.
//
// `scale` enlarges the image that must hold the crop. A forced aspect is width / height, and is not
// set when it is nearly 0.
#pragma once

#include "pictor/editor/geometry/plane.h"

namespace kelvra_editing_mobile {

// Bit i of the mask says that corner i follows the finger.
inline constexpr int kAllCornersMove = 15;

// A drag of some corners, or of the whole crop, from `old_crop` to `proposed`.
CropRect MagicMove(float rotate_angle, float straighten_angle, float width, float height,
                   float scale, int moving_corners, float forced_aspect, const CropRect& old_crop,
                   const CropRect& proposed);

// A pinch from `old_crop` to `proposed`.
CropRect MagicPinch(float rotate_angle, float straighten_angle, float width, float height,
                    float scale, const CropRect& old_crop, const CropRect& proposed);

// A turn of the straighten dial: the crop keeps its content and size as far as it can. Logs and
// returns the crop as it is when the image is too small for that.
CropRect MagicStraighten(float rotate_angle, float old_straighten_angle, float new_straighten_angle,
                         float width, float height, float forced_aspect, const CropRect& crop);

}  // namespace kelvra_editing_mobile
