// Closed polygons: arrays of corners, the last of which is joined to the first. They are not
// creatable by class id.
#pragma once

#include "pictor/face_toolkit/ets/geometry/rects.h"

namespace pictor {

class ets_FloatPolygon : public ets_Float2DVecArr {
  EBS_VALUE_CLASS(ets_FloatPolygon, ets_Float2DVecArr);

 public:
  using ets_Float2DVecArr::ets_Float2DVecArr;

  // Approximate.
  bool operator==(const ets_FloatPolygon& other) const { return sameElements(other); }

  // Without corners, the largest rectangle turned inside out.
  ets_FloatRect boundingBox() const;

  // Positive when the corners go counter-clockwise, with y pointing up.
  float area() const;

  // By the even-odd rule. Of the outline, the sides towards lower y and higher x count as inside.
  bool contains(float x, float y) const;

  ets_FloatPolygon& transform(const ets_VectorMap2D& map);

  // Becomes `polygon` as seen in a grid of width x height that is laid over the frame.
  ets_FloatPolygon& setRelative(const ets_FloatPolygon& polygon, const ets_FloatRect& frame,
                                int32_t width, int32_t height);
};

// Float corners are truncated.
class ets_IntPolygon : public ets_Int2DVecArr {
  EBS_VALUE_CLASS(ets_IntPolygon, ets_Int2DVecArr);

 public:
  ets_IntPolygon() = default;
  explicit ets_IntPolygon(const ets_FloatPolygon& polygon) { Base::operator=(polygon); }
  explicit ets_IntPolygon(const ets_IntRect& rect) { *this = rect; }
  explicit ets_IntPolygon(const ets_FloatRect& rect) { *this = rect; }

  ets_IntPolygon& operator=(const ets_IntRect& rect);
  ets_IntPolygon& operator=(const ets_FloatRect& rect) { return *this = ets_IntRect(rect); }

  // As that of ets_FloatPolygon.
  bool contains(int32_t x, int32_t y) const;
};

}  // namespace pictor
