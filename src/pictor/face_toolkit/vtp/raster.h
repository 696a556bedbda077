// The scan conversion that the renderer and the light fit share: the pixels whose centres a
// triangle covers, row by row, with nearest-integer (ties to even) span ends, right and bottom
// ends exclusive.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

namespace vtp_internal {

inline int32_t nearest(float value) { return static_cast<int32_t>(std::lrint(value)); }

// The x of the line through p and q at height y; a horizontal line keeps p's x. The upper end is
// always the base, so that the two triangles of an edge find the very same x and leave no gap.
inline float lineX(ets_Float2DVec p, ets_Float2DVec q, float y) {
  if (q.y < p.y || (q.y == p.y && q.x < p.x)) std::swap(p, q);
  const float slope = q.y == p.y ? 0.0f : (q.x - p.x) / (q.y - p.y);
  return p.x + (y - p.y) * slope;
}

}  // namespace vtp_internal

// Calls visit(row, rowCentre, firstColumn, endColumn) for every row of a width x height image
// whose span is not empty. False for a triangle with two equal corners (after sorting by y), which
// draws nothing.
template <class Visit>
bool vtp_scanTriangle(ets_Float2DVec c, ets_Float2DVec d, ets_Float2DVec e, int32_t width,
                      int32_t height, Visit&& visit) {
  using vtp_internal::lineX;
  using vtp_internal::nearest;
  // c lowest on screen (largest y), e highest.
  if (c.y < d.y) std::swap(c, d);
  if (d.y < e.y) std::swap(d, e);
  if (c.y < d.y) std::swap(c, d);
  const auto same = [](const ets_Float2DVec& a, const ets_Float2DVec& b) {
    return a.x == b.x && a.y == b.y;
  };
  if (same(c, d) || same(e, d)) return false;

  // The long edge e-c bounds one side of every row, the two short edges through d the other; the
  // long edge is on the right when it passes the height of d right of d. Each edge is evaluated as
  // itself, never from the point where the long one passes d, so that a neighbour finds the same x.
  const float fraction = c.y == e.y ? 0.0f : (d.y - e.y) / (c.y - e.y);
  const bool longOnRight = !(d.x > e.x + (c.x - e.x) * fraction);

  const int32_t firstRow = std::max(0, nearest(e.y));
  const int32_t endRow = std::min(nearest(c.y), height);
  for (int32_t row = firstRow; row < endRow; ++row) {
    const float yc = row + 0.5f;
    const float shortX = lineX(d.y > yc ? e : c, d, yc);
    const float longX = lineX(e, c, yc);
    const int32_t first = std::max(0, nearest(longOnRight ? shortX : longX));
    const int32_t end = std::min(nearest(longOnRight ? longX : shortX), width);
    if (first < end) visit(row, yc, first, end);
  }
  return true;
}

}  // namespace pictor
