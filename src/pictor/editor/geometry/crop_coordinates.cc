#include "pictor/editor/geometry/crop_coordinates.h"

#include <algorithm>

#include "base/numeric.h"

namespace kelvra_editing_mobile {
namespace {

constexpr float kMinCropPixels = 32;
constexpr Point kImageCenter = {0.5f, 0.5f};

// The upright rectangle that has the same diagonal.
CropRect Normalized(const CropRect& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

CropRect RotateAboutImageCenter(const CropRect& rect, float angle) {
  return RectOf(RotateQuad(RectCorners(rect), angle, kImageCenter));
}

CropRect RemoveStraightenZoom(const CropRect& crop, float straighten_angle, float rotate_angle,
                              float width, float height) {
  const YFrame frame(rotate_angle, width, height);
  const float zoom = StraightenZoom(width, height, straighten_angle);
  Quad corners = RectCorners(frame.FromFractions(crop));
  for (Point& corner : corners) corner = (corner - frame.center()) / zoom + frame.center();
  return frame.ToFractions(RectOf(corners));
}

}  // namespace

bool IsSideways(float rotate_angle) {
  const int quarter_turns = base::SaturatingCast<int>(rotate_angle / (kPi / 2) + 0.5);
  return quarter_turns == 1 || quarter_turns == 3;
}

float StraightenZoom(float width, float height, float angle) {
  constexpr float kEighthTurn = kPi / 4;
  constexpr float kQuarterTurn = kPi / 2;
  const float elongation = std::max(height / width, width / height);
  const auto zoom_at = [&](float a) { return std::cos(a) + elongation * std::sin(a); };
  const float magnitude = std::fabs(angle);
  if (!(magnitude > kEighthTurn)) return zoom_at(magnitude);

  // Past an eighth of a turn the curve is mirrored about its value there, so that it keeps rising.
  // That value is taken in double from the float elongation, and only then rounded to float.
  const auto at_eighth_turn = static_cast<float>((double{elongation} + 1) * kSqrt2 * 0.5);
  return 2 * at_eighth_turn - zoom_at(kQuarterTurn - magnitude);
}

YFrame::YFrame(float rotate_angle, float width, float height) {
  if (IsSideways(rotate_angle)) std::swap(width, height);
  displayed_width_ = width;
  height_ = height / width;
}

float YFrame::min_crop_size() const { return kMinCropPixels / displayed_width_; }

CropRect GetUserFriendlyCropCoordinates(const CropRect& crop, float straighten_angle,
                                        float rotate_angle, float width, float height) {
  return Normalized(RemoveStraightenZoom(crop, straighten_angle, rotate_angle, width, height));
}

CropRect CropRectToImageRect(const CropRect& crop, float straighten_angle, float rotate_angle,
                             float width, float height) {
  const CropRect turned = RemoveStraightenZoom(crop, straighten_angle, rotate_angle, width, height);
  return Normalized(RotateAboutImageCenter(turned, -rotate_angle));
}

CropRect ImageRectToCropRect(const CropRect& image_rect, float straighten_angle, float rotate_angle,
                             float width, float height) {
  const YFrame frame(rotate_angle, width, height);
  const float zoom = StraightenZoom(width, height, straighten_angle);
  Quad corners = RectCorners(frame.FromFractions(RotateAboutImageCenter(image_rect, rotate_angle)));
  for (Point& corner : corners) corner = (corner - frame.center()) * zoom + frame.center();
  return frame.ToFractions(Normalized(RectOf(corners)));
}

bool SnapCropToDefaults(bool has_reference, const CropRect& reference, CropRect* crop) {
  constexpr CropRect kWholeImage;
  bool crops = false;
  for (const auto side : {&CropRect::left, &CropRect::top, &CropRect::right, &CropRect::bottom}) {
    if (has_reference && IsNearlyEqual(crop->*side, reference.*side)) {
      crop->*side = reference.*side;
    } else if (IsNearlyEqual(crop->*side, kWholeImage.*side)) {
      crop->*side = kWholeImage.*side;
    }
    crops |= crop->*side != kWholeImage.*side;
  }
  return crops;
}

CropRect FollowCrop(float rotate_angle, float old_straighten_angle, float new_straighten_angle,
                    float width, float height, const CropRect& crop) {
  const YFrame frame(rotate_angle, width, height);
  const float old_zoom = StraightenZoom(width, height, old_straighten_angle);
  const float new_zoom = StraightenZoom(width, height, new_straighten_angle);
  const float turn = new_straighten_angle - old_straighten_angle;

  // Turning back about its own centre first keeps the crop upright while the image carries it.
  const CropRect rect = frame.FromFractions(crop);
  Quad corners = RotateQuad(RectCorners(rect), -turn, rect.center());
  corners = RotateQuad(corners, turn, frame.center());
  for (Point& corner : corners) {
    corner = (corner - frame.center()) * new_zoom / old_zoom + frame.center();
  }
  return frame.ToFractions(RectOf(corners));
}

CropRect TurnCropClockwise(const CropRect& crop) {
  return {1 - crop.bottom, crop.left, 1 - crop.top, crop.right};
}

CropRect TurnCropCounterclockwise(const CropRect& crop) {
  return {crop.top, 1 - crop.right, crop.bottom, 1 - crop.left};
}

}  // namespace kelvra_editing_mobile
