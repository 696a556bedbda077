// A float vector quantised to 2 to 16 bits an element, with one scale for all.
#pragma once

#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {

// Assigning an ets_FloatVec quantises it to the present number of bits.
class ets_CompactVec : public ebs_Object {
  EBS_VALUE_CLASS(ets_CompactVec, ebs_Object);

 public:
  ets_CompactVec() = default;
  ets_CompactVec(const ets_FloatVec& vec, int32_t bits) { create(vec, bits); }

  // The largest magnitude gets the largest code. Throws unless `bits` is 2 to 16.
  void create(const ets_FloatVec& vec, int32_t bits);

  int32_t size() const { return sizeE; }
  int32_t bits() const { return bitsE; }

  // An element is its aligned code (see packed_codes.h) times this.
  float bwdFactor() const { return bwdFactorE; }
  const ebs_ShortArr& dataArr() const { return dataArrE; }

  bool equals(const ebs_Object& other) const override;
  void clear() override;

  // The dot product, exact in the codes. The sizes must be equal; the bits need not.
  float operator*(const ets_CompactVec& other) const;

  // With size() floats.
  float dotProduct(const float* values) const;

  void expand(ets_FloatVec& vec) const;

 private:
  void checkStoredSizes();

  int32_t sizeE = 0;
  int32_t bitsE = 8;
  float bwdFactorE = 0;
  ebs_ShortArr dataArrE;
};

}  // namespace pictor
