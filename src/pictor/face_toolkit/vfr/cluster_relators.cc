#include "pictor/face_toolkit/vfr/cluster_relators.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/enum_names.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {
namespace {

constexpr const char* kSimNormNames[] = {"vfr_SIM_NORM_MAX", "vfr_SIM_NORM_AVG",
                                         "vfr_SIM_NORM_RMS"};
constexpr ets_EnumNames kSimNorms(
    vfr_SIM_NORM_MAX, kSimNormNames,
    "vfr_SimNorm vfr_simNorm( const char* nameA ): could not parse '%s'",
    "const char* vfr_name( vfr_SimNorm simNormA ): unhandled type value '%lu'");

}  // namespace

const char* vfr_name(vfr_SimNorm norm) { return kSimNorms.name(norm); }
vfr_SimNorm vfr_simNorm(const char* name) { return kSimNorms.value(name); }

esm_OutStream& operator<<(esm_OutStream& out, vfr_SimNorm norm) {
  return kSimNorms.write(out, norm);
}

esm_InStream& operator>>(esm_InStream& in, vfr_SimNorm& norm) { return kSimNorms.read(in, norm); }

void vfr_SimAccumulator::add(float similarity) {
  sumE += similarity;
  squaresE += double{similarity} * similarity;
  maxE = std::max(maxE, similarity);
}

float vfr_SimAccumulator::result(vfr_SimNorm norm, int64_t count) const {
  if (count < 1) return 0;
  switch (norm) {
    case vfr_SIM_NORM_MAX:
      return maxE;
    case vfr_SIM_NORM_AVG:
      return static_cast<float>(sumE / count);
    case vfr_SIM_NORM_RMS:
      return static_cast<float>(std::sqrt(squaresE / count));
  }
  return 0;
}

EBS_DEFINE_CLASS(vfr_StdClusterRelator);

void vfr_StdClusterRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("compare clusters pairs cap = ", &Self::compareClustersPairsCapE);
  s.field("compare clusters norm =      ", &Self::compareClustersNormE);
  s.field("compare to cluster norm =    ", &Self::compareToClusterNormE);
}

float vfr_StdClusterRelator::sim(const evc_Relator& relator, const ebs_ObjectCollection& cluster1,
                                 const ebs_ObjectCollection& cluster2) const {
  return vfr_compareClusters(
      cluster1, cluster2, compareClustersPairsCapE, compareClustersNormE,
      [&relator](const evc_Cue& cue1, const evc_Cue& cue2) { return relator.sim(cue1, cue2); });
}

float vfr_StdClusterRelator::sim(const evc_Relator& relator, const evc_Cue& cue,
                                 const ebs_ObjectCollection& cluster) const {
  return vfr_compareToCluster(
      cue, cluster, compareToClusterNormE,
      [&relator](const evc_Cue& cue1, const evc_Cue& cue2) { return relator.sim(cue1, cue2); });
}

EBS_DEFINE_CLASS(vfr_SimMapClusterRelator);

void vfr_SimMapClusterRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("cluster relator =           ", &Self::clusterRelatorE);
  s.field("apply to compareClusters =  ", &Self::applyToCompareClustersE);
  s.field("apply to compareToCluster = ", &Self::applyToCompareToClusterE);
  s.field("cluster size cap =          ", &Self::clusterSizeCapE);
  s.field("a =     ", &Self::aE);
  s.field("b =     ", &Self::bE);
  s.field("t min = ", &Self::tMinE);
  s.field("t max = ", &Self::tMaxE);
  s.afterRead(&Self::checkConsistency);
}

void vfr_SimMapClusterRelator::checkConsistency() const {
  constexpr const char* kSignature = "void vfr_SimMapClusterRelator::checkConsistency() const";
  if (!clusterRelatorE.as<evc_ClusterRelator>()) {
    throw ert_Error("%s:\nmissing or incorrect clusterRelatorE", kSignature);
  }
  if (clusterSizeCapE < 1) throw ert_Error("%s:\nclusterSizeCapE < 1", kSignature);
  if (bE < 0) throw ert_Error("%s:\nbE < 0", kSignature);
  if (tMaxE + aE > 1.0) throw ert_Error("%s:\ntMaxE + aE > 1.0", kSignature);
  if (tMinE + aE - bE * std::log10(double(clusterSizeCapE)) < 0.0) {
    throw ert_Error("%s:\ntMinE + aE - bE * log10( double( clusterSizeCapE ) ) < 0.0", kSignature);
  }
}

float vfr_SimMapClusterRelator::lifted(float similarity, double clusterSize) const {
  const double sizeFigure = std::max(std::min(clusterSize, double(clusterSizeCapE)), 1.0);
  double lift = aE - bE * std::log10(sizeFigure);
  // The lift falls linearly to 0 at the similarities 0 and 1 outside [t min, t max].
  // Below a t min of 0 or above a t max of 1 there is nothing to fall to, and the division
  // would be by 0: an infinite or undefined similarity.
  if (similarity < tMinE) {
    lift = tMinE != 0 ? lift * similarity / tMinE : 0;
  } else if (similarity > tMaxE) {
    lift = tMaxE != 1 ? lift * (1 - similarity) / (1 - tMaxE) : 0;
  }
  return static_cast<float>(similarity + lift);
}

float vfr_SimMapClusterRelator::sim(const evc_Relator& relator,
                                    const ebs_ObjectCollection& cluster1,
                                    const ebs_ObjectCollection& cluster2) const {
  const float similarity =
      clusterRelatorE.object<evc_ClusterRelator>().sim(relator, cluster1, cluster2);
  if (!applyToCompareClustersE) return similarity;
  return lifted(similarity, double(cluster1.size()) * cluster2.size());
}

float vfr_SimMapClusterRelator::sim(const evc_Relator& relator, const evc_Cue& cue,
                                    const ebs_ObjectCollection& cluster) const {
  const float similarity = clusterRelatorE.object<evc_ClusterRelator>().sim(relator, cue, cluster);
  if (!applyToCompareToClusterE) return similarity;
  return lifted(similarity, cluster.size());
}

}  // namespace pictor
