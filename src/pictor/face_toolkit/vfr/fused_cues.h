// A fused cue holds several templates of one face, each made by another converter; a fused
// relator compares two of them part by part, each part with its own relator, and combines the
// part similarities by weights or by a scalar map.
//
// The fused template: word 0 its size in bytes, word 1 the class id, word 2 reserved (0), word 3
// the part count, word 4 the checksum that makes all words sum to 0xFFFFFFFF, then the parts'
// own templates back to back, each opening with its size in bytes.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/evc/cue.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {

// The class table lists it under epi_Module: find it with dynamic_cast.
class vfr_FusedCue : public evc_Cue {
  EBS_CLASS(vfr_FusedCue, evc_Cue);

 public:
  static constexpr int32_t kPartCountWord = 3;
  static constexpr int32_t kChecksumWord = 4;
  static constexpr int32_t kHeaderWords = 5;

  vfr_FusedCue() = default;

  int32_t parts() const { return cueArrE.size(); }
  const evc_Cue& part(int32_t index) const { return evc_asCue(cueArrE.object(index)); }

  // The header and the parts' templates. Throws when `size` words are too few. There is no
  // import.
  int32_t exportSize() const override;
  int32_t exportArr(uint32_t* words, int32_t size) const override;

  // The mean of the parts' own similarities to the other fused cue's, over the parts both have;
  // 0 when one has none. Throws for another class.
  float sim(const evc_Cue& other) const override;

  void resolveFileRefs() override { cueArrE.resolveFileRefs(); }
  void clear() override { cueArrE.clear(); }

  ebs_ObjectArr cueArrE;
};

// Part i is compared by relator i and weighs weight i. Without a scalar map the similarity is
// the weighted mean of the part similarities that are not negative (0 when none is); with one,
// it is the map of the weighted part similarities.
class vfr_FusedRelator : public evc_Relator {
  EBS_CLASS(vfr_FusedRelator, evc_Relator);

 public:
  vfr_FusedRelator() = default;

  // Over the parts that both cues, the relators and the weights have. Throws for cues that are
  // not fused.
  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  void vec(const evc_Cue& cue1, const evc_Cue& cue2, ets_FloatVec& relations) const override;

  // Two fused templates, part by part. Throws for templates that are too short for what they
  // declare, of another class, of other part counts than each other or the weights, and for
  // parts without a relator. The checksum is not tested.
  float sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
            int32_t size2) const override;

  void resolveFileRefs() override;
  // Keeps the scalar map.
  void clear() override;

  ebs_ObjectArr relatorArrE;
  ebs_FloatArr weightArrE;
  ebs_ObjectRef sclMapE;  // an ets_ScalarMap, or none

 private:
  // The weighted mean of the similarities that are not negative.
  float fuse(const ebs_FloatArr& similarities) const;
  int32_t commonParts(const vfr_FusedCue& cue1, const vfr_FusedCue& cue2) const;

  mutable ets_FloatVec weightedE;
};

}  // namespace pictor
