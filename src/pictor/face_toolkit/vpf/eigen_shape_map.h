// The shape model of principal components that the integral-image landmark detector applies to
// its result (vop_projectShape).
#pragma once

#include "pictor/face_toolkit/vop/eigen_shape_map.h"

namespace pictor {

class vpf_EigenShapeMap : public egp_SpatialMap, public vop_EigenShape {
  EBS_CLASS(vpf_EigenShapeMap, egp_SpatialMap);

 public:
  EBS_ASSIGNS_THROUGH(egp_SpatialMap);

  vpf_EigenShapeMap() = default;

  using egp_SpatialMap::map;
  void map(const egp_SpatialGraph& inGraph, egp_SpatialGraph& outGraph) const override {
    mapShape(inGraph, outGraph);
  }
};

}  // namespace pictor
