// Relating two graphs through the landmarks that they have in common.
//
// Nodes are matched by id. Those with a negative id or without any flag take no part. The errors
// are those of the clusters' alignments.
#pragma once

#include "pictor/face_toolkit/ege/rbf_maps.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"

namespace pictor {

// Where the common landmarks are in two graphs: entry k of both arrays is the same landmark.
struct egp_CommonNodes {
  egp_CommonNodes(const egp_RawGraph& graph1, const egp_RawGraph& graph2);

  ebs_IntArr indices1;
  ebs_IntArr indices2;
};

// The transform of that type which carries the first graph's landmarks onto the second's.
ets_Float2DAlt egp_alt2D(const egp_SpatialGraph& from, const egp_SpatialGraph& to,
                         ets_AltType altType);
ets_Float3DAlt egp_alt3D(const egp_SpatialGraph& from, const egp_SpatialGraph& to,
                         ets_AltType altType);

// The scaled rotation and translation whose projection fits a 3D graph onto the x and y of another.
ets_Float3DAlt egp_rigidAlt3D(const egp_SpatialGraph& graph3D, const egp_SpatialGraph& graph2D);

// The solved radial-basis warp that carries the first graph's landmarks onto the second's.
void egp_rbfMap2DInit(const egp_SpatialGraph& from, const egp_SpatialGraph& to, ege_RBFMap2D& map,
                      ets_AltType altType, ege_RBFType rbfType);
ege_RBFMap2D egp_rbfMap2D(const egp_SpatialGraph& from, const egp_SpatialGraph& to,
                          ets_AltType altType, ege_RBFType rbfType);
void egp_rbfMap3DInit(const egp_SpatialGraph& from, const egp_SpatialGraph& to, ege_RBFMap3D& map,
                      ets_AltType altType, ege_RBFType rbfType);

// 1 when the landmarks coincide, falling towards 0 as they drift apart in relation to the size of
// the smaller graph. Nothing is aligned first. Fewer than two distinct landmarks give 0.
float egp_sim2D(const egp_SpatialGraph& graph1, const egp_SpatialGraph& graph2);

// The least-squares linear map between two point sets, each taken about its centre; throws when
// their sizes differ. With `complete`, the zero third row of a map into the plane is filled in so
// that the matrix comes near a scaled rotation.
ets_Float3DMat egp_transformMat(const ert_TmplArr<ets_Float3DVec>& from,
                                const ert_TmplArr<ets_Float3DVec>& to, bool complete);

}  // namespace pictor
