// What the detection library measures on a face graph: the distance between two of its nodes,
// and the box that the face's spread gives.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

class egp_SpatialGraph;

// Two nodes by their ids and a nominal distance between them, in the units of the graphs used.
class vde_RefDistance : public ebs_Object {
  EBS_VALUE_CLASS(vde_RefDistance, ebs_Object);

 public:
  vde_RefDistance() = default;
  vde_RefDistance(int32_t id1, int32_t id2, float value) : id1E(id1), id2E(id2), valueE(value) {}

  void set(int32_t id1, int32_t id2, float value) { *this = vde_RefDistance(id1, id2, value); }

  // The 3D distance between a node of id1 and one of id2, taken in node order until both are
  // found (of repeated ids, the last one before the other id turns up); -1 when either is missing
  // or the ids are equal.
  float distance(const egp_SpatialGraph& graph) const;

  int32_t id1E = 0;
  int32_t id2E = 1;
  float valueE = 0;
};

// The box around a face: its size is the root-mean-square spread of the graph's nodes.
class vde_BoxParam : public ebs_Object {
  EBS_CLASS(vde_BoxParam, ebs_Object);

 public:
  vde_BoxParam() = default;

  // The zero rectangle for a graph without nodes.
  ets_FloatRect box(const egp_SpatialGraph& graph) const;

  float aspectRatioE = 1;      // width over height
  float scaleE = 1;            // size over spread
  ets_Float2DVec offsetE;      // of the centre, in spreads
  ets_Float3DVec poseOffsetE;  // of the centre, turned by the graph's principal matrix, in spreads

 private:
  void readFields(esm_InStream& in, int32_t version);
};

}  // namespace pictor
