// Vector maps made of other vector maps, which they hold by reference: slices mapped apart, local
// blocks mapped apart, and a blend of two maps.
//
// Input and output may be the same vector. Failures are ert_Errors; those of the held maps pass
// through.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ets/linear/maps.h"

namespace pictor {

// The held vector map applied to the vector, or the vector itself when the reference is empty.
ets_FloatVec vfs_applyIfSet(const ebs_ObjectRef& vectorMap, const ets_FloatVec& vec);

// Map 1 of the slice (offs 1, size 1) followed by map 2 of the slice (offs 2, size 2); a map that
// is not set contributes nothing. The slices may overlap, and both must lie in the input.
class vfs_SplitMap : public ets_VectorMap {
  EBS_CLASS(vfs_SplitMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vfs_SplitMap() = default;

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  int32_t offs1E = 0;
  int32_t size1E = 0;
  int32_t offs2E = 0;
  int32_t size2E = 0;
  ebs_ObjectRef map1E;  // an ets_VectorMap, or empty
  ebs_ObjectRef map2E;
};

// Cuts the input into consecutive blocks of the sizes given and appends each block's map of it; a
// block whose map is empty contributes nothing. The input must be as long as the blocks together.
class vfs_LocalMapArr : public ets_VectorMap {
  EBS_CLASS(vfs_LocalMapArr, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vfs_LocalMapArr() = default;

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
  void clear() override;

  ebs_IntArr sizeArrE;
  ebs_ObjectArr mapArrE;  // of ets_VectorMap, one per block
};

// w Q(u) + (1 - w) R(u), with w the scalar map of the weight pre map's image of the input and u
// the main pre map's image (each pre map the identity when it is not set). w is not clamped.
class vfs_BiMap : public ets_VectorMap {
  EBS_CLASS(vfs_BiMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vfs_BiMap() = default;

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
  void clear() override;

  ebs_ObjectRef scalarMapE;  // an ets_ScalarMap
  ebs_ObjectRef mapQE;       // ets_VectorMap
  ebs_ObjectRef mapRE;
  ebs_ObjectRef weightPreMapE;  // ets_VectorMap, or empty
  ebs_ObjectRef mainPreMapE;
};

}  // namespace pictor
