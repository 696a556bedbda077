// Points, rectangles and turns: the plane geometry that the editor and its preview share. The y
// axis points down, so a positive angle turns clockwise on the screen.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace kelvra_editing_mobile {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kSqrt2 = 1.4142135623730951;

inline bool IsNear(float a, float b, float tolerance) { return std::fabs(a - b) < tolerance; }

// What "equal" means for the editor's floats.
inline bool IsNearlyEqual(float a, float b) { return IsNear(a, b, 0.001f); }

struct Point {
  float x = 0;
  float y = 0;
};

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point p, float factor) { return {p.x * factor, p.y * factor}; }
inline Point operator/(Point p, float divisor) { return {p.x / divisor, p.y / divisor}; }
inline bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }

inline Point LerpPoint(Point from, Point to, float t) { return from + (to - from) * t; }

inline Point RotatePoint(Point point, float angle, Point center = {}) {
  const float cos = std::cos(angle);
  const float sin = std::sin(angle);
  const Point p = point - center;
  return {p.x * cos - p.y * sin + center.x, p.y * cos + p.x * sin + center.y};
}

// As it starts, the whole of an image in fractions.
struct CropRect {
  float width() const { return right - left; }
  float height() const { return bottom - top; }
  Point center() const { return {(left + right) * 0.5f, (top + bottom) * 0.5f}; }

  float left = 0;
  float top = 0;
  float right = 1;
  float bottom = 1;
};

inline bool IsNearlyEqual(const CropRect& a, const CropRect& b) {
  return IsNearlyEqual(a.left, b.left) && IsNearlyEqual(a.top, b.top) &&
         IsNearlyEqual(a.right, b.right) && IsNearlyEqual(a.bottom, b.bottom);
}

inline CropRect RectBetween(Point left_top, Point right_bottom) {
  return {left_top.x, left_top.y, right_bottom.x, right_bottom.y};
}

inline CropRect Union(const CropRect& a, const CropRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

inline CropRect RectAround(Point center, float width, float height) {
  const Point half = {width * 0.5f, height * 0.5f};
  return RectBetween(center - half, center + half);
}

// Four corners, clockwise. Side i runs from corner i to the next.
using Quad = std::array<Point, 4>;
enum Corner { kLeftTop, kRightTop, kRightBottom, kLeftBottom };
enum Side { kTopSide, kRightSide, kBottomSide, kLeftSide };

inline Quad RectCorners(const CropRect& r) {
  return {{{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}}};
}

// The inverse of RectCorners().
inline CropRect RectOf(const Quad& corners) {
  return RectBetween(corners[kLeftTop], corners[kRightBottom]);
}

inline Quad RotateQuad(Quad corners, float angle, Point center = {}) {
  for (Point& corner : corners) corner = RotatePoint(corner, angle, center);
  return corners;
}

}  // namespace kelvra_editing_mobile
