// A mixture of vector maps whose weights come from kernels that compare the input with prototypes.
#pragma once

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {

// Map i gets the weight kernel(v, prototype i), v being the weight pre map's image of the input;
// the last kernel serves all further maps. The maps are applied to the main pre map's image u,
// and so is the fixed map, with the fixed weight; a positive bypass weight adds u itself. All
// weights are divided by their sum (a sum that is not positive makes every contribution zero).
// Additive, the contributions are summed; otherwise they are appended in that order. Spheric, each
// map's output and the result are scaled to length 1. With the defaults the result is the
// weighted mean of the maps' outputs.
class vfs_KernelMap : public ets_VectorMap {
  EBS_CLASS(vfs_KernelMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vfs_KernelMap() = default;

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
  void clear() override;

  ets_FloatVecArr vecArrE;   // the prototypes, one per map
  ebs_ObjectArr kernelArrE;  // of ets_ScalarRelation
  ebs_ObjectArr mapArrE;     // of ets_VectorMap
  bool sphericE = false;
  bool additiveE = true;
  ebs_ObjectRef mainPreMapE;    // ets_VectorMap, or empty
  ebs_ObjectRef weightPreMapE;  // ets_VectorMap, or empty
  ebs_ObjectRef fixedMapE;      // ets_VectorMap, or empty
  float fixedWeightE = 1;
  float bypassWeightE = 0;

 private:
  ebs_FloatArr kernelWeights(const ets_FloatVec& in) const;
  void checkSizes() const;
};

}  // namespace pictor
