// The vector maps of the quantiser library, through which it may pass a feature vector before
// quantising it. They have twins of the same names in the operator library (vop/), with whose
// arithmetic and stream forms they share; they differ in that the sub-range map clamps its range
// to the input, the projection into the sub space is the identity (or zero without a sub space),
// and the projection's rows may be longer than the input.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/vop/spectral_maps.h"

namespace pictor {

// Stores nothing, not even a version.
class vqc_IdentityVecMap : public ets_VectorMap {
  EBS_CLASS(vqc_IdentityVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vqc_IdentityVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
};

class vqc_L2NormVecMap : public ets_VectorMap {
  EBS_CLASS(vqc_L2NormVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vqc_L2NormVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
};

class vqc_ScaleVecMap : public ets_VectorMap {
  EBS_CLASS(vqc_ScaleVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vqc_ScaleVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  float factorE = 1.0f;
};

class vqc_AddVecMap : public ets_VectorMap {
  EBS_CLASS(vqc_AddVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vqc_AddVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  ets_FloatVec vecE;
};

// `size` elements from `offs` on (all the rest for -1), as many as the input has.
class vqc_SubVecMap : public ets_VectorMap {
  EBS_CLASS(vqc_SubVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vqc_SubVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  int32_t offsE = 0;
  int32_t sizeE = -1;
};

// See vop_pairAverage.
class vqc_PairAvgVecMap : public ets_VectorMap {
  EBS_CLASS(vqc_PairAvgVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vqc_PairAvgVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  int32_t offsE = -1;
  bool phsAvgE = false;
};

// Into the sub space the output is the input itself, or zeros when no sub space is set; otherwise
// the input less its components along the basis rows. Either way `adj vec` is added last.
class vqc_PrjVecMap : public ets_VectorMap {
  EBS_CLASS(vqc_PrjVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vqc_PrjVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
  void resolveFileRefs() override { subSpaceE.resolveFileRefs(); }

  ebs_ObjectRef subSpaceE;
  bool intoSubSpaceE = true;
  ets_FloatVec adjVecE;
};

class vqc_Fd2AbsVecMap : public ets_VectorMap {
  EBS_CLASS(vqc_Fd2AbsVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vqc_Fd2AbsVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  int32_t widthE = -1;
  float fMinE = 0.0f;
  float fMaxE = 3.1415927f;

 private:
  mutable vop_Fd2AbsWork workE;
};

class vqc_VecMapArrChnVecMap : public ets_VectorMap {
  EBS_CLASS(vqc_VecMapArrChnVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vqc_VecMapArrChnVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
  void resolveFileRefs() override { vecMapArrE.resolveFileRefs(); }

  ebs_ObjectArr vecMapArrE;
};

class vqc_VecMapPrlArrVecMap : public ets_VectorMap {
  EBS_CLASS(vqc_VecMapPrlArrVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vqc_VecMapPrlArrVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
  void resolveFileRefs() override { vecMapArrE.resolveFileRefs(); }

  ebs_ObjectArr vecMapArrE;
};

}  // namespace pictor
