// Regularises a landmark graph with a linear shape model.
#pragma once

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/graph_services.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"
#include "pictor/face_toolkit/vop/vec_field.h"

namespace pictor {

// The shape model of principal components as a spatial map: the graph aligned to the mean graph
// (a rigid fit that may mirror), the mean bent onto it through a radial-basis warp over their
// common landmarks, its shape vector (x0, y0, x1, y1, ...) reduced to its first `kept`
// coefficients in the rows of `components` about `mean`, and the result back in the graph's frame
// with the mean graph's nodes. Vectors of other sizes throw their size errors.
void vop_projectShape(const egp_SpatialGraph& inGraph, const egp_SpatialGraph& meanGraph,
                      const ets_FloatVec& mean, const ets_FloatMat& components, int32_t kept,
                      egp_SpatialGraph& outGraph);

// The stored model of the shape maps below: the mean graph, the mean shape vector and one
// principal component (eigen-shape) per row; `subDimE` components are kept, all for 0 or less.
class vop_EigenShape {
 public:
  egp_SpatialGraph refGraphE;
  ets_FloatVec avgE;
  ets_FloatMat eigenMatE;  // one eigen-shape per row
  int32_t subDimE = -1;

  void mapShape(const egp_SpatialGraph& inGraph, egp_SpatialGraph& outGraph) const;

  template <class Self>
  static void describeFields(ebs_Schema<Self>& s, vop_VecForm avgForm) {
    s.version(100);
    s.field("ref graph = ", &Self::refGraphE);
    vop_vecField(s, "avg =       ", &Self::avgE, avgForm);
    s.field("eigen mat = ", &Self::eigenMatE);
    s.field("sub dim =   ", &Self::subDimE);
  }
};

// Regularises a landmark graph with the shape model (vop_projectShape).
class vop_EigenShapeMap : public egp_SpatialMap, public vop_EigenShape {
  EBS_CLASS(vop_EigenShapeMap, egp_SpatialMap);

 public:
  EBS_ASSIGNS_THROUGH(egp_SpatialMap);

  vop_EigenShapeMap() = default;

  using egp_SpatialMap::map;
  void map(const egp_SpatialGraph& inGraph, egp_SpatialGraph& outGraph) const override {
    mapShape(inGraph, outGraph);
  }
};

}  // namespace pictor
