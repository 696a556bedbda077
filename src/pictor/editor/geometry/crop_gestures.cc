#include "pictor/editor/geometry/crop_gestures.h"

#include <algorithm>
#include <bitset>

#include "base/logging.h"
#include "pictor/editor/geometry/crop_coordinates.h"
#include "pictor/editor/geometry/polygon.h"

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/mobile/magic_rectangle"

namespace kelvra_editing_mobile {
namespace {

// The diagonal of the smallest crop, in pixels.
constexpr float kMinStraightenedSize = 45.254833f;

// Indexed by Corner or by Side.
using Flags = std::bitset<4>;

// The straightened image in a YFrame: an upright box, turned about the frame's centre.
class VisibleImage {
 public:
  VisibleImage(const YFrame& frame, float straighten_angle, float zoom)
      : box_(frame.FromFractions(RectAround({0.5f, 0.5f}, zoom, zoom))),
        center_(frame.center()),
        angle_(straighten_angle) {}

  Quad outline() const { return RotateQuad(RectCorners(box_), angle_, center_); }

  // Limits each side of the rectangle to the reach of the box, turned or not.
  CropRect ClampToBounds(const CropRect& r) const {
    CropRect bounds = box_;
    for (const Point corner : outline()) bounds = Union(bounds, RectBetween(corner, corner));
    const auto x = [&](float v) { return std::min(std::max(v, bounds.left), bounds.right); };
    const auto y = [&](float v) { return std::min(std::max(v, bounds.top), bounds.bottom); };
    return {x(r.left), y(r.top), x(r.right), y(r.bottom)};
  }

  // Shifts the corners along the image's axes by their largest overshoot.
  Quad ShiftInside(const Quad& corners) const {
    Quad upright = RotateQuad(corners, -angle_, center_);
    Point shift;
    for (const Point corner : upright) {
      GrowShift(corner.x, box_.left, box_.right, &shift.x);
      GrowShift(corner.y, box_.top, box_.bottom, &shift.y);
    }
    for (Point& corner : upright) corner = corner + shift;
    return RotateQuad(upright, angle_, center_);
  }

 private:
  static void GrowShift(float position, float low, float high, float* shift) {
    if (std::fabs(*shift) < low - position) *shift = low - position;
    if (std::fabs(*shift) < position - high) *shift = high - position;
  }

