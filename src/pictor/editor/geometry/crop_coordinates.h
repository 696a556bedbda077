// The coordinates of a crop.
//
// A crop rectangle is in fractions of the displayed image: after the quarter turns, and enlarged by
// StraightenZoom() so that the straightened image still covers 0 to 1. An edit list stores an image
// rectangle instead, in fractions of the image as it was taken. Sizes are those of the unturned
// image in pixels, and angles are radians.
#pragma once

#include "pictor/editor/geometry/plane.h"

namespace kelvra_editing_mobile {

// Whether the rotation is nearest to one or three quarter turns.
bool IsSideways(float rotate_angle);

// The factor by which an image that is turned by `angle` must be enlarged to cover its own frame.
float StraightenZoom(float width, float height, float angle);

// Displayed fractions with y scaled, so that a unit is equally long on both axes: the image spans 0
// to 1 in x and 0 to height() in y.
class YFrame {
 public:
  YFrame(float rotate_angle, float width, float height);

  float height() const { return height_; }
  Point center() const { return {0.5f, 0.5f * height_}; }

  // The shortest side that a crop may have.
  float min_crop_size() const;

  CropRect FromFractions(const CropRect& r) const {
    return {r.left, r.top * height_, r.right, r.bottom * height_};
  }
  CropRect ToFractions(const CropRect& r) const {
    return {r.left, r.top / height_, r.right, r.bottom / height_};
  }

 private:
  float displayed_width_;  // Pixels.
  float height_;
};

// The crop in fractions of the displayed image without the straighten zoom.
CropRect GetUserFriendlyCropCoordinates(const CropRect& crop, float straighten_angle,
                                        float rotate_angle, float width, float height);

CropRect CropRectToImageRect(const CropRect& crop, float straighten_angle, float rotate_angle,
                             float width, float height);
CropRect ImageRectToCropRect(const CropRect& image_rect, float straighten_angle, float rotate_angle,
                             float width, float height);

// Gives each side exactly the value of the reference's side when it nearly has it, and otherwise
// exactly that of the whole image's side when it nearly has that. Returns whether the result
// differs from the whole image.
bool SnapCropToDefaults(bool has_reference, const CropRect& reference, CropRect* crop);

// Keeps a crop on the same content when the straighten angle changes.
CropRect FollowCrop(float rotate_angle, float old_straighten_angle, float new_straighten_angle,
                    float width, float height, const CropRect& crop);

// The same content after a quarter turn of the image.
CropRect TurnCropClockwise(const CropRect& crop);
CropRect TurnCropCounterclockwise(const CropRect& crop);

}  // namespace kelvra_editing_mobile
