#include "pictor/face_toolkit/ets/geometry/rects.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

template <class T, class Rect>
void ets_TmplRect<T, Rect>::writeValue(esm_OutStream& out) const {
  out.label("vecMin = ") << vecMin;
  out.label(" vecMax = ") << vecMax;
  out.label(" ");
}

template <class T, class Rect>
void ets_TmplRect<T, Rect>::readValue(esm_InStream& in) {
  in.field("vecMin =", vecMin);
  in.field("vecMax =", vecMax);
}

template class ets_TmplRect<float, ets_FloatRect>;
template class ets_TmplRect<int32_t, ets_IntRect>;

EBS_DEFINE_VALUE_CLASS(ets_FloatRect);

void ets_FloatRect::describe(ebs_Schema<Self>& s) {
  s.custom(&Self::writeValue, &Self::readValue);
  s.assignFrom<ets_IntRect>([](Self& self, const ets_IntRect& rect) { self = Self(rect); });
  s.assignFrom<ets_FloatRectObj>([](Self& self, const ets_FloatRectObj& box) { self = box.rect; });
}

ets_FloatRect::ets_FloatRect(const ets_IntRect& rect)
    : ets_TmplRect(Vec(rect.vecMin), Vec(rect.vecMax)) {}

void ets_FloatRect::set(const Vec& center, float width, float height) {
  const ets_Double2DVec middle(center);
  const ets_Double2DVec half(width * 0.5, height * 0.5);
  set(Vec(middle - half), Vec(middle + half));
}

ets_FloatRect ets_FloatRect::scaled(float factor) const {
  const Vec middle = center();
  return {middle + factor * (vecMin - middle), middle + factor * (vecMax - middle)};
}

ets_Float2DAlt ets_FloatRect::alt(const ets_FloatRect& target, ets_AltType type) const {
  constexpr double kMinDiagonal = 1e-20;
  switch (type) {
    case ets_IDENTITY:
      return ets_Float2DAlt::identity();
    case ets_TRANS:
      return {target.center() - center(), ets_Float2DMat::identity()};
    case ets_TRANS_SCALE:
    case ets_RIGID:
    case ets_LINEAR:
    case ets_RIGID_MIRROR: {
      const float scale = target.diagonal() / std::max(diagonal(), kMinDiagonal);
      return {target.center() - scale * center(), ets_Float2DMat::scaling(scale)};
    }
    default:
      throw ert_Error(
          "ets_Float2DAlt ets_FloatRect::alt( const ets_FloatRect& rectA, ets_AltType altTypeA ) "
          "const: altType '%s' is not handled",
          ets_string(type));
  }
}

ets_FloatRect& ets_FloatRect::expand(float margin) {
  vecMax += {margin, margin};
  vecMin = {std::min(x1() - margin, x2()), std::min(y1() - margin, y2())};
  return *this;
}

ets_FloatRect& ets_FloatRect::include(const Vec& point) {
  set(std::min(x1(), point.x), std::min(y1(), point.y), std::max(x2(), point.x),
      std::max(y2(), point.y));
  return *this;
}

ets_FloatRect& ets_FloatRect::transform(const ets_VectorMap2D& map) {
  set(map * vecMin, map * vecMax);
  return *this;
}

ets_FloatRect& ets_FloatRect::setRelative(const ets_FloatRect& rect, const ets_IntRect& frame,
                                          int32_t width, int32_t height) {
  const auto place = [&](const Vec& corner) {
    const ets_Double2DVec offset(corner - Vec(frame.vecMin));
    return Vec(offset.x * width / frame.width(), offset.y * height / frame.height());
  };
  set(place(rect.vecMin), place(rect.vecMax));
  return *this;
}

EBS_DEFINE_VALUE_CLASS(ets_IntRect);

void ets_IntRect::describe(ebs_Schema<Self>& s) {
  s.custom(&Self::writeValue, &Self::readValue);
  s.assignFrom<ets_FloatRect>([](Self& self, const ets_FloatRect& rect) { self = Self(rect); });
}

ets_IntRect& ets_IntRect::import(const ets_FloatRect& rect, ebs_FloatConvType type) {
  vecMin.import(rect.vecMin, type);
  vecMax.import(rect.vecMax, type);
  return *this;
}

EBS_DEFINE_VALUE_CLASS(ets_FloatRectObj);

void ets_FloatRectObj::describe(ebs_Schema<Self>& s) { s.field("", &Self::rect).suffix(""); }

}  // namespace pictor
