// Estimates the 3D pose of a face from its 2D landmarks: compares the carrier's graph with a 3D
// model graph and writes the result as the graph's principal matrix, the scaled rotation that
// takes model coordinates (relative to a model node) to image coordinates.
#pragma once

#include <vector>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/file_ref.h"
#include "pictor/face_toolkit/ebs/values/bit_field.h"
#include "pictor/face_toolkit/epi/ids.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/ets/geometry/matrices.h"
#include "pictor/face_toolkit/ets/geometry/vector_arrays.h"

namespace pictor {

class egp_SpatialGraph;

// Each listed triangle of model nodes with its three observed landmarks gives a weak-perspective
// pose, and its mirror image. With a maximal average node deviation of 0 the pose that reprojects
// the model's nodes best wins; above 0 the poses within that deviation are averaged, weighted by
// how far they stay below it. Nodes are matched by id, anew for every graph. When no triangle
// gives a pose, a least-squares linear fit of the matched nodes does.
class epi_PoseEst : public epi_Module {
  EBS_CLASS(epi_PoseEst, epi_Module);

 public:
  epi_PoseEst() = default;

  // The output graph is the input graph, or else epi_MAIN_SPATIAL_GRAPH given a copy of it.
  // Throws for a missing or raw input graph, another output id, a missing or raw reference graph,
  // another mode, and (on the first call) an empty triangle list, a triangle with a node index
  // outside the reference graph or with collinear corners.
  void inProcess() const override;

  // Forgets the loaded reference graph, the triangles and the prepared frontal matrices.
  void clear() override;

  // Loads the reference graph into the converter, so that it is written inline.
  void resolveFileRefs() override;

  // The rotation whose rows e1, e2, e3 turn the triangle with edges g1 and g2 into the image plane,
  // first edge along x. Throws when the edges are collinear.
  static ets_Float3DMat computeFrontalMatrix(const ets_Float3DVec& g1, const ets_Float3DVec& g2);

  // Whether the last call found a pose from the triangles rather than by the fallback fit.
  bool found() const { return foundE; }

  epi_DCRID inGraphIdE = epi_MAIN_SPATIAL_GRAPH;
  epi_DCRID outGraphIdE = epi_MAIN_SPATIAL_GRAPH;
  ebs_BitField selectGroupMaskE = ebs_BitField::all();
  ebs_BitField evaluationGroupMaskE = ebs_BitField::all();
  epi_PoseEstMode modeE = epi_LINEAR_RANSAC;
  ebs_ObjectFRef referenceGraphE;
  ets_Int3DVecArr triangleArrE;
  float maxAverageNodeDeviationE = 0;

 private:
  // A triangle as prepared on the first call: its corners and the frontal matrix M with the
  // edges (A, B) that M gives in the plane.
  struct Frontal {
    ets_Int3DVec corners;
    ets_Float3DMat mat;
    ets_Float2DVec edge1;
    ets_Float2DVec edge2;
  };

  const egp_SpatialGraph& referenceGraph() const;
  void linearRansacInit() const;
  void mapNodes(const egp_SpatialGraph& reference, const egp_SpatialGraph& observed) const;
  bool mapped(int32_t referenceIndex) const;
  void estimate(const egp_SpatialGraph& reference, egp_SpatialGraph& observed) const;
  float deviation(const ets_Float3DMat& pose, const Frontal& triangle,
                  const egp_SpatialGraph& reference, const egp_SpatialGraph& observed) const;
  void fitLinear(const egp_SpatialGraph& reference, egp_SpatialGraph& observed) const;
  void forgetPreparation() const;

  // Run-time state: prepared once, until assignment or clear().
  mutable bool initializedE = false;
  mutable std::vector<Frontal> frontalsE;
  mutable ebs_IntArr nodeMapE;  // per reference node the observed node with its id, or -1
  mutable bool foundE = false;
};

}  // namespace pictor
