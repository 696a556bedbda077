#include "pictor/face_toolkit/ets/geometry/polygons.h"

#include <cfloat>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr int32_t kMinCorners = 3;

// Counts the sides that a ray from the point towards higher x crosses. Each side includes its end
// of lower y alone, so a corner on the ray counts once where the outline passes through, and twice
// or not at all where it turns back. A side counts however little it rises: its ends lie on two
// sides of the ray, so the division is never by zero, and leaving out the flattest sides would
// break the parity.
template <class Polygon>
bool isInside(const Polygon& corners, const ets_Float2DVec& point) {
  if (corners.size() < kMinCorners) return false;
  bool inside = false;
  for (int32_t i = 0; i < corners.size(); ++i) {
    const ets_Float2DVec from(corners[i]);
    const ets_Float2DVec to(corners[(i + 1) % corners.size()]);
    if ((from.y <= point.y) == (to.y <= point.y)) continue;
    const float along = (from.y - point.y) / (from.y - to.y);
    inside ^= point.x <= from.x + (to.x - from.x) * along;
  }
  return inside;
}

// A polygon takes whatever its array takes.
template <class Polygon>
void describePolygon(ebs_Schema<Polygon>& s) {
  s.assigner([](Polygon& self, const ebs_Object& source) { self.Base::operator=(source); });
}

}  // namespace

EBS_DEFINE_ABSTRACT_VALUE_CLASS(ets_FloatPolygon);

void ets_FloatPolygon::describe(ebs_Schema<Self>& s) { describePolygon(s); }

ets_FloatRect ets_FloatPolygon::boundingBox() const {
  ets_FloatRect box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (const ets_Float2DVec& corner : *this) box.include(corner);
  return box;
}

float ets_FloatPolygon::area() const {
  if (size() < kMinCorners) return 0;
  float sum = 0;
  for (int32_t i = 0; i < size(); ++i) sum += (*this)[i].cross((*this)[(i + 1) % size()]);
  return 0.5f * sum;
}

bool ets_FloatPolygon::contains(float x, float y) const { return isInside(*this, {x, y}); }

ets_FloatPolygon& ets_FloatPolygon::transform(const ets_VectorMap2D& map) {
  for (ets_Float2DVec& corner : *this) corner = map * corner;
  return *this;
}

ets_FloatPolygon& ets_FloatPolygon::setRelative(const ets_FloatPolygon& polygon,
                                                const ets_FloatRect& frame, int32_t width,
                                                int32_t height) {
  *this = polygon;
  for (ets_Float2DVec& corner : *this) {
    const ets_Float2DVec offset = corner - frame.vecMin;
    corner = {width / frame.width() * offset.x, height / frame.height() * offset.y};
  }
  return *this;
}

EBS_DEFINE_ABSTRACT_VALUE_CLASS(ets_IntPolygon);

void ets_IntPolygon::describe(ebs_Schema<Self>& s) { describePolygon(s); }

ets_IntPolygon& ets_IntPolygon::operator=(const ets_IntRect& rect) {
  const ets_Int2DVec corners[] = {
      rect.vecMin, {rect.x2(), rect.y1()}, rect.vecMax, {rect.x1(), rect.y2()}};
  assignValues(corners, std::size(corners));
  return *this;
}

bool ets_IntPolygon::contains(int32_t x, int32_t y) const {
  return isInside(*this, ets_Float2DVec(x, y));
}

}  // namespace pictor
