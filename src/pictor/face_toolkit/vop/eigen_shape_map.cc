#include "pictor/face_toolkit/vop/eigen_shape_map.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"

namespace pictor {
namespace {

ets_FloatVec shapeVec(const ege_Cluster2D& points) {
  ets_FloatVec shape(2 * points.size());
  for (int32_t i = 0; i < points.size(); ++i) {
    shape[2 * i] = points[i].x;
    shape[2 * i + 1] = points[i].y;
  }
  return shape;
}

void setPoints(ege_Cluster2D& points, const ets_FloatVec& shape) {
  for (int32_t i = 0; i < points.size(); ++i) {
    points[i].x = shape[2 * i];
    points[i].y = shape[2 * i + 1];
  }
}

}  // namespace

EBS_DEFINE_CLASS(vop_EigenShapeMap);

void vop_EigenShapeMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("ref graph = ", &Self::refGraphE);
  s.field("avg =       ", &Self::avgE);
  s.field("eigen mat = ", &Self::eigenMatE);
  s.field("sub dim =   ", &Self::subDimE);
}

void vop_EigenShapeMap::map(const egp_SpatialGraph& inGraph, egp_SpatialGraph& outGraph) const {
  const ets_Float2DAlt toReference = egp_alt2D(inGraph, refGraphE, ets_RIGID_MIRROR);
  egp_SpatialGraph aligned;
  aligned.transform(ets_Float3DAlt(toReference), inGraph);

  // The warp is solved anew for every graph, so it is a local and the map may serve any thread.
  ege_RBFMap2D warp;
  egp_rbfMap2DInit(refGraphE, aligned, warp, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  ege_Cluster2D points = refGraphE.cluster2D();
  points.map(warp);

  setPoints(points, regularized(shapeVec(points)));
  ets_Float2DAlt back = toReference;
  points.map(back.invert());

  outGraph = refGraphE;
  outGraph.setPositions2D(points);
}

// The shape through the first sub dim eigen-shapes: avg + E^T (keep (E (shape - avg))).
ets_FloatVec vop_EigenShapeMap::regularized(const ets_FloatVec& shape) const {
  ets_FloatVec coefficients = eigenMatE * (shape - avgE);
  for (int32_t i = subDimE > 0 ? subDimE : coefficients.size(); i < coefficients.size(); ++i) {
    coefficients[i] = 0;
  }
  return eigenMatE.transpose() * coefficients + avgE;
}

}  // namespace pictor
