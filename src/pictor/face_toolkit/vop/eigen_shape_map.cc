#include "pictor/face_toolkit/vop/eigen_shape_map.h"

#include <algorithm>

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
  describeFields(s, vop_VecForm::kFloatArrInBinary);
}

void vop_projectShape(const egp_SpatialGraph& inGraph, const egp_SpatialGraph& meanGraph,
                      const ets_FloatVec& mean, const ets_FloatMat& components, int32_t kept,
                      egp_SpatialGraph& outGraph) {
  const ets_Float2DAlt toMean = egp_alt2D(inGraph, meanGraph, ets_RIGID_MIRROR);
  egp_SpatialGraph aligned;
  aligned.transform(ets_Float3DAlt(toMean), inGraph);

  // The warp is solved anew for every graph, so that a model may serve any thread.
  ege_RBFMap2D warp;
  egp_rbfMap2DInit(meanGraph, aligned, warp, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  ege_Cluster2D points = meanGraph.cluster2D();
  points.map(warp);

  // mean + C^T (keep (C (shape - mean)))
  ets_FloatVec coefficients = components * (shapeVec(points) - mean);
  for (int32_t i = std::max(kept, 0); i < coefficients.size(); ++i) coefficients[i] = 0;
  setPoints(points, components.transpose() * coefficients + mean);
  ets_Float2DAlt back = toMean;
  points.map(back.invert());

  outGraph = meanGraph;
  outGraph.setPositions2D(points);
}

void vop_EigenShape::mapShape(const egp_SpatialGraph& inGraph, egp_SpatialGraph& outGraph) const {
  const int32_t kept = subDimE > 0 ? subDimE : eigenMatE.height();
  vop_projectShape(inGraph, refGraphE, avgE, eigenMatE, kept, outGraph);
}

}  // namespace pictor
