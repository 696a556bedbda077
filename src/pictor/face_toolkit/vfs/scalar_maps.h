// Scalar maps that turn a feature vector into a score: a cascade with early rejection, a look-up in
// a confidence table, and a kernel against a reference vector.
#pragma once

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/linear/maps.h"

namespace pictor {

// Stage i scores v = (map i (x) - thr i) / 2. The first negative v rejects: the result is then the
// sum of the earlier stages' v divided by the number of stages, minus 1. A vector that passes every
// stage scores the mean of all v. Without stages the score is 1. Each stage needs a threshold.
class vfs_CascadeMap : public ets_ScalarMap {
  EBS_CLASS(vfs_CascadeMap, ets_ScalarMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_ScalarMap);

  vfs_CascadeMap() = default;

  float map(const ets_FloatVec& vec) const override;

  ebs_ObjectArr mapArrE;  // of ets_ScalarMap
  ebs_FloatArr thrArrE;
};

// The confidence image's pixel / 256 at the column and row of the two projections vx * x - tx and
// vy * x - ty, each taken from [-1, 1] onto the image's width or height. The image must not be
// empty, and the projections not longer than the input.
class vfs_Hist2DScalarMap : public ets_ScalarMap {
  EBS_CLASS(vfs_Hist2DScalarMap, ets_ScalarMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_ScalarMap);

  vfs_Hist2DScalarMap() = default;

  float map(const ets_FloatVec& vec) const override;

  ets_FloatVec vxE;
  ets_FloatVec vyE;
  float txE = 0;
  float tyE = 0;
  eim_ByteImage confImageE;
};

// The kernel's relation of the input to the vector. Without a kernel it throws.
class vfs_KernelScalarMap : public ets_ScalarMap {
  EBS_CLASS(vfs_KernelScalarMap, ets_ScalarMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_ScalarMap);

  vfs_KernelScalarMap() = default;

  float map(const ets_FloatVec& vec) const override;

  ebs_ObjectRef kernelE;  // an ets_ScalarRelation
  ets_FloatVec vecE;
};

}  // namespace pictor
