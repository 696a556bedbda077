// Arrays of vectors, matrices of any size, whose rows they are, and the affine map of vectors.
// Sizes are given as (width, height). Operands that do not fit throw an ert_Error.
#pragma once

#include "pictor/face_toolkit/ets/linear/maps.h"

namespace pictor {

// It is a vector map only so that a matrix is one: its own `map` throws.
class ets_FloatVecArr : public ets_VectorMap, public ert_TmplArr<ets_FloatVec> {
  EBS_VALUE_CLASS(ets_FloatVecArr, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  using ert_TmplArr::ert_TmplArr;

  // Whether the other array begins with approximately these vectors.
  bool equals(const ebs_Object& other) const override;
  void clear() override { release(); }
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
};

class ets_DoubleVecArr : public ebs_Object, public ert_TmplArr<ets_DoubleVec> {
  EBS_VALUE_CLASS(ets_DoubleVecArr, ebs_Object);

 public:
  using ert_TmplArr::ert_TmplArr;

  // Whether the other array begins with approximately these vectors.
  bool equals(const ebs_Object& other) const override;
  void clear() override { release(); }
};

// What the float and the double matrix share. Both also read an older form without header and
// version, and refuse stored rows of unequal length.
template <class Rows, class Mat>
class ets_TmplMat : public Rows {
 public:
  using Vec = typename Rows::value_type;
  using Number = typename Vec::value_type;
  using Rows::size;

  ets_TmplMat() = default;
  ets_TmplMat(int32_t width, int32_t height) { size(width, height); }
  ets_TmplMat(std::initializer_list<Vec> rows) : Rows(rows) {}

  int32_t height() const { return size(); }
  int32_t width() const { return this->empty() ? 0 : (*this)[0].size(); }

  // Elements in new storage are zero; others keep whatever they held.
  void size(int32_t width, int32_t height);
  void fill(Number value);
  void setIdentity(int32_t size);

  Vec operator*(const Vec& vec) const;

  // By Gauss-Jordan elimination with full pivoting. For a singular matrix the result means nothing,
  // and `success`, if given, becomes false.
  Mat inverse(bool* success = nullptr) const;
};

// Also assignable from an ets_SparseMat, an ets_CompactMat and an ets_DoubleMat.
class ets_FloatMat : public ets_TmplMat<ets_FloatVecArr, ets_FloatMat> {
  EBS_VALUE_CLASS(ets_FloatMat, ets_FloatVecArr);

 public:
  using ets_TmplMat::ets_TmplMat;
  using ets_TmplMat::operator*;

  // Both throw ert_RangeError for a column that the matrix does not have.
  ets_FloatVec column(int32_t index) const;
  void column(int32_t index, const ebs_FloatArr& values);

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  ets_FloatMat operator+(const ets_FloatMat& other) const;
  ets_FloatMat operator-(const ets_FloatMat& other) const;
  ets_FloatMat operator*(const ets_FloatMat& other) const;
  ets_FloatMat operator*(float factor) const;
  ets_FloatMat transpose() const;

  // A singular matrix stays as it is.
  ets_FloatMat& invert(bool* success = nullptr);

  // The x for which this * x = vec, as inverse() would find it.
  ets_FloatVec solve(const ets_FloatVec& vec, bool* success = nullptr) const;
};

class ets_DoubleMat : public ets_TmplMat<ets_DoubleVecArr, ets_DoubleMat> {
  EBS_VALUE_CLASS(ets_DoubleMat, ets_DoubleVecArr);

 public:
  using ets_TmplMat::ets_TmplMat;
};

// Maps v to mat * v + vec. Also assignable from an ets_SparseAlt and an ets_CompactAlt.
class ets_FloatAlt : public ets_VectorMap {
  EBS_VALUE_CLASS(ets_FloatAlt, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  bool equals(const ebs_Object& other) const override;
  void clear() override;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  ets_FloatMat mat;
  ets_FloatVec vec;
};

}  // namespace pictor
