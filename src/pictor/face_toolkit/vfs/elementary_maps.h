// Vector maps that cut, shift or recode a feature vector: the identity, a slice, a translation and
// hyperspherical coordinates.
//
// A map writes a complete new output, and the input and output may be the same vector. Failures
// are ert_Errors.
#pragma once

#include "pictor/face_toolkit/ets/linear/maps.h"

namespace pictor {

class vfs_IdentityMap : public ets_VectorMap {
  EBS_CLASS(vfs_IdentityMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vfs_IdentityMap() = default;

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
};

// The `size` elements from `offset` on; a size of -1 takes the rest. Throws when the input is too
// short, or for a negative offset.
class vfs_SubVecMap : public ets_VectorMap {
  EBS_CLASS(vfs_SubVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vfs_SubVecMap() = default;

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  int32_t offsetE = 0;
  int32_t sizeE = -1;
};

// input + vec, where an empty vector counts as zero; other sizes must agree.
class vfs_TransVecMap : public ets_VectorMap {
  EBS_CLASS(vfs_TransVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vfs_TransVecMap() = default;

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  ets_FloatVec vecE;
};

// To hyperspherical coordinates, angles first and the radius last, or back. Element i's angle is
// taken against what the earlier elements leave of the length, so the angles are in
// [-pi/2, pi/2], except the last one, which covers (-pi, pi]. The zero vector stays as it is.
class vfs_PolarMap : public ets_VectorMap {
  EBS_CLASS(vfs_PolarMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vfs_PolarMap() = default;

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  bool toPolarE = true;
};

}  // namespace pictor
