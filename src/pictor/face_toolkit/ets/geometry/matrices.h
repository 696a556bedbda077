// 2 x 2 and 3 x 3 matrices. They start as zero, hold m[row][column], and map a vector v to M v.
// Angles are in radians. A singular matrix is never an error: its inverse is the zero matrix.
#pragma once

#include "pictor/face_toolkit/ert/ptr.h"
#include "pictor/face_toolkit/ets/geometry/point_maps.h"
#include "pictor/face_toolkit/ets/geometry/vector_arrays.h"

namespace pictor {

class ets_Float2DMat final : public ets_VectorMap2D {
  EBS_VALUE_CLASS(ets_Float2DMat, ets_VectorMap2D);

 public:
  ets_Float2DMat() = default;
  EBS_ASSIGNS_THROUGH(ets_VectorMap2D);
  ets_Float2DMat(float m00, float m01, float m10, float m11) : m{{m00, m01}, {m10, m11}} {}

  static ets_Float2DMat scaling(float factor) { return {factor, 0, 0, factor}; }
  static ets_Float2DMat identity() { return scaling(1); }

  ets_Float2DVec row(int32_t r) const { return {m[r][0], m[r][1]}; }
  ets_Float2DVec column(int32_t c) const { return {m[0][c], m[1][c]}; }

  ets_Float2DVec operator*(const ets_Float2DVec& v) const override {
    return {row(0) * v, row(1) * v};
  }
  const ets_VectorMap2D& map(const ets_Float2DVec& in, ets_Float2DVec& out) const override;

  ets_Float2DMat operator*(const ets_Float2DMat& other) const;
  ets_Float2DMat& operator*=(float factor);

  // Exact.
  bool operator==(const ets_Float2DMat& other) const;

  float det() const { return row(0).cross(row(1)); }
  ets_Float2DMat& invert();

  // Counter-clockwise, with y pointing up.
  ets_Float2DMat& setRotation(float angle);

  float m[2][2] = {};
};

// Also reads data that has no class header.
class ets_Float3DMat final : public ets_VectorMap3D {
  EBS_VALUE_CLASS(ets_Float3DMat, ets_VectorMap3D);

 public:
  ets_Float3DMat() = default;
  ets_Float3DMat(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                 float m21, float m22)
      : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}

  static ets_Float3DMat fromRows(const ets_Float3DVec& a, const ets_Float3DVec& b,
                                 const ets_Float3DVec& c) {
    return {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
  }
  static ets_Float3DMat scaling(float f) { return {f, 0, 0, 0, f, 0, 0, 0, f}; }
  static ets_Float3DMat identity() { return scaling(1); }
  void setZero() { *this = ets_Float3DMat(); }

  ets_Float3DVec row(int32_t r) const { return {m[r][0], m[r][1], m[r][2]}; }
  ets_Float3DVec column(int32_t c) const { return {m[0][c], m[1][c], m[2][c]}; }
  ets_Float3DMat transposed() const { return fromRows(column(0), column(1), column(2)); }

  ets_Float3DVec operator*(const ets_Float3DVec& v) const override {
    return {row(0) * v, row(1) * v, row(2) * v};
  }
  const ets_VectorMap3D& map(const ets_Float3DVec& in, ets_Float3DVec& out) const override;

  ets_Float3DMat operator+(const ets_Float3DMat& other) const;
  ets_Float3DMat& operator+=(const ets_Float3DMat& other) { return *this = *this + other; }
  ets_Float3DMat operator*(const ets_Float3DMat& other) const;
  ets_Float3DMat& operator*=(float factor);
  friend ets_Float3DMat operator*(float factor, ets_Float3DMat mat) { return mat *= factor; }

  // Approximate.
  bool operator==(const ets_Float3DMat& other) const;

  float det() const;
  ets_Float3DMat inverse() const;
  ets_Float3DMat& invert() { return *this = inverse(); }

  // Scales to a determinant of 1 or -1, unless it is 0.
  ets_Float3DMat& normalizeDeterminant();
  ets_Float3DMat& normalizeColumns();

  ets_Float3DMat& setZRotation(float angle);

  // Turns the z axis by `angle` towards the azimuth `direction`.
  ets_Float3DMat& setTiltRotation(float direction, float angle);

  // About the vector, by its length.
  ets_Float3DMat& setRotation(const ets_Float3DVec& rotation);

  // A rotation is a turn about z by inPlaneAngle(), followed by the tilt that these two describe.
  float tiltAngle() const;
  float tiltDirection() const;
  float inPlaneAngle() const;

  float m[3][3] = {};
};

class ets_Float3DMatArr : public ets_TmplObjectArr<ets_Float3DMat> {
  EBS_VALUE_CLASS(ets_Float3DMatArr, ebs_Object);

 public:
  using ets_TmplObjectArr::ets_TmplObjectArr;
};

// The double matrices are plain values, stored without a class header. The 3D one is counted
// like the toolkit's objects, starting at 1, so that a counted pointer can share it.

struct ets_Double2DMat {
  ets_Double2DMat() = default;
  ets_Double2DMat(double m00, double m01, double m10, double m11) : m{{m00, m01}, {m10, m11}} {}

  ets_Double2DVec operator*(const ets_Double2DVec& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y, m[1][0] * v.x + m[1][1] * v.y};
  }

  static const ebs_ClassId& classId();
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  double m[2][2] = {};
};

struct ets_Double3DMat : ert_RefCounter {
  // Approximate.
  bool operator==(const ets_Double3DMat& other) const;

  static const ebs_ClassId& classId();
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  double m[3][3] = {};
};

}  // namespace pictor
