// The interfaces of everything that maps a 2D or a 3D point, and a chain of 2D maps.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

class ets_VectorMap2D : public ebs_Object {
  EBS_VALUE_CLASS(ets_VectorMap2D, ebs_Object);

 public:
  // Assignment through this type; each class makes it its class-checked assignment
  // (EBS_ASSIGNS_THROUGH), which this type's own class-checked assignment then runs.
  virtual ets_VectorMap2D& operator=(const ets_VectorMap2D&) { return *this; }

  // The two may be the same vector.
  virtual const ets_VectorMap2D& map(const ets_Float2DVec& in, ets_Float2DVec& out) const = 0;

  ets_Float2DVec apply(const ets_Float2DVec& point) const {
    ets_Float2DVec result;
    map(point, result);
    return result;
  }

  // The same up to rounding.
  virtual ets_Float2DVec operator*(const ets_Float2DVec& point) const { return apply(point); }

 protected:
  ets_VectorMap2D() = default;
  ets_VectorMap2D(const ets_VectorMap2D&) = default;
};

class ets_VectorMap3D : public ebs_Object {
  EBS_VALUE_CLASS(ets_VectorMap3D, ebs_Object);

 public:
  // The two may be the same vector.
  virtual const ets_VectorMap3D& map(const ets_Float3DVec& in, ets_Float3DVec& out) const = 0;

  ets_Float3DVec apply(const ets_Float3DVec& point) const {
    ets_Float3DVec result;
    map(point, result);
    return result;
  }
  ets_Float3DVec transform(const ets_Float3DVec& point) const { return apply(point); }

  // The same up to rounding.
  virtual ets_Float3DVec operator*(const ets_Float3DVec& point) const { return apply(point); }
};

// Applies the maps of a collection in turn, and throws at an element that is no 2D map. Assigning
// a collection makes a clone of it the chain.
class ets_VectorMap2DArr : public ets_VectorMap2D {
  EBS_CLASS(ets_VectorMap2DArr, ets_VectorMap2D);

 public:
  ets_VectorMap2DArr() = default;
  EBS_ASSIGNS_THROUGH(ets_VectorMap2D);

  const ets_VectorMap2D& map(const ets_Float2DVec& in, ets_Float2DVec& out) const override;
  void resolveFileRefs() override { mapArrRefE.resolveFileRefs(); }
  void clear() override { mapArrRefE.release(); }

  ebs_ObjectRef mapArrRefE;
};

}  // namespace pictor
