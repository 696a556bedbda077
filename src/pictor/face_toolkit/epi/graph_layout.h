// Re-lays the carrier's landmark graph onto another node layout, for example from a few detector
// landmarks to the many nodes of a recognition graph.
#pragma once

#include "pictor/face_toolkit/ebs/file_ref.h"
#include "pictor/face_toolkit/epi/ids.h"
#include "pictor/face_toolkit/epi/module.h"

namespace pictor {

class egp_SpatialGraph;

// The output graph is the target-layout graph, warped by the map that takes the reference graph
// (of the observed layout) onto the observed graph; it keeps the observed graph's principal
// matrix. An image info present under its id gets the output graph's box and hull. Input and
// output may be one item.
class epi_SpcGrpCnv : public epi_Module {
  EBS_CLASS(epi_SpcGrpCnv, epi_Module);

 public:
  epi_SpcGrpCnv() { processApprovedOnlyE = false; }

  // Throws for a missing observed graph, for either graph that cannot be read or is not exactly a
  // spatial graph, and with the warp for reference and observed graphs of different node counts.
  void inProcess() const override;

  void resolveFileRefs() override;

  epi_DCRID inGraphIdE = epi_MAIN_SPATIAL_GRAPH;
  epi_DCRID outGraphIdE = epi_MAIN_SPATIAL_GRAPH;
  epi_DCRID outImageInfoIdE = epi_MAIN_IMAGE_INFO;
  ebs_ObjectFRef inputReferenceGraphE;  // an egp_SpatialGraph of the observed layout
  ebs_ObjectFRef outputGraphE;          // an egp_SpatialGraph of the target layout

 private:
  const egp_SpatialGraph& spatialGraphOf(const ebs_ObjectFRef& reference, const char* what) const;
};

}  // namespace pictor
