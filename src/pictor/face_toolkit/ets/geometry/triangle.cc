#include "pictor/face_toolkit/ets/geometry/triangle.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

template <class Vertices>
ets_Triangle3D& pickCorners(ets_Triangle3D& triangle, const ets_Int3DVec& indices,
                            const Vertices& vertices) {
  // Checked: a face naming a vertex the mesh does not have throws, where it would read past it.
  triangle.p1 = vertices.at(indices.x);
  triangle.p2 = vertices.at(indices.y);
  triangle.p3 = vertices.at(indices.z);
  return triangle;
}

bool isLeftOf(const ets_Float2DVec& point, const ets_Float3DVec& from, const ets_Float3DVec& to) {
  return (to.x - from.x) * (point.y - from.y) > (to.y - from.y) * (point.x - from.x);
}

// Its columns are the two sides that leave p1.
ets_Float2DMat sidesOf(const ets_Triangle3D& triangle) {
  const ets_Float3DVec first = triangle.p2 - triangle.p1;
  const ets_Float3DVec second = triangle.p3 - triangle.p1;
  return {first.x, second.x, first.y, second.y};
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(ets_Triangle3D);

void ets_Triangle3D::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("p1 = ", &Self::p1);
  s.field("p2 = ", &Self::p2);
  s.field("p3 = ", &Self::p3);
}

ets_Triangle3D& ets_Triangle3D::set(const ets_Int3DVec& indices,
                                    const ets_Float3DVecArr& vertices) {
  return pickCorners(*this, indices, vertices);
}

ets_Triangle3D& ets_Triangle3D::set(const ets_Int3DVec& indices,
                                    const ets_Float2DVecArr& vertices) {
  return pickCorners(*this, indices, vertices);
}

bool ets_Triangle3D::equals(const ebs_Object& object) const {
  const auto* other = ebs_cast<ets_Triangle3D>(&object);
  return other && p1 == other->p1 && p2 == other->p2 && p3 == other->p3;
}

ets_FloatRect ets_Triangle3D::boundingRect() const {
  return ets_FloatRect(p1.xy(), p1.xy()).include(p2.xy()).include(p3.xy());
}

bool ets_Triangle3D::inside(const ets_Float2DVec& point) const {
  const bool side = isLeftOf(point, p1, p2);
  return side == isLeftOf(point, p2, p3) && side == isLeftOf(point, p3, p1);
}

ets_Float2DAlt ets_Triangle3D::alt(const ets_Triangle3D& target) const {
  return ets_Float2DAlt::taking(p1.xy(), target.p1.xy(), sidesOf(target) * sidesOf(*this).invert());
}

}  // namespace pictor
