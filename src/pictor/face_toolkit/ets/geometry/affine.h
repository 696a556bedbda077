// Affine transforms of 2D and 3D points, which map p to mat * p + vec. A new one is all zero, and
// not the identity; so is the inverse of a singular one.
#pragma once

#include "pictor/face_toolkit/ets/geometry/alt_type.h"
#include "pictor/face_toolkit/ets/geometry/matrices.h"

namespace pictor {

class ets_Float3DAlt;

// Assigning an ets_Float3DAlt takes its 2D part.
class ets_Float2DAlt final : public ets_VectorMap2D {
  EBS_VALUE_CLASS(ets_Float2DAlt, ets_VectorMap2D);

 public:
  ets_Float2DAlt() = default;
  EBS_ASSIGNS_THROUGH(ets_VectorMap2D);
  ets_Float2DAlt(const ets_Float2DVec& vecA, const ets_Float2DMat& matA) : mat(matA), vec(vecA) {}
  explicit ets_Float2DAlt(const ets_Float3DAlt& alt);

  static ets_Float2DAlt identity() { return {{}, ets_Float2DMat::identity()}; }

  // The transform with that matrix which takes `from` to `to`.
  static ets_Float2DAlt taking(const ets_Float2DVec& from, const ets_Float2DVec& to,
                               const ets_Float2DMat& mat) {
    return {to - mat * from, mat};
  }

  ets_Float2DVec operator*(const ets_Float2DVec& p) const override {
    return vec + mat.column(0) * p.x + mat.column(1) * p.y;
  }
  const ets_VectorMap2D& map(const ets_Float2DVec& in, ets_Float2DVec& out) const override;

  // The transform that applies `first` and then this one.
  ets_Float2DAlt operator*(const ets_Float2DAlt& first) const {
    return {*this * first.vec, mat * first.mat};
  }

  // The matrices are compared exactly, and the translations approximately.
  bool equals(const ebs_Object& other) const override;

  ets_Float2DAlt& invert();
  ets_Float2DAlt& setIdentity() { return *this = identity(); }
  ets_Float2DAlt& setRotation(float angle, const ets_Float2DVec& center);
  ets_Float2DAlt& setScale(float factor, const ets_Float2DVec& center);

  ets_Float2DMat mat;
  ets_Float2DVec vec;
};

// An ets_Float2DAlt converts to the transform that leaves z alone. Text may also state a scaling,
// as "center = ( 0, 0, 0 ) scale = 2".
class ets_Float3DAlt final : public ets_VectorMap3D {
  EBS_VALUE_CLASS(ets_Float3DAlt, ets_VectorMap3D);

 public:
  ets_Float3DAlt() = default;
  ets_Float3DAlt(const ets_Float3DVec& vecA, const ets_Float3DMat& matA) : mat(matA), vec(vecA) {}
  explicit ets_Float3DAlt(const ets_Float2DAlt& alt) { setIdentity().setXY(alt); }
  explicit ets_Float3DAlt(const ebs_Object& source) { *this = source; }

  static ets_Float3DAlt identity() { return {{}, ets_Float3DMat::identity()}; }

  // The transform with that matrix which takes `from` to `to`.
  static ets_Float3DAlt taking(const ets_Float3DVec& from, const ets_Float3DVec& to,
                               const ets_Float3DMat& mat) {
    return {to - mat * from, mat};
  }

  ets_Float3DVec operator*(const ets_Float3DVec& p) const override {
    return vec + mat.column(0) * p.x + mat.column(1) * p.y + mat.column(2) * p.z;
  }
  const ets_VectorMap3D& map(const ets_Float3DVec& in, ets_Float3DVec& out) const override;

  // The transform that applies `first` and then this one.
  ets_Float3DAlt operator*(const ets_Float3DAlt& first) const {
    return {*this * first.vec, mat * first.mat};
  }

  // Approximate.
  bool equals(const ebs_Object& other) const override;

  ets_Float3DAlt& invert();
  ets_Float3DAlt& setIdentity() { return *this = identity(); }
  ets_Float3DAlt& setScale(float factor, const ets_Float3DVec& center);

  // The upper left of the matrix, and the x and y of the translation.
  ets_Float2DAlt xy() const;
  ets_Float3DAlt& setXY(const ets_Float2DAlt& alt);

  ets_Float3DMat mat;
  ets_Float3DVec vec;

 private:
  void readEitherForm(esm_InStream& in);
};

}  // namespace pictor
