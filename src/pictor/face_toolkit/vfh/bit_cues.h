// Face templates made of bits: the signs of one feature vector (vfh_BitCue), and the sign vectors
// of all landmark nodes of a face packed into one weighted template (vfh_BitVecArrCue), which
// exports itself as words that vfh_BitVecArrCueRelator compares without rebuilding the cue.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/evc/cue.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {

// One bit per component of a feature vector: 1 where the component is greater than 0. Assigning
// an ebs_FloatArr (or an ets_FloatVec) makes the bits; a vfh_BitCue is copied.
class vfh_BitCue : public evc_Cue {
  EBS_CLASS(vfh_BitCue, evc_Cue);

 public:
  vfh_BitCue() = default;
  explicit vfh_BitCue(const ebs_Object& object) : vfh_BitCue() { *this = object; }

  // The share of equal bits over the smaller of the two sizes, counted over whole words: set
  // bits of the longer cue past that size in the last compared word count as differences. Throws
  // unless the other cue is a vfh_BitCue; 0 over no bits.
  float sim(const evc_Cue& other) const override;

  void clear() override;

  const uint32_t* words() const { return reinterpret_cast<const uint32_t*>(bitArrE.data()); }
  int32_t wordCount() const { return bitArrE.size(); }

  int32_t sizeE = 0;
  ebs_IntArr bitArrE;  // ceil(sizeE / 32) words
};

// The bit vectors of the landmark nodes of one face, each in a block of `blockSizeE` words, with
// a weight per node; the weighted sum of their similarities goes through a logistic function.
// Assigning a vfr_SivCue of vfh_BitCues packs them.
class vfh_BitVecArrCue : public evc_Cue {
  EBS_CLASS(vfh_BitVecArrCue, evc_Cue);

 public:
  // The class id that the exported words carry.
  static constexpr uint32_t kClassId = 0x0041501D;

  vfh_BitVecArrCue() = default;

  // The logistic of the weighted sum of block similarities, over the smaller of the two sizes.
  // Throws for another class, different sub sizes, data shorter than the sizes say, fewer weights
  // than sub-vectors, and blocks smaller than a sub-vector.
  float sim(const evc_Cue& other) const override;

  // Words: size in bytes, class id, format id 0, size, sub size, block size, the fermi centre and
  // factor times 65636, each weight times 2^30, the data, and a checksum that makes the words sum
  // to 0xFFFFFFFF. Throws when `size` is too small or the weights do not match the size.
  int32_t exportSize() const override;
  int32_t exportArr(uint32_t* words, int32_t size) const override;

  const uint32_t* block(int32_t index) const {
    return reinterpret_cast<const uint32_t*>(dataE.data()) + int64_t{index} * blockSizeE;
  }

  int32_t sizeE = 0;       // sub-vectors, one per landmark node
  int32_t subSizeE = 0;    // bits per sub-vector
  int32_t blockSizeE = 0;  // words per sub-vector in the data
  float fermiCenterE = 0;
  float fermiFactorE = 0;
  ebs_FloatArr wgtArrE;
  ebs_IntArr dataE;
};

// Compares two exported vfh_BitVecArrCues word by word. Throws when either is too short for what
// its words declare or the two differ in their layout or logistic parameters. The checksum is not
// examined.
class vfh_BitVecArrCueRelator : public evc_Relator {
  EBS_CLASS(vfh_BitVecArrCueRelator, evc_Relator);

 public:
  vfh_BitVecArrCueRelator() = default;

  using evc_Relator::sim;
  float sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
            int32_t size2) const override;
};

}  // namespace pictor
