// Regularises a landmark graph with a linear shape model.
#pragma once

#include "pictor/face_toolkit/egp/graph_services.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {

// The shape model of principal components as a spatial map: the graph aligned to the mean graph
// (a rigid fit that may mirror), the mean bent onto it through a radial-basis warp over their
// common landmarks, its shape vector (x0, y0, x1, y1, ...) reduced to its first `kept`
// coefficients in the rows of `components` about `mean`, and the result back in the graph's frame
// with the mean graph's nodes. Vectors of other sizes throw their size errors.
void vop_projectShape(const egp_SpatialGraph& inGraph, const egp_SpatialGraph& meanGraph,
                      const ets_FloatVec& mean, const ets_FloatMat& components, int32_t kept,
                      egp_SpatialGraph& outGraph);

// Brings the input into the reference graph's frame (a rigid fit that may mirror), resamples it at
// the reference's nodes through a radial-basis warp over the common landmarks, keeps the first
// `sub dim` coefficients of the shape vector (x0, y0, x1, y1, ...) in the eigen-shapes about the
// mean, and returns that shape in the input's frame with the reference's nodes. A sub dim of 0 or
// -1 keeps them all. The mean and every eigen-shape have two elements per reference node; other
// sizes throw the vectors' size errors.
class vop_EigenShapeMap : public egp_SpatialMap {
  EBS_CLASS(vop_EigenShapeMap, egp_SpatialMap);

 public:
  vop_EigenShapeMap() = default;

  using egp_SpatialMap::map;
  void map(const egp_SpatialGraph& inGraph, egp_SpatialGraph& outGraph) const override;

  egp_SpatialGraph refGraphE;
  ets_FloatVec avgE;
  ets_FloatMat eigenMatE;  // one eigen-shape per row
  int32_t subDimE = -1;
};

}  // namespace pictor
