// Vector maps that project a feature vector onto directions that a module file stores.
//
// Input and output may be the same vector. Failures are ert_Errors.
#pragma once

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {

// sum over the rows r of (r * input) r: for orthonormal rows the orthogonal projection onto their
// span, in the input's coordinates. The result has the length of the rows, which must all be as
// long as the first; an input shorter than a row throws, a longer one is projected by its leading
// elements. Assignment also takes an ets_FloatMat as the rows.
class vfs_Projector : public ets_VectorMap {
  EBS_CLASS(vfs_Projector, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vfs_Projector() = default;

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
  void clear() override { altE.clear(); }

  ets_FloatMat altE;
};

// With unit directions v[i] (ets_FloatVec or ets_CompactVec) and weights d[i] (all 1 when `diag
// arr` is empty), P x = sum of d[i] (v[i] * x) v[i]. The map gives P x; or x - P x when
// complementary; or, when bijective, P x plus what the directions leave of x, which rescales the
// chosen directions alone; then adds `vec`. The input must be as long as the first direction.
class vfs_LdpMap : public ets_VectorMap {
  EBS_CLASS(vfs_LdpMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vfs_LdpMap() = default;

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  ebs_ObjectArr vecArrE;  // of ets_FloatVec or ets_CompactVec
  ebs_FloatArr diagArrE;
  bool complementaryE = false;
  bool bijectiveE = false;
  ets_FloatVec vecE;  // the offset

 private:
  int32_t inputDimension() const;
  ert_TmplArr<ets_FloatVec> directions() const;
};

}  // namespace pictor
