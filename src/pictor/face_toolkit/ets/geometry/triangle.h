// A face of a mesh. Its tests and its map look at the x and y of its corners alone.
#pragma once

#include "pictor/face_toolkit/ets/geometry/rects.h"

namespace pictor {

class ets_Triangle3D : public ebs_Object {
  EBS_VALUE_CLASS(ets_Triangle3D, ebs_Object);

 public:
  // Takes the three vertices at the given positions; throws for one outside the array.
  ets_Triangle3D& set(const ets_Int3DVec& indices, const ets_Float3DVecArr& vertices);
  ets_Triangle3D& set(const ets_Int3DVec& indices, const ets_Float2DVecArr& vertices);

  // Approximate.
  bool equals(const ebs_Object& other) const override;

  // Its length is twice the area.
  ets_Float3DVec normal() const { return (p2 - p1).cross(p3 - p2); }

  ets_FloatRect boundingRect() const;

  // For either orientation. A point on a side is inside for just one of the two.
  bool inside(const ets_Float2DVec& point) const;

  // Takes the corners to the target's. For corners on one line, everything goes to the target's p1.
  ets_Float2DAlt alt(const ets_Triangle3D& target) const;

  ets_Float3DVec p1;
  ets_Float3DVec p2;
  ets_Float3DVec p3;
};

}  // namespace pictor
