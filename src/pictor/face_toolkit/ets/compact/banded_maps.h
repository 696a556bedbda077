// Linear and affine maps whose matrices keep one band of each row, as floats ("sparse") or as a
// compact vector ("compact"). The rest of a row is zero. Reading refuses a band that leaves its
// row.
#pragma once

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ets/compact/compact_vec.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {

// What the two matrices share. `Bands` is the array that holds the bands.
template <class Bands>
class ets_TmplBandedMat : public ets_VectorMap {
 public:
  int32_t width() const { return widthE; }
  int32_t height() const { return heightE; }

  // The whole row, zeros included.
  ets_FloatVec row(int32_t index) const;
  ets_FloatMat toDense() const;

 protected:
  template <class Mat>
  static void describeBands(ebs_Schema<Mat>& s);
  void checkStoredBands() const;

  // The input must have width() elements.
  ets_FloatVec multiply(const ets_FloatVec& in) const;

  int32_t widthE = 0;
  int32_t heightE = 0;
  Bands vecArrE;
  ebs_IntArr offsArrE;  // The column at which each band starts.
};

// Also assignable from an ets_FloatMat.
class ets_SparseMat : public ets_TmplBandedMat<ets_FloatVecArr> {
  EBS_VALUE_CLASS(ets_SparseMat, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  using ets_TmplBandedMat::row;

  // Makes a matrix of zeros.
  void size(int32_t width, int32_t height);
  void clear() override { *this = ets_SparseMat(); }

  // Stores a whole row, less the elements at its ends that are below 1e-5 of its root mean square.
  void row(int32_t index, const ets_FloatVec& values);

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
};

class ets_CompactMat : public ets_TmplBandedMat<ebs_ObjectArr> {
  EBS_VALUE_CLASS(ets_CompactMat, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  const ets_CompactVec& band(int32_t index) const { return vecArrE.object<ets_CompactVec>(index); }

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
};

// Maps v to mat * v + vec.
template <class Mat>
class ets_TmplBandedAlt : public ets_VectorMap {
 public:
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override {
    mat.map(in, out);
    out += vec;
    return *this;
  }

  Mat mat;
  ets_FloatVec vec;
};

// Also assignable from an ets_FloatAlt.
class ets_SparseAlt : public ets_TmplBandedAlt<ets_SparseMat> {
  EBS_VALUE_CLASS(ets_SparseAlt, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  void clear() override { *this = ets_SparseAlt(); }
};

class ets_CompactAlt : public ets_TmplBandedAlt<ets_CompactMat> {
  EBS_VALUE_CLASS(ets_CompactAlt, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);
};

}  // namespace pictor
