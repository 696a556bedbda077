// The vector quantiser that turns a face's feature vector into a vqc_Cue: an optional vector map
// transforms the vector, then each selected element is quantised against its own ascending
// thresholds into a few bits, packed from the least significant bits of 32-bit words up.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/vqc/cues.h"

namespace pictor {

class vqc_Quantizer : public ebs_Object {
  EBS_CLASS(vqc_Quantizer, ebs_Object);

 public:
  // Bits a value can have: each level needs a threshold, and a word must hold a value.
  static constexpr int32_t kMinBits = 1;
  static constexpr int32_t kMaxBits = 16;

  vqc_Quantizer() = default;

  // Sets the cue's bits, pack size, size and data; leaves its format id, inv norm and image stamp
  // alone. An empty vector gives all-zero data. Throws, leaving the cue as it was, for a quantum
  // exponent outside [kMinBits, kMaxBits]; throws for an index outside the mapped vector or too
  // few thresholds, when the cue has its new size and zero data.
  void map(const ets_FloatVec& vec, vqc_Cue& cue) const;

  // The number of thresholds t[0] <= ... <= t[2^bits - 2] that are not greater than x; NaN gets
  // the top level.
  static uint32_t level(float x, const float* thresholds, int32_t bits);

  void resolveFileRefs() override { vecMapE.resolveFileRefs(); }

  ebs_ObjectRef vecMapE;  // an ets_VectorMap, or none
  int32_t qtmExpE = 0;    // bits a value
  ebs_IntArr idxArrE;     // for each value, the element of the mapped vector it quantises
  ebs_FloatArr thrArrE;   // 2^qtmExp - 1 ascending thresholds for each value

 private:
  mutable ets_FloatVec mappedE;
};

}  // namespace pictor
