// Clusterers that sow seeds at the cues with the strongest weighted neighbourhoods of a similarity
// graph and grow clusters greedily along its strongest links; then fuse densely linked clusters,
// dissolve clusters of one cue and split clusters that are too large. Large collections are
// worked in chunks whose pairs stay under a cap.
//
// The stamp variant keeps two cues of the same image (equal non-zero image stamps from the
// relator) out of one cluster unless they are near duplicates.
#pragma once

#include <string>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/format.h"
#include "pictor/face_toolkit/evc/clusterer.h"

namespace pictor {

// The settings of both clusterers, and of the deprecated relator that clustered by itself.
struct vfr_SowGrowSettings {
  static constexpr int32_t kNoCap = -1;

  // Linked pairs must exceed it, when an operation is given a negative threshold.
  float simThrE = 0.7f;
  // Pairs above it are near duplicates: they weigh less in seeding.
  float maxSimThrE = 0.98f;
  // Clusters fuse when it is below 1.
  float fuseThrE = 1.0f;
  // The pairs compared in one chunk of createClusters and assignClusters.
  int32_t createClustersPairsCapE = 25000000;
  int32_t assignClustersPairsCapE = 25000000;

  template <class Class>
  static void describeSettings(ebs_Schema<Class>& s) {
    s.version(100);
    s.field("sim thr =                   ", &Class::simThrE);
    s.field("max sim thr =               ", &Class::maxSimThrE);
    s.field("fuse thr =                  ", &Class::fuseThrE);
    s.field("create clusters pairs cap = ", &Class::createClustersPairsCapE);
    s.field("assign clusters pairs cap = ", &Class::assignClustersPairsCapE);
  }
};

// The operations behind both clusterers. `ids` holds one id per cue, negative for none; each
// throws for an id array of another size, and for a cap other than -1 that is too small to make a
// chunk (create below 4; assign where the cap leaves no chunk size). `signature` heads the
// internal-error messages.
int32_t vfr_sowGrowCreateClusters(const vfr_SowGrowSettings& settings, bool useStamps,
                                  const ebs_ObjectCollection& cues, const evc_Relator& relator,
                                  ebs_IntArr& ids, float threshold, int32_t maxClusterSize,
                                  const char* signature);
int32_t vfr_sowGrowAssignClusters(const vfr_SowGrowSettings& settings, bool useStamps,
                                  const ebs_ObjectCollection& cues, const evc_Relator& relator,
                                  ebs_IntArr& ids, float threshold, const char* signature);

// A spread-out subset of at most `maxSubSetSize` cues: the cue with the largest sum of squared
// similarities first, then each time the cue whose strongest similarity to the chosen ones is
// closest to the mean of those. Returns the number of indices.
int32_t vfr_sowGrowClusterSubSet(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                                 int32_t maxSubSetSize, ebs_IntArr& indices);

// What both clusterers do; they differ in whether image stamps keep cues apart.
template <bool kUsesStamps>
class vfr_SowGrowClustererOf : public evc_Clusterer, public vfr_SowGrowSettings {
 public:
  // Clusters the cues with a negative id; new clusters are numbered after the largest id, and
  // `maxClusterSize` > 0 limits their size. Returns the number of new clusters.
  int32_t createClusters(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                         ebs_IntArr& ids, float threshold = -1,
                         int32_t maxClusterSize = -1) const override {
    return vfr_sowGrowCreateClusters(*this, kUsesStamps, cues, relator, ids, threshold,
                                     maxClusterSize, signature(kCreateForm).c_str());
  }

  // Attaches cues with a negative id to existing clusters. Returns how many got one.
  int32_t assignClusters(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                         ebs_IntArr& ids, float threshold) const override {
    return vfr_sowGrowAssignClusters(*this, kUsesStamps, cues, relator, ids, threshold,
                                     signature(kAssignForm).c_str());
  }

  int32_t createClusterSubSet(const ebs_ObjectCollection& cues, const evc_Relator& relator,
                              int32_t maxSubSetSize, ebs_IntArr& indices) const override {
    return vfr_sowGrowClusterSubSet(cues, relator, maxSubSetSize, indices);
  }

  using evc_Clusterer::assignClusters;
  using evc_Clusterer::createClusters;

 protected:
  vfr_SowGrowClustererOf() = default;

 private:
  static constexpr const char* kCreateForm =
      "int32 %s::createClusters( const ebs_ObjectCollection& cueArrA, const evc_Relator& "
      "relatorA, ebs_IntArr& idArrA, float thrA, int32 maxClusterSizeA ) const";
  static constexpr const char* kAssignForm =
      "int32 %s::assignClusters( const ebs_ObjectCollection& cueArrA, const evc_Relator& "
      "relatorA, ebs_IntArr& idArrA, float thrA ) const";

  std::string signature(const char* form) const { return ert_format(form, className()); }
};

class vfr_SowGrowClusterer : public vfr_SowGrowClustererOf<false> {
  EBS_CLASS(vfr_SowGrowClusterer, evc_Clusterer);

 public:
  vfr_SowGrowClusterer() = default;
};

class vfr_SowGrowStampClusterer : public vfr_SowGrowClustererOf<true> {
  EBS_CLASS(vfr_SowGrowStampClusterer, evc_Clusterer);

 public:
  vfr_SowGrowStampClusterer() = default;
};

}  // namespace pictor
