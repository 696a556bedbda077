// Rectangles whose sides are parallel to the axes. A new one is all zero. Nothing keeps vecMin
// below vecMax, unless an operation says so.
#pragma once

#include "pictor/face_toolkit/ets/geometry/affine.h"

namespace pictor {

class ets_IntRect;

// What the float and the integer rectangle share.
template <class T, class Rect>
class ets_TmplRect : public ebs_Object {
 public:
  using Vec = ets_Tmpl2DVec<T>;

  ets_TmplRect() = default;
  ets_TmplRect(T x1, T y1, T x2, T y2) : vecMin(x1, y1), vecMax(x2, y2) {}
  ets_TmplRect(const Vec& min, const Vec& max) : vecMin(min), vecMax(max) {}

  void set(T x1, T y1, T x2, T y2) { set(Vec(x1, y1), Vec(x2, y2)); }
  void set(Vec min, Vec max) {
    vecMin = min;
    vecMax = max;
  }

  T x1() const { return vecMin.x; }
  T y1() const { return vecMin.y; }
  T x2() const { return vecMax.x; }
  T y2() const { return vecMax.y; }
  T width() const { return (vecMax - vecMin).x; }
  T height() const { return (vecMax - vecMin).y; }
  T area() const { return static_cast<typename Vec::Number>(width()) * height(); }
  bool isEmpty() const { return x1() == x2() || y1() == y2(); }

  // Without an overlap, an empty rectangle at the larger minimum.
  Rect intersection(const Rect& other) const {
    const T left = std::max(x1(), other.x1());
    const T top = std::max(y1(), other.y1());
    return Rect(left, top, std::max(std::min(x2(), other.x2()), left),
                std::max(std::min(y2(), other.y2()), top));
  }

  // Compares the corners, approximately for floats. `equals` compares only the classes.
  bool operator==(const Rect& other) const {
    return vecMin == other.vecMin && vecMax == other.vecMax;
  }
  bool operator!=(const Rect& other) const { return !(*this == other); }

  // The stream form behind the class header.
  void writeValue(esm_OutStream& out) const;
  void readValue(esm_InStream& in);

  Vec vecMin;
  Vec vecMax;
};

// Also assignable from an ets_IntRect and an ets_FloatRectObj.
class ets_FloatRect : public ets_TmplRect<float, ets_FloatRect> {
  EBS_VALUE_CLASS(ets_FloatRect, ebs_Object);

 public:
  using ets_TmplRect::ets_TmplRect;
  using ets_TmplRect::set;
  ets_FloatRect() = default;
  ets_FloatRect(const Vec& center, float width, float height) { set(center, width, height); }
  explicit ets_FloatRect(const ets_IntRect& rect);
  explicit ets_FloatRect(const ebs_Object& source) { *this = source; }

  void set(const Vec& center, float width, float height);

  Vec center() const { return (vecMin + vecMax) * 0.5f; }
  double diagonal() const { return (vecMax - vecMin).norm(); }

  // About the centre.
  ets_FloatRect scaled(float factor) const;

  // The translation, or the uniform scaling and translation, that takes this rectangle as near to
  // the target as the type allows. Throws for the per-axis and the least-squares types.
  ets_Float2DAlt alt(const ets_FloatRect& target, ets_AltType type) const;

  // A negative margin shrinks it, at most until vecMin meets vecMax.
  ets_FloatRect& expand(float margin);

  // Moves the corners, if need be, to take in the point.
  ets_FloatRect& include(const Vec& point);

  // Maps the two corners, without putting them in order again.
  ets_FloatRect& transform(const ets_VectorMap2D& map);

  // Becomes `rect` as seen in a grid of width x height that is laid over the frame.
  ets_FloatRect& setRelative(const ets_FloatRect& rect, const ets_IntRect& frame, int32_t width,
                             int32_t height);
};

// vecMax lies outside. Also assignable from an ets_FloatRect, by truncation.
class ets_IntRect : public ets_TmplRect<int32_t, ets_IntRect> {
  EBS_VALUE_CLASS(ets_IntRect, ebs_Object);

 public:
  using ets_TmplRect::ets_TmplRect;
  ets_IntRect() = default;
  explicit ets_IntRect(const ets_FloatRect& rect)
      : ets_TmplRect(Vec(rect.vecMin), Vec(rect.vecMax)) {}

  bool contains(int32_t x, int32_t y) const {
    return x >= x1() && x < x2() && y >= y1() && y < y2();
  }

  ets_IntRect& import(const ets_FloatRect& rect, ebs_FloatConvType type);
};

using ets_IntRectArr = ert_TmplArr<ets_IntRect>;

class ets_FloatRectObj : public ebs_Object {
  EBS_VALUE_CLASS(ets_FloatRectObj, ebs_Object);

 public:
  ets_FloatRect rect;
};

}  // namespace pictor
