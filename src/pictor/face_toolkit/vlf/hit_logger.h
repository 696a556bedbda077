// Raw candidates of a scanning detector and their clustering. A hit is a float vector that
// describes a candidate (position, scale, angles) with a weight. The logger links every hit to
// its nearest heavier hit within the collect distance; the links form trees whose roots are the
// clusters, and each cluster yields one weighted-average hit.
//
// A logger runs in cycles: add repeatedly, cluster once, avgHit per cluster; the next add starts
// the next cycle.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {

class vlf_Hit : public ebs_Object {
  EBS_CLASS(vlf_Hit, ebs_Object);

 public:
  vlf_Hit() = default;
  vlf_Hit(const ets_FloatVec& vec, float weight) : vecE(vec), weightE(weight) {}
  // The vector (x, y).
  vlf_Hit(const ets_Float2DVec& pos, float weight) : vecE{pos.x, pos.y}, weightE(weight) {}

  ets_FloatVec vecE;
  float weightE = 0;
  // The logger's index of the hit this one is linked to; a hit linked to itself is a root.
  int32_t parentIdxE = 0;
  float parentDevE = 0;    // the distance to that hit
  int32_t clusterIdE = 0;  // after clustering; -1: pruned
};

// A distance between two hits that replaces the squared Euclidean one.
using vlf_HitDistance = float (*)(const vlf_Hit& first, const vlf_Hit& second);

class vlf_HitLogger : public ebs_Object {
  EBS_CLASS(vlf_HitLogger, ebs_Object);

 public:
  vlf_HitLogger() = default;

  // Collects a hit unless it is lighter than min weight; a hit after clustering first resets.
  void add(const vlf_Hit& hit);
  // Builds the clusters of the collected hits and returns their number.
  int32_t cluster();
  // The weighted average of a cluster: root + the members' weighted offsets from it over the
  // total weight (unscaled when that is not positive), with the total as weight. Throws "index
  // out of range", and the vector error when the members' vectors differ in size.
  vlf_Hit avgHit(int32_t clusterIndex) const;
  // Drops hits and clusters, keeping the settings and the reserved storage.
  void reset();

  // The distance used for linking and pruning: the function when one is set, else the squared
  // Euclidean distance over the common elements.
  float distance(const vlf_Hit& first, const vlf_Hit& second) const;

  int32_t hitCount() const { return static_cast<int32_t>(hitsE.size()); }
  const vlf_Hit& hit(int32_t index) const { return hitsE.at(index); }
  // The hit indices by descending weight; of equal weights the later first.
  const std::vector<int32_t>& order() const { return orderE; }
  int32_t clusterCount() const { return static_cast<int32_t>(clustersE.size()); }
  // The members' hit indices, root first, by descending weight.
  const std::vector<int32_t>& clusterMembers(int32_t clusterIndex) const {
    return clustersE.at(clusterIndex);
  }

  // A hit links to a heavier one only closer than the square of this.
  float collectDistanceE = 0;
  // After clustering a hit farther than its square from its root is dropped; negative: never.
  float pruneDistanceE = -1;
  float minWeightE = -3.4028235e+38f;
  int32_t preAllocE = 16;                       // hits reserved for when collection starts
  vlf_HitDistance distanceFunctionE = nullptr;  // neither stored nor copied

 private:
  void prepare();

  bool preparedE = false;
  std::vector<vlf_Hit> hitsE;
  std::vector<int32_t> orderE;
  std::vector<std::vector<int32_t>> clustersE;
};

}  // namespace pictor
