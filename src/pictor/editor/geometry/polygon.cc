#include "pictor/editor/geometry/polygon.h"

#include <algorithm>

namespace kelvra_editing_mobile {
namespace {

constexpr int kCorners = 4;

Point Next(const Quad& quad, int i) { return quad[(i + 1) % kCorners]; }
Point Previous(const Quad& quad, int i) { return quad[(i + kCorners - 1) % kCorners]; }

float Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
float Cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
float Distance(Point a, Point b) { return std::sqrt(Dot(a - b, a - b)); }

bool IsOutside(const Quad& outline, Point point) {
  for (int i = 0; i < kCorners; ++i) {
    const float side = Cross(Next(outline, i) - outline[i], point - outline[i]);
    if (side < 0 && !IsNearlyEqual(side, 0)) return true;
  }
  return false;
}

// The share of the way from `from` to `to` that comes before the line of an edge; 1 when the way
// does not cross that line, or starts on it.
float ShareBeforeEdge(Point edge_start, Point edge_end, Point from, Point to) {
  const float length = Distance(from, to);
  if (IsNearlyEqual(length, 0)) return 1;
  const std::optional<Point> crossing = IntersectLines(edge_start, edge_end, from, to);
  if (!crossing) return 1;
  const float before = Distance(from, *crossing);
  const bool on_the_way = IsNearlyEqual(before + Distance(*crossing, to), length);
  return on_the_way && !IsNearlyEqual(before, 0) ? before / length : 1;
}

}  // namespace

std::optional<Point> IntersectLines(Point p1, Point p2, Point p3, Point p4) {
  const float denominator = Cross(p1 - p2, p3 - p4);
  if (IsNearlyEqual(denominator, 0)) return std::nullopt;
  return ((p3 - p4) * Cross(p1, p2) - (p1 - p2) * Cross(p3, p4)) / denominator;
}

Quad FitQuadInPolygon(Point reference, Quad quad, const Quad& outline) {
  float scale = 1;
  for (const Point corner : quad) {
    if (IsNearlyEqual(corner.x, reference.x) && IsNearlyEqual(corner.y, reference.y)) continue;
    for (int i = 0; i < kCorners; ++i) {
      // In a rectangle, the edge before this one points along this one's outward normal.
      if (!(Dot(outline[i] - Previous(outline, i), corner - reference) > 0)) continue;
      if (const auto crossing = IntersectLines(reference, corner, outline[i], Next(outline, i))) {
        scale = std::min(scale, Distance(reference, *crossing) / Distance(reference, corner));
      }
    }
  }
  for (Point& corner : quad) corner = LerpPoint(reference, corner, scale);
  return quad;
}

Quad LimitMoveInsidePolygon(const Quad& outline, const Quad& start, const Quad& fallback,
                            Quad target) {
  float share = 1;
  for (int i = 0; i < kCorners; ++i) {
    for (int j = 0; j < kCorners; ++j) {
      share = std::min(share, ShareBeforeEdge(outline[i], Next(outline, i), start[j], target[j]));
    }
  }
  for (int j = 0; j < kCorners; ++j) {
    target[j] = start[j] * (1 - share) + target[j] * share;
    if (IsOutside(outline, target[j])) return fallback;
  }
  return target;
}

}  // namespace kelvra_editing_mobile
