// The 3D face surface: vertices with landmark node ids, a left/right partner per vertex, triangles,
// and the principal transform that places the mesh in its frame.
//
// x and y are image pixels (x right, y down) once the mesh lies on a face; z is the depth. A
// triangle (p0, p1, p2) has the normal (p1 - p0) x (p2 - p1) and faces the viewer when its z is
// positive.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ege/rbf_maps.h"
#include "pictor/face_toolkit/ets/geometry/affine.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/ets/geometry/vector_arrays.h"

namespace pictor {

class egp_SpatialGraph;

class vtp_Mesh : public ebs_Object {
  EBS_CLASS(vtp_Mesh, ebs_Object);

 public:
  vtp_Mesh();

  int32_t vertexCount() const { return posArrE.size(); }
  int32_t triangleCount() const { return triagArrE.size(); }

  // Editing. A new vertex has no partner. Each returns whether the mesh changed where it says so.

  // Adds a vertex on the edge and splits every triangle that has the edge in two.
  virtual void splitEdge(const ets_Int2DVec& edge, const ets_Float3DVec& pos, int32_t id);

  // Adds a vertex inside the triangle and splits it in three.
  virtual void splitTriangle(int32_t index, const ets_Float3DVec& pos, int32_t id);

  // Grows the mesh from the front-facing triangle under `from` towards `to`: a point outside the
  // mesh becomes a new vertex on the plane of that triangle, joined to the border edge that the
  // way crosses; a point in another triangle that shares one vertex closes the gap between them.
  virtual bool extend(const ets_Float2DVec& from, const ets_Float2DVec& to, int32_t id);

  // Removes the vertex and its triangles; the last vertex takes its index. A partner of the removed
  // vertex loses its partner. False for an index outside the mesh.
  virtual bool removeVertex(int32_t index);

  // For two triangles with a common edge: whether it runs in opposite directions in them, that is,
  // whether they face the same way. Throws when they share no edge.
  static bool commonSurface(const ets_Int3DVec& t1, const ets_Int3DVec& t2);

  // The 3D distance between the first vertices with these node ids; throws for a missing one.
  float distance(int32_t id1, int32_t id2) const;

  // The first front-facing triangle whose x, y projection holds the point strictly inside, or -1.
  int32_t findTriangle(const ets_Float2DVec& pos) const;

  // Inverted (FLT_MAX to -FLT_MAX) for an empty mesh.
  ets_FloatRect boundingBox() const;

  // The mean vertex, or zero.
  ets_Float3DVec center() const;

  // Placing the mesh: every vertex moves, and the principal transform follows.
  void translate(const ets_Float3DVec& offset);
  void transform(const ets_Float3DAlt& alt);
  void transform(const ets_Float3DMat& mat, const ets_Float3DVec* center);
  void scale(float factor, const ets_Float3DVec* center);
  void map(const ege_RBFMap3D& map);

  // Warps the mesh onto the graph by the vertices whose ids the graph has (a linear radial warp
  // with a rigid alignment); the principal transform becomes the graph's pose at its centre.
  ege_RBFMap3D fitToGraph(const egp_SpatialGraph& graph);

  // A node per vertex with an id; with edges, a node per vertex and the triangles' edges.
  egp_SpatialGraph toGraph(bool edges) const;

  // The triangle of the partners of the triangle's vertices; false when one has none.
  bool symTriangle(int32_t index, ets_Int3DVec& triangle) const;

  // The corners of a triangle.
  ets_Float3DVec corner(const ets_Int3DVec& triangle, int32_t k) const {
    return posArrE[triangle[k]];
  }

  // Empties the vertices and triangles, and keeps the principal transform.
  void clear() override;

  ets_Float3DVecArr posArrE;
  ebs_IntArr idArrE;   // node id per vertex, -1 for none
  ebs_IntArr symMapE;  // index of the mirror vertex per vertex, -1 for none
  ets_Int3DVecArr triagArrE;
  ets_Float3DAlt principalAltE;

 protected:
  int32_t addVertex(const ets_Float3DVec& pos, int32_t id);

 private:
  // Throws unless the stored arrays describe one vertex per entry and name only vertices that
  // exist.
  void checkStored() const;
  bool isBorderEdge(int32_t a, int32_t b) const;
  bool extendOutward(int32_t from, const ets_Float2DVec& fromPos, const ets_Float2DVec& to,
                     int32_t id);
  bool closeGap(int32_t from, int32_t to);
};

// The normal of a triangle of these corners.
inline ets_Float3DVec vtp_normal(const ets_Float3DVec& p0, const ets_Float3DVec& p1,
                                 const ets_Float3DVec& p2) {
  return (p1 - p0).cross(p2 - p1);
}

// A pose or principal matrix divided by the cube root of the size of its determinant: its turn
// without its scale. A singular matrix has no scale to remove and stays as it is.
ets_Float3DMat vtp_withoutScale(ets_Float3DMat mat);

}  // namespace pictor
