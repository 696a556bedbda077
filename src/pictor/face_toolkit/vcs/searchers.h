// Gallery searchers: given a gallery of face templates (cues) and a relator, they return the
// gallery entries most similar to a probe, best first. Among equal similarities the earlier
// gallery entry comes first.
//
// The searchers do not own the gallery's cues: the collection given to `assign` must outlive
// every search.
#pragma once

#include <vector>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/evc/clusterer.h"

namespace pictor {

// Compares the probe with every gallery cue.
class vcs_Exhaustive : public evc_Searcher {
  EBS_CLASS(vcs_Exhaustive, evc_Searcher);

 public:
  vcs_Exhaustive() = default;

  // Keeps a clone of the relator and the collection's cues in their order.
  void assign(const ebs_ObjectCollection& cues, const evc_Relator& relator) override;

  // The min(size, gallery size) best matches; throws before the first `assign`.
  int32_t search(const evc_Cue& probe, int32_t size, ebs_IntArr& indices,
                 ebs_FloatArr& similarities) const override;

 private:
  ebs_ObjectRef relatorE;
  std::vector<const evc_Cue*> galleryE;
};

// Compares the probe with one representative per cluster of the gallery, then with the members
// of the most similar clusters only. It cannot cluster a gallery, nor save or load a clustering:
// those operations fail, so `search` refuses to run until something fills the cluster data.
class vcs_RandomFlatCluster : public evc_Searcher {
  EBS_CLASS(vcs_RandomFlatCluster, evc_Searcher);

 public:
  vcs_RandomFlatCluster() = default;

  // These four always throw.
  void assign(const ebs_ObjectCollection& cues, const evc_Relator& relator) override;
  int32_t clusterStep(float* progress) override;
  void saveClusterData(esm_OutStream& out) const override;
  void loadClusterData(esm_InStream& in) override;

  // Searches the members of lrint(clusters x search density) clusters, at least 1 and at most
  // K, those whose representatives are most similar to the probe. Returns the matches found,
  // at most `size`.
  int32_t search(const evc_Cue& probe, int32_t size, ebs_IntArr& indices,
                 ebs_FloatArr& similarities) const override;

  uint32_t randomSeedE = 0;
  int32_t clustersE = 0;
  float searchDensityE = 0;

 protected:
  // The cluster data that `search` reads. `membersE` lists every gallery index once, the
  // representatives of the K clusters first; the members of cluster c are the entries
  // offsetsE[c] .. offsetsE[c + 1] - 1 (K + 1 offsets).
  ebs_ObjectRef relatorE;
  std::vector<const evc_Cue*> galleryE;
  bool readyE = false;
  ebs_IntArr membersE;
  ebs_IntArr offsetsE;
};

}  // namespace pictor
