// Similarities of whole clusters: of two clusters, or of one cue to a cluster, from the pair
// similarities of a cue relator.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/evc/clusterer.h"

namespace pictor {

// How n pair similarities become one.
enum vfr_SimNorm : int32_t {
  vfr_SIM_NORM_MAX = 0,  // the largest, but at least 0
  vfr_SIM_NORM_AVG = 1,  // the mean
  vfr_SIM_NORM_RMS = 2,  // the root of the mean square
};

// To and from the enumerator's name; both throw for what is none.
const char* vfr_name(vfr_SimNorm norm);
vfr_SimNorm vfr_simNorm(const char* name);

// The name in text, the number in binary.
esm_OutStream& operator<<(esm_OutStream& out, vfr_SimNorm norm);
esm_InStream& operator>>(esm_InStream& in, vfr_SimNorm& norm);

// Sums pair similarities as they come, and combines them by a norm. Any value that is no norm,
// and a count below 1, give 0.
class vfr_SimAccumulator {
 public:
  void add(float similarity);
  float result(vfr_SimNorm norm, int64_t count) const;

 private:
  double sumE = 0;
  double squaresE = 0;
  float maxE = 0;
};

// Combines every pair of two clusters, or a random sample of `compareClustersPairsCapE` pairs
// when there are that many or more; a cue against a cluster always takes every member.
class vfr_StdClusterRelator : public evc_ClusterRelator {
  EBS_CLASS(vfr_StdClusterRelator, evc_ClusterRelator);

 public:
  static constexpr int32_t kNoCap = -1;

  vfr_StdClusterRelator() = default;

  float sim(const evc_Relator& relator, const ebs_ObjectCollection& cluster1,
            const ebs_ObjectCollection& cluster2) const override;
  float sim(const evc_Relator& relator, const evc_Cue& cue,
            const ebs_ObjectCollection& cluster) const override;

  int32_t compareClustersPairsCapE = 10000;
  vfr_SimNorm compareClustersNormE = vfr_SIM_NORM_RMS;
  vfr_SimNorm compareToClusterNormE = vfr_SIM_NORM_MAX;
};

// The comparisons of a pair of cues, combined the standard way. `pairSim(cue1, cue2)` gives one
// pair's similarity; the sampled pairs are the same at every call.
template <class PairSim>
float vfr_compareClusters(const ebs_ObjectCollection& cluster1,
                          const ebs_ObjectCollection& cluster2, int32_t pairsCap, vfr_SimNorm norm,
                          PairSim pairSim);
template <class PairSim>
float vfr_compareToCluster(const evc_Cue& cue, const ebs_ObjectCollection& cluster,
                           vfr_SimNorm norm, PairSim pairSim);

// Lifts the inner relator's similarity by a term that falls with the logarithm of the cluster
// size, so that large clusters are not favoured. Reading checks the settings.
class vfr_SimMapClusterRelator : public evc_ClusterRelator {
  EBS_CLASS(vfr_SimMapClusterRelator, evc_ClusterRelator);

 public:
  vfr_SimMapClusterRelator() = default;

  float sim(const evc_Relator& relator, const ebs_ObjectCollection& cluster1,
            const ebs_ObjectCollection& cluster2) const override;
  float sim(const evc_Relator& relator, const evc_Cue& cue,
            const ebs_ObjectCollection& cluster) const override;

  // Throws the first broken rule: an inner cluster relator, a size cap of at least 1, b >= 0, and
  // a lift that keeps the result within [0, 1].
  void checkConsistency() const;

  ebs_ObjectRef clusterRelatorE;
  bool applyToCompareClustersE = false;
  bool applyToCompareToClusterE = false;
  int32_t clusterSizeCapE = 1000;
  float aE = 1.0f;
  float bE = 0.0f;
  float tMinE = 0.0f;
  float tMaxE = 1.0f;

 private:
  float lifted(float similarity, double clusterSize) const;
};

// ---- Implementation of the templates.

template <class PairSim>
float vfr_compareClusters(const ebs_ObjectCollection& cluster1,
                          const ebs_ObjectCollection& cluster2, int32_t pairsCap, vfr_SimNorm norm,
                          PairSim pairSim) {
  constexpr int64_t kModulus = 2147483647;
  const int64_t size1 = cluster1.size();
  const int64_t size2 = cluster2.size();
  const int64_t pairs = size1 * size2;
  if (pairs == 0) return 0;

  vfr_SimAccumulator accumulator;
  const auto compare = [&](int64_t i, int64_t j) {
    accumulator.add(pairSim(cluster1.object<evc_Cue>(static_cast<int32_t>(i)),
                            cluster2.object<evc_Cue>(static_cast<int32_t>(j))));
  };
  if (pairsCap == vfr_StdClusterRelator::kNoCap || pairs < pairsCap) {
    for (int64_t i = 0; i < size1; ++i) {
      for (int64_t j = 0; j < size2; ++j) compare(i, j);
    }
    return accumulator.result(norm, pairs);
  }
  // The sample restarts at every call, so that the same clusters always compare the same.
  uint32_t state = 0;
  for (int32_t k = 0; k < pairsCap; ++k) {
    const uint32_t first = ebs_random(state);
    const uint32_t second = ebs_random(first);
    state = second;
    compare(first * size1 / kModulus, second * size2 / kModulus);
  }
  return accumulator.result(norm, pairsCap);  // a cap below 1 has drawn nothing and gives 0
}

template <class PairSim>
float vfr_compareToCluster(const evc_Cue& cue, const ebs_ObjectCollection& cluster,
                           vfr_SimNorm norm, PairSim pairSim) {
  const int32_t size = cluster.size();
  if (size == 0) return 0;
  vfr_SimAccumulator accumulator;
  for (int32_t i = 0; i < size; ++i) accumulator.add(pairSim(cue, cluster.object<evc_Cue>(i)));
  return accumulator.result(norm, size);
}

}  // namespace pictor
