#include "pictor/editor/geometry/crop_aspect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/numeric.h"
#include "pictor/editor/geometry/crop_coordinates.h"
#include "pictor/editor/geometry/polygon.h"

namespace kelvra_editing_mobile {
namespace {

// Displayed fractions with the origin at the centre and x scaled, so that a unit is equally long on
// both axes.
struct CenteredFrame {
  CropRect FromFractions(const CropRect& r) const {
    return {(r.left - 0.5f) * aspect, r.top - 0.5f, (r.right - 0.5f) * aspect, r.bottom - 0.5f};
  }
  CropRect ToFractions(const CropRect& r) const {
    return {r.left / aspect + 0.5f, r.top + 0.5f, r.right / aspect + 0.5f, r.bottom + 0.5f};
  }
  Quad Outline(float straighten_angle, float zoom) const {
    return RotateQuad(RectCorners(RectAround({}, aspect * zoom, zoom)), straighten_angle);
  }

  float aspect;
};

enum MovedSide { kMovedTop, kMovedLeft, kMovedBottom, kMovedRight };

// None unless exactly one side differs.
std::optional<MovedSide> OnlyMovedSide(const CropRect& a, const CropRect& b) {
  const std::array<bool, 4> moved = {!IsNearlyEqual(a.top, b.top), !IsNearlyEqual(a.left, b.left),
                                     !IsNearlyEqual(a.bottom, b.bottom),
                                     !IsNearlyEqual(a.right, b.right)};
  if (std::count(moved.begin(), moved.end(), true) != 1) return std::nullopt;
  return static_cast<MovedSide>(std::find(moved.begin(), moved.end(), true) - moved.begin());
}

Point MiddleOfOppositeSide(const CropRect& rect, MovedSide moved) {
  const Point center = rect.center();
  const Point middles[] = {
      {center.x, rect.bottom}, {rect.right, center.y}, {center.x, rect.top}, {rect.left, center.y}};
  return middles[moved];
}

// The size in fractions of the largest crop of an aspect. `span` is the old crop's extent, nearly
// 1, along the image's own x axis when `spans_x`, and else along its y axis.
Point LargestSize(float image_aspect, float desired_aspect, bool spans_x, float span) {
  if (spans_x) {
    const float height = span * image_aspect / desired_aspect;
    return height <= 1 ? Point{1, height} : Point{desired_aspect / image_aspect, 1};
  }
  const float width = span * desired_aspect / image_aspect;
  return width <= 1 ? Point{width, 1} : Point{1, image_aspect / desired_aspect};
}

// Shrinks the rectangle about its centre to wherever its diagonal from `from` to `to` leaves the
// outline.
CropRect ShrinkAlongDiagonal(CropRect rect, Point from, Point to, const Quad& outline) {
  for (int i = 0; i < 4; ++i) {
    const std::optional<Point> p = IntersectLines(from, to, outline[i], outline[(i + 1) % 4]);
    if (!p) continue;
    const double margin_x = std::min<double>(double{p->x} - rect.left, double{rect.right} - p->x);
    const double margin_y = std::min<double>(double{p->y} - rect.top, double{rect.bottom} - p->y);
    if (!(margin_x >= 0 && margin_y >= 0)) continue;
    rect.left += margin_x;
    rect.right -= margin_x;
    rect.top += margin_y;
    rect.bottom -= margin_y;
  }
  return rect;
}

// Whether the turn, rounded to whole quarter turns (halves upwards) and taken as a number of
// degrees whose remainder by 360 keeps its sign, is 90 or 270: a negative turn never is.
bool TurnsSideways(float rotate_angle) {
  const auto quarter_turns =
      base::SaturatingCast<int64_t>(std::floor(rotate_angle / (kPi / 2) + 0.5));
  return quarter_turns % 4 == 1 || quarter_turns % 4 == 3;
}

}  // namespace

float PlaceSegment(float center, float length) {
  const float start = center - length / 2;
  if (start <= 0) return 0;
  return start + length > 1 ? 1 - length : start;
}

CropRect ChangeToDesiredCropRect(float image_aspect, float rotate_angle, float straighten_angle,
                                 float desired_aspect, const CropRect& crop) {
  const auto is_positive = [](float aspect) { return aspect > 0 && !IsNearlyEqual(aspect, 0); };
  if (!is_positive(image_aspect) || !is_positive(desired_aspect)) return crop;

  float span_x = crop.width();
  float span_y = crop.height();
  if (TurnsSideways(rotate_angle)) {
    image_aspect = 1 / image_aspect;
    std::swap(span_x, span_y);
  }

  const bool spans_x = IsNearlyEqual(span_x, 1);
  if ((spans_x || IsNearlyEqual(span_y, 1)) && IsNearlyEqual(straighten_angle, 0)) {
    const Point size =
        LargestSize(image_aspect, desired_aspect, spans_x, spans_x ? span_x : span_y);
    const Point left_top = {PlaceSegment(crop.center().x, size.x),
                            PlaceSegment(crop.center().y, size.y)};
    return RectBetween(left_top, left_top + size);
  }

  if (IsNearlyEqual(crop.width() * image_aspect / crop.height(), desired_aspect)) return crop;
  const float area = crop.width() * crop.height() * image_aspect;
  return RectAround(crop.center(), std::sqrt(area * desired_aspect) / image_aspect,
                    std::sqrt(area / desired_aspect));
}

CropRect ResizeCropRectWithForcedAspectRatio(float forced_aspect, float rotate_angle,
                                             float straighten_angle, float width, float height,
                                             const CropRect& new_crop, const CropRect& old_crop) {
  if (IsNearlyEqual(new_crop, old_crop)) return new_crop;
  const bool sideways = IsSideways(rotate_angle);
  if (sideways && !IsNearlyEqual(forced_aspect, 0)) forced_aspect = 1 / forced_aspect;

  const CenteredFrame frame = {sideways ? height / width : width / height};
  const CropRect now = frame.FromFractions(new_crop);
  const CropRect before = frame.FromFractions(old_crop);
  if (!IsNearlyEqual(now.width() / now.height(), forced_aspect)) return new_crop;
  const std::optional<MovedSide> moved = OnlyMovedSide(now, before);
  if (!moved) return new_crop;

  // A drag along one axis is spread over the two sides of the other.
  const float drag_x = *moved == kMovedLeft ? now.left - before.left : before.right - now.right;
  const float drag_y = *moved == kMovedTop ? now.top - before.top : before.bottom - now.bottom;
  const Point spread = {drag_y * forced_aspect / 2, drag_x / forced_aspect / 2};
  const CropRect resized = RectBetween(Point{before.left, before.top} - spread,
                                       Point{before.right, before.bottom} + spread);

  const Quad outline =
      frame.Outline(straighten_angle, StraightenZoom(width, height, straighten_angle));
  return frame.ToFractions(
      RectOf(FitQuadInPolygon(MiddleOfOppositeSide(now, *moved), RectCorners(resized), outline)));
}

CropRect FitAndRotateRect(float width, float height, float old_straighten_angle,
                          float new_straighten_angle, const CropRect& crop) {
  const CenteredFrame frame = {width / height};
  const Quad outline = frame.Outline(new_straighten_angle, 1);

  CropRect r = frame.FromFractions(crop);
  const Point shift =
      RotatePoint(r.center(), new_straighten_angle - old_straighten_angle) - r.center();
  r = RectBetween(Point{r.left, r.top} + shift, Point{r.right, r.bottom} + shift);
  r = ShrinkAlongDiagonal(r, {r.left, r.top}, {r.right, r.bottom}, outline);
  r = ShrinkAlongDiagonal(r, {r.left, r.bottom}, {r.right, r.top}, outline);
  return frame.ToFractions(r);
}

}  // namespace kelvra_editing_mobile