  CropRect box_;
  Point center_;
  float angle_;
};

Flags FixedSides(Flags fixed_corners) {
  Flags sides;
  for (int i = 0; i < 4; ++i) sides[i] = fixed_corners[i] && fixed_corners[(i + 1) % 4];
  return sides;
}

// Pushes the moving sides out until the rectangle is `min_size` wide and high.
CropRect WithMinimumSize(CropRect rect, Flags fixed_corners, float min_size) {
  if (rect.width() < min_size) {
    if (fixed_corners[kLeftTop]) {
      rect.right = rect.left + min_size;
    } else {
      rect.left = rect.right - min_size;
    }
  }
  if (rect.height() < min_size) {
    if (fixed_corners[kRightTop]) {
      rect.bottom = rect.top + min_size;
    } else {
      rect.top = rect.bottom - min_size;
    }
  }
  return rect;
}

// With one fixed side, shrinks the rectangle to the aspect, but not below the minimum size. The
// corner at which that side starts stays in place.
CropRect ApplyForcedAspect(Flags fixed_sides, float aspect, float min_size, const CropRect& rect) {
  if (fixed_sides.count() != 1) return rect;
  Point size;
  if (rect.width() / rect.height() > aspect) {
    size = {rect.height() * aspect, rect.height()};
    if (size.x < min_size) size = {min_size, min_size / aspect};
  } else {
    size = {rect.width(), rect.width() / aspect};
    if (size.y < min_size) size = {min_size * aspect, min_size};
  }
  const float towards_x = fixed_sides[kRightSide] || fixed_sides[kBottomSide] ? 1 : -1;
  const float towards_y = fixed_sides[kBottomSide] || fixed_sides[kLeftSide] ? 1 : -1;
  const Point shift = {(rect.width() - size.x) / 2 * towards_x,
                       (rect.height() - size.y) / 2 * towards_y};
  return RectAround(rect.center() + shift, size.x, size.y);
}

// The size that has the aspect of `size`, and `min_size` as its shorter side.
Point SmallestSizeLike(Point size, float min_size) {
  if (size.x > size.y) return {min_size * size.x / size.y, min_size};
  return {min_size, min_size * size.y / size.x};
}

// The smallest crop of the rectangle's aspect that lies in its fixed corner.
CropRect SmallestCropAtFixedCorner(const CropRect& rect, Flags fixed_corners, float min_size) {
  const Point size = SmallestSizeLike({rect.width(), rect.height()}, min_size);
  const Point left_top = {fixed_corners[kLeftTop] ? rect.left : rect.right - size.x,
                          fixed_corners[kRightTop] ? rect.top : rect.bottom - size.y};
  return RectBetween(left_top, left_top + size);
}

CropRect MoveCorners(const VisibleImage& image, float min_size, Flags fixed_corners,
                     float forced_aspect, const CropRect& old_crop, CropRect target) {
  const Flags fixed_sides = FixedSides(fixed_corners);
  const bool drags_one_side = fixed_sides.count() == 1;
  if (drags_one_side) target = image.ClampToBounds(target);
  if (drags_one_side || fixed_sides.count() == 2) {
    target = WithMinimumSize(target, fixed_corners, min_size);
  }

  CropRect start = old_crop;
  if (!IsNearlyEqual(forced_aspect, 0)) {
    start = ApplyForcedAspect(fixed_sides, forced_aspect, min_size, start);
    target = ApplyForcedAspect(fixed_sides, forced_aspect, min_size, target);
  } else if (drags_one_side) {
    start = SmallestCropAtFixedCorner(target, fixed_corners, min_size);
  }
  return RectOf(LimitMoveInsidePolygon(image.outline(), RectCorners(start), RectCorners(old_crop),
                                       RectCorners(target)));
}

// Grows the rectangle about its centre, at its aspect, until its shorter side is `min_size`.
CropRect GrownToMinimumSize(const CropRect& rect, float min_size) {
  const float aspect = rect.width() / rect.height();
  Point growth;
  if (aspect > 1 && rect.height() < min_size) {
    growth = {min_size * aspect - rect.width(), min_size - rect.height()};
  } else if (aspect <= 1 && rect.width() < min_size) {
    growth = {min_size - rect.width(), min_size / aspect - rect.height()};
  }
  return RectBetween(Point{rect.left, rect.top} - growth / 2,
                     Point{rect.right, rect.bottom} + growth / 2);
}

// The upright crop of the same size whose centre has turned and zoomed with the image.
CropRect CarryWithImage(const CropRect& crop, Point image_center, float turn, float zoom) {
  const Point center = crop.center();
  Quad corners = RectCorners(crop);
  for (Point& corner : corners) {
    corner = (RotatePoint(corner, -turn, center) - center) / zoom + center;
    corner = (RotatePoint(corner, turn, image_center) - image_center) * zoom + image_center;
  }
  return RectOf(corners);
}

}  // namespace

CropRect MagicMove(float rotate_angle, float straighten_angle, float width, float height,
                   float scale, int moving_corners, float forced_aspect, const CropRect& old_crop,
                   const CropRect& proposed) {
  const YFrame frame(rotate_angle, width, height);
  const VisibleImage image(frame, straighten_angle,
                           StraightenZoom(width, height, straighten_angle) * scale);
  const CropRect target = frame.FromFractions(proposed);
  if (moving_corners == kAllCornersMove) {
    return frame.ToFractions(RectOf(image.ShiftInside(RectCorners(target))));
  }
  if (IsSideways(rotate_angle) && !IsNearlyEqual(forced_aspect, 0)) {
    forced_aspect = 1 / forced_aspect;
  }
  return frame.ToFractions(MoveCorners(image, frame.min_crop_size(), ~Flags(moving_corners),
                                       forced_aspect, frame.FromFractions(old_crop), target));
}

CropRect MagicPinch(float rotate_angle, float straighten_angle, float width, float height,
                    float scale, const CropRect& old_crop, const CropRect& proposed) {
  const YFrame frame(rotate_angle, width, height);
  const VisibleImage image(frame, straighten_angle,
                           StraightenZoom(width, height, straighten_angle) * scale);
  const Quad start = RectCorners(frame.FromFractions(old_crop));
  const CropRect grown = GrownToMinimumSize(frame.FromFractions(proposed), frame.min_crop_size());
  const Quad target = image.ShiftInside(RectCorners(grown));
  return frame.ToFractions(RectOf(LimitMoveInsidePolygon(image.outline(), start, start, target)));
}

CropRect MagicStraighten(float rotate_angle, float old_straighten_angle, float new_straighten_angle,
                         float width, float height, float forced_aspect, const CropRect& crop) {
  if (width < kMinStraightenedSize || height < kMinStraightenedSize) {
    LOG(ERROR) << "Image is too small.";
    return crop;
  }
  const YFrame frame(rotate_angle, width, height);
  const float min_size = frame.min_crop_size();
  const float new_zoom = StraightenZoom(width, height, new_straighten_angle);
  const CropRect carried = CarryWithImage(
      frame.FromFractions(crop), frame.center(), new_straighten_angle - old_straighten_angle,
      new_zoom / StraightenZoom(width, height, old_straighten_angle));
  Point size = {carried.width(), carried.height()};
  if (std::min(size.x, size.y) < min_size) size = SmallestSizeLike(size, min_size);

  const Quad outline = VisibleImage(frame, new_straighten_angle, new_zoom).outline();
  const auto move = [&](const Quad& from, const Quad& to) {
    return LimitMoveInsidePolygon(outline, from, from, to);
  };
  const auto centered = [&](Point s) { return RectCorners(RectAround(frame.center(), s.x, s.y)); };

  // The smallest square at the centre always fits. From there the crop grows to its aspect, then to
  // its size, and then slides to its place, each as far as the image allows.
  Quad smallest = centered({min_size, min_size});
  if (!IsNearlyEqual(forced_aspect, 0)) {
    const Quad shaped = centered(SmallestSizeLike({forced_aspect, 1}, min_size));
    smallest = move(smallest, shaped);
    if (smallest != shaped) {
      LOG(ERROR) << "Minimum size rectangle doesn't fit into rotated image!";
      return crop;
    }
  }
  const Quad grown = move(smallest, centered(size));
  const CropRect placed =
      RectAround(carried.center(), RectOf(grown).width(), RectOf(grown).height());
  return frame.ToFractions(RectOf(move(grown, RectCorners(placed))));
}

}  // namespace kelvra_editing_mobile
