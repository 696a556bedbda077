// Combines two landmark graphs of one face, such as the graph a local detector was given and the
// one it detected: chosen landmarks come from each graph, those that both supply are blended, and
// the principal matrices are blended too.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/egp/graph_services.h"

namespace pictor {

class vlf_SelectiveGraphMerger : public egp_GraphMerger {
  EBS_CLASS(vlf_SelectiveGraphMerger, egp_GraphMerger);

 public:
  vlf_SelectiveGraphMerger() = default;

  // The first graph's chosen landmarks in its order, each blended with the second graph's landmark
  // of that id when that is chosen too; then the second graph's other chosen landmarks in its
  // order. The principal matrix is (1 - mat balance) M1 + mat balance M2.
  using egp_GraphMerger::merge;
  void merge(const egp_SpatialGraph& graph1, const egp_SpatialGraph& graph2,
             egp_SpatialGraph& merged) const override;

  ebs_IntArr idArr1E;         // landmark ids taken from the first graph
  ebs_IntArr idArr2E;         // landmark ids taken from the second graph
  float matBalanceE = 0;      // weight of the second graph's principal matrix
  float nodeBalanceE = 0.5f;  // weight of the second graph's position for shared landmarks
};

}  // namespace pictor
