// Keeping moving corners inside a convex outline.
#pragma once

#include <optional>

#include "pictor/editor/geometry/plane.h"

namespace kelvra_editing_mobile {

// Where the line through p1 and p2 meets the line through p3 and p4; none when they are nearly
// parallel.
std::optional<Point> IntersectLines(Point p1, Point p2, Point p3, Point p4);

// Shrinks `quad` towards `reference` until it lies inside `outline`, a turned rectangle.
Quad FitQuadInPolygon(Point reference, Quad quad, const Quad& outline);

// Moves the corners together from `start` towards `target`, and stops when the first one meets the
// outline. Returns `fallback` when a corner ends up outside even so.
Quad LimitMoveInsidePolygon(const Quad& outline, const Quad& start, const Quad& fallback,
                            Quad target);

}  // namespace kelvra_editing_mobile
