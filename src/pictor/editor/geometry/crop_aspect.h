// Giving a crop a chosen shape, and fitting it to a turned image. Aspects are width / height;
// crop_coordinates.h explains the coordinates.
#pragma once

#include "pictor/editor/geometry/plane.h"

namespace kelvra_editing_mobile {

// Where a segment starts when it is centred as nearly as 0 to 1 allows.
float PlaceSegment(float center, float length);

// The crop for a newly chosen aspect: the largest one when the crop spans the unstraightened image,
// and otherwise one of the same area and centre, which may reach beyond the image. An aspect that
// is not positive changes nothing.
CropRect ChangeToDesiredCropRect(float image_aspect, float rotate_angle, float straighten_angle,
                                 float desired_aspect, const CropRect& crop);

// Corrects the drag of one side from `old_crop` to `new_crop` under a forced aspect. Returns
// `new_crop` unless that has the aspect and differs from `old_crop` in exactly one side.
CropRect ResizeCropRectWithForcedAspectRatio(float forced_aspect, float rotate_angle,
                                             float straighten_angle, float width, float height,
                                             const CropRect& new_crop, const CropRect& old_crop);

// Carries the crop along a change of the straighten angle, and shrinks it about its centre until
// the turned image, not enlarged, holds it.
CropRect FitAndRotateRect(float width, float height, float old_straighten_angle,
                          float new_straighten_angle, const CropRect& crop);

}  // namespace kelvra_editing_mobile
