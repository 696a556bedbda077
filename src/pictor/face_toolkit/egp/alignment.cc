#include "pictor/face_toolkit/egp/alignment.h"

#include <algorithm>
#include <cmath>

namespace pictor {
namespace {

constexpr float kLeastRadius = 1e-10f;
constexpr float kZeroElement = 1e-20f;

// Of no points, 0 rather than 0 times the infinite 1 / 0; the sums that use it are then empty, so
// the result is the same.
ets_Float3DVec meanOf(const ert_TmplArr<ets_Float3DVec>& points) {
  ets_Float3DVec sum;
  for (const ets_Float3DVec& point : points) sum += point;
  return sum * (1.0f / std::max(points.size(), 1));
}

ets_Float3DMat outerProduct(const ets_Float3DVec& left, const ets_Float3DVec& right) {
  return ets_Float3DMat::fromRows(right * left.x, right * left.y, right * left.z);
}

bool hasZeroThirdRow(const ets_Float3DMat& mat) {
  const auto isZero = [](float element) { return std::abs(element) < kZeroElement; };
  return std::all_of(mat.m[2], mat.m[2] + 3, isZero);
}

// With (a, b, c) and (d, e, f) for the first two rows, the third is (-v / s, -u / s, s): it is what
// makes the last column orthogonal to the others, and as long as they are on average.
void completeThirdRow(ets_Float3DMat& mat) {
  const auto [a, b, c] = mat.m[0];
  const auto [d, e, f] = mat.m[1];
  const float t = (a * a + b * b + d * d + e * e) * 0.25f - (c * c + f * f) * 0.5f;
  const double u = e * f + b * c;
  const double v = d * f + a * c;
  float s = std::sqrt(t + std::sqrt(double{t} * t + (u * u + v * v) * 0.5));
  // Zero when u and v vanish and t is not positive, as for first rows that are zero or have only
  // their z element: dividing by it would fill the row with NaN, so the row stays as it was.
  if (s == 0) return;
  if (a * e - d * b < 0) s = -s;
  mat.m[2][0] = -v / s;
  mat.m[2][1] = -u / s;
  mat.m[2][2] = s;
}

}  // namespace

egp_CommonNodes::egp_CommonNodes(const egp_RawGraph& graph1, const egp_RawGraph& graph2) {
  ebs_IntArr ids;
  for (const int32_t id : graph1.idArr().intersection(graph2.idArr())) {
    if (id >= 0) ids.append(id);
  }
  indices1 = graph1.indexArrOfIds(ids);
  indices2 = graph2.indexArrOfIds(ids);
}

ets_Float2DAlt egp_alt2D(const egp_SpatialGraph& from, const egp_SpatialGraph& to,
                         ets_AltType altType) {
  const egp_CommonNodes common(from, to);
  return from.cluster2D(common.indices1).alt(to.cluster2D(common.indices2), altType);
}

ets_Float3DAlt egp_alt3D(const egp_SpatialGraph& from, const egp_SpatialGraph& to,
                         ets_AltType altType) {
  const egp_CommonNodes common(from, to);
  return from.cluster3D(common.indices1).alt(to.cluster3D(common.indices2), altType);
}

ets_Float3DAlt egp_rigidAlt3D(const egp_SpatialGraph& graph3D, const egp_SpatialGraph& graph2D) {
  const egp_CommonNodes common(graph3D, graph2D);
  return ege_rigidAlt(graph3D.cluster3D(common.indices1), graph2D.cluster2D(common.indices2));
}

void egp_rbfMap2DInit(const egp_SpatialGraph& from, const egp_SpatialGraph& to, ege_RBFMap2D& map,
                      ets_AltType altType, ege_RBFType rbfType) {
  const egp_CommonNodes common(from, to);
  map.type(rbfType);
  map.altType(altType);
  map.srcCluster(from.cluster2D(common.indices1), true);
  map.dstCluster(to.cluster2D(common.indices2), true);
  map.init();
}

ege_RBFMap2D egp_rbfMap2D(const egp_SpatialGraph& from, const egp_SpatialGraph& to,
                          ets_AltType altType, ege_RBFType rbfType) {
  ege_RBFMap2D map;
  egp_rbfMap2DInit(from, to, map, altType, rbfType);
  return map;
}

void egp_rbfMap3DInit(const egp_SpatialGraph& from, const egp_SpatialGraph& to, ege_RBFMap3D& map,
                      ets_AltType altType, ege_RBFType rbfType) {
  const egp_CommonNodes common(from, to);
  map.type(rbfType);
  map.altType(altType);
  map.srcCluster(from.cluster3D(common.indices1), true);
  map.dstCluster(to.cluster3D(common.indices2), true);
  map.init();
}

float egp_sim2D(const egp_SpatialGraph& graph1, const egp_SpatialGraph& graph2) {
  const egp_CommonNodes common(graph1, graph2);
  const ege_Cluster2D points1 = graph1.cluster2D(common.indices1);
  const ege_Cluster2D points2 = graph2.cluster2D(common.indices2);
  const float radius = std::min(points1.rmsRadius(), points2.rmsRadius());
  if (radius < kLeastRadius) return 0;

  float squaredSum = 0;
  for (int32_t i = 0; i < points1.size(); ++i) squaredSum += (points1[i] - points2[i]).sqrNorm();
  const float drift = std::sqrt(squaredSum / points1.size());
  return radius / (drift + radius);
}

ets_Float3DMat egp_transformMat(const ert_TmplArr<ets_Float3DVec>& from,
                                const ert_TmplArr<ets_Float3DVec>& to, bool complete) {
  if (from.size() != to.size()) {
    throw ert_Error("egp_transformMat(): position arrays have different size");
  }
  const ets_Float3DVec meanFrom = meanOf(from);
  const ets_Float3DVec meanTo = meanOf(to);
  ets_Float3DMat spread;
  ets_Float3DMat correlation;
  for (int32_t i = 0; i < from.size(); ++i) {
    const ets_Float3DVec centred = from[i] - meanFrom;
    spread += outerProduct(centred, centred);
    correlation += outerProduct(to[i] - meanTo, centred);
  }
  ets_Float3DMat mat = correlation * spread.inverse();
  if (complete && hasZeroThirdRow(mat)) completeThirdRow(mat);
  return mat;
}

}  // namespace pictor
