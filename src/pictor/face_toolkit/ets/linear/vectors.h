// Vectors of any length.
//
// In a sum or a difference an empty vector counts as zero; two other sizes must be equal, or an
// ert_Error is thrown.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"

namespace pictor {

// Also assignable from an ets_DoubleVec, an ets_CompactVec, and the magnitudes of an ets_ComplexVec
// or an ets_AbsPhaseVec.
class ets_FloatVec : public ebs_FloatArr {
  EBS_VALUE_CLASS(ets_FloatVec, ebs_FloatArr);

 public:
  ets_FloatVec() = default;
  explicit ets_FloatVec(int32_t size) : ebs_FloatArr(size) {}
  ets_FloatVec(std::initializer_list<float> values) : ebs_FloatArr(values) {}
  explicit ets_FloatVec(const ebs_Object& source) { *this = source; }

  ets_FloatVec& operator+=(const ets_FloatVec& other);
  ets_FloatVec& operator-=(const ets_FloatVec& other);
  ets_FloatVec& operator*=(float factor);
  ets_FloatVec operator+(const ets_FloatVec& other) const;
  ets_FloatVec operator-(const ets_FloatVec& other) const;
  ets_FloatVec operator*(float factor) const;
  ets_FloatVec operator-() const { return *this * -1.0f; }
  friend ets_FloatVec operator*(float factor, const ets_FloatVec& vec) { return vec * factor; }

  // The dot product over this vector's elements; throws when the other has fewer.
  float operator*(const ets_FloatVec& other) const;
  float sqrNorm() const { return *this * *this; }

  // To the length 1; a zero vector stays as it is.
  ets_FloatVec& normalize();
  ets_FloatVec normalized() const;

  // As many of the `count` elements from `offset` on as there are.
  ets_FloatVec subVec(int32_t count, int32_t offset = 0) const;
};

// Also assignable from an ets_FloatVec, and the magnitudes of an ets_ComplexVec or ets_AbsPhaseVec.
class ets_DoubleVec : public ebs_DoubleArr {
  EBS_VALUE_CLASS(ets_DoubleVec, ebs_DoubleArr);

 public:
  using ebs_DoubleArr::ebs_DoubleArr;

  ets_DoubleVec& operator-=(const ets_DoubleVec& other);
  ets_DoubleVec& operator*=(double factor);
  ets_DoubleVec operator*(double factor) const;
  ets_DoubleVec operator-() const { return *this * -1.0; }
  friend ets_DoubleVec operator*(double factor, const ets_DoubleVec& vec) { return vec * factor; }

  // The dot product over this vector's elements; throws when the other has fewer.
  double operator*(const ets_DoubleVec& other) const;

  ets_DoubleVec& normalize();
};

class ets_ComplexVec : public ebs_ComplexArr {
  EBS_VALUE_CLASS(ets_ComplexVec, ebs_ComplexArr);

 public:
  using ebs_ComplexArr::ebs_ComplexArr;
};

class ets_AbsPhaseVec : public ebs_AbsPhaseArr {
  EBS_VALUE_CLASS(ets_AbsPhaseVec, ebs_AbsPhaseArr);

 public:
  using ebs_AbsPhaseArr::ebs_AbsPhaseArr;
};

}  // namespace pictor
