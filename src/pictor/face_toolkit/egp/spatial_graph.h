// The landmark graph that all stages of a face pipeline exchange: nodes with 3D positions, and a
// principal matrix that records the rotation and scale which the whole graph has undergone.
//
// A mask selects the nodes that share a flag with it. An operation updates the principal matrix
// only when it has moved every node. Where one takes a `source`, which may be the graph itself,
// node i comes from the source's node i; a source with too few nodes is an ert_RangeError.
#pragma once

#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/egp/raw_graph.h"
#include "pictor/face_toolkit/ets/geometry/polygons.h"

namespace pictor {

class eim_Image;

class egp_SpatialGraph : public egp_RawGraph {
  EBS_VALUE_CLASS(egp_SpatialGraph, egp_RawGraph);

 public:
  using Mask = ebs_BitField;

  egp_SpatialGraph() = default;
  egp_SpatialGraph(const egp_SpatialGraph& other) : egp_SpatialGraph() { *this = other; }
  explicit egp_SpatialGraph(const egp_Graph& other) { assignFrom(other); }
  egp_SpatialGraph& operator=(const egp_SpatialGraph& other);

  // Nodes.

  const ebs_ClassId& nodeClassId() const override { return egp_SpatialNode::staticClassId(); }

  egp_SpatialNode& node(int32_t index) { return static_cast<egp_SpatialNode&>(Base::node(index)); }
  const egp_SpatialNode& node(int32_t index) const {
    return static_cast<const egp_SpatialNode&>(Base::node(index));
  }

  auto nodes() { return egp_NodeRange<egp_SpatialNode>(nodePtrArr()); }
  auto nodes() const { return egp_NodeRange<const egp_SpatialNode>(nodePtrArr()); }

  // The first node with the id, or null.
  egp_SpatialNode* findNode(int32_t id);
  const egp_SpatialNode* findNode(int32_t id) const;

  egp_SpatialNode& insertNode(int32_t index) override;
  egp_SpatialNode& appendNode() { return insertNode(nodeCount()); }
  egp_SpatialNode& appendNode(int32_t id, ets_Float3DVec position);

  // As the raw graph's, with the positions.
  bool subGraph(const egp_SpatialGraph& source, const ebs_IntArr& references, egp_NodeRefType type,
                ebs_IntArr* indices = nullptr);

  // Positions.

  void setNodePosition(int32_t index, const ets_Float3DVec& pos) { node(index).posE = pos; }

  // Node i gets point i and z = 0.
  void setPositions2D(const ert_TmplArr<ets_Float2DVec>& points);

  // The x and y of all nodes.
  ets_Float2DVecArr positionArr() const;

  // The points of the selected nodes in node order, or of the nodes at the indices in their order.
  ege_Cluster2D cluster2D(Mask mask = Mask::all()) const { return cluster2D(indexArr(mask)); }
  ege_Cluster2D cluster2D(const ebs_IntArr& indices) const;
  ege_Cluster3D cluster3D(const ebs_IntArr& indices) const;

  // Both are zero when no node is selected.
  ets_Float3DVec center(Mask mask = Mask::all()) const;
  ets_FloatRect boundingBox(Mask mask = Mask::all()) const;

  // Of all nodes, from the topmost one on and clockwise as seen in an image.
  ets_FloatPolygon convexHull() const;

  // The turn of the principal matrix in the image plane, in radians.
  float principalAngle() const;

  // Moving nodes.

  egp_SpatialGraph& translate3D(ets_Float3DVec offset, Mask mask = Mask::all());
  egp_SpatialGraph& translate2D(const ets_Float2DVec& offset, Mask mask = Mask::all());

  // Unselected nodes take the source's positions. The first makes the graph a copy of a source
  // whose raw part differs.
  egp_SpatialGraph& transform(const ets_Float3DAlt& alt, const egp_SpatialGraph& source,
                              Mask mask = Mask::all());
  egp_SpatialGraph& rotate(const ets_Float3DMat& mat, ets_Float3DVec center,
                           const egp_SpatialGraph& source, Mask mask = Mask::all());
  egp_SpatialGraph& scale(float factor, ets_Float3DVec center, const egp_SpatialGraph& source,
                          Mask mask = Mask::all());

  egp_SpatialGraph& rotate(const ets_Float3DMat& mat, const ets_Float3DVec& center,
                           Mask mask = Mask::all()) {
    return rotate(mat, center, *this, mask);
  }

  // About the z axis, in radians. Unselected nodes keep their own positions.
  egp_SpatialGraph& rotateXY(double angle, ets_Float3DVec center, const egp_SpatialGraph& source,
                             Mask mask = Mask::all());

  // The columns of the principal matrix go through the map like points. The second sets z to 0.
  egp_SpatialGraph& map(const ets_VectorMap3D& pointMap, Mask mask = Mask::all());
  egp_SpatialGraph& mapXY(const ets_VectorMap2D& pointMap, Mask mask = Mask::all());

  // Becomes the source as it lies in an image of width x height that was made from the rectangle.
  egp_SpatialGraph& mapRectToSize(const egp_SpatialGraph& source, const ets_IntRect& rect,
                                  int32_t width, int32_t height);

  // Becomes the source, warped so that the selected nodes of `reference` land on their twins in
  // `warpedReference`: a least-squares map, plus its residuals weighted by nearness. One pair gives
  // a translation; more set z to 0. Throws when the two references differ in their node counts.
  egp_SpatialGraph& warpSimilarXY(const egp_SpatialGraph& source, const egp_SpatialGraph& reference,
                                  const egp_SpatialGraph& warpedReference, Mask mask = Mask::all());

  // Sets each z to `factor` times the mean of the nearest non-zero pixels of a byte or float image,
  // of which it seeks `minAveragePixels`; to 0 where there are none. Throws for other images.
  egp_SpatialGraph& import(const eim_Image& depths, float factor, int32_t minAveragePixels);

  // Drawing: edges as lines, and nodes as dots whose colour shows the flags 0, 1 and 30.

  using egp_Graph::paint;
  void paint(const egr_Graphics& graphics) const { paint(graphics, 0, 0); }
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const override;

  // Only warns when the graph is less than 2 pixels wide or high.
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
             int32_t height) const override;

  // The columns of the principal matrix, as lines from the centre.
  void paintPrincipalAxes(int32_t x, int32_t y, const egr_Graphics& graphics) const;

  // Positions and matrix are compared approximately; with a raw graph, only the raw parts.
  bool equals(const ebs_Object& other) const override;

  // Leaves the principal matrix as it is.
  void clear() override;

  ets_Float3DMat principalMatE = ets_Float3DMat::identity();
  ebs_String spatialTagE;

 private:
  void writeContent(esm_OutStream& out) const;
  void readContent(esm_InStream& in, int32_t version);
  void readTextLists(esm_InStream& in);
};

// Scale the selected nodes in place, about a point or about their own centre, and return the graph.
inline egp_SpatialGraph& egp_scaledGraph(egp_SpatialGraph& graph, float factor,
                                         const ets_Float3DVec& center,
                                         ebs_BitField mask = ebs_BitField::all()) {
  return graph.scale(factor, center, graph, mask);
}

inline egp_SpatialGraph& egp_centeredScaledGraph(egp_SpatialGraph& graph, float factor,
                                                 ebs_BitField mask = ebs_BitField::all()) {
  return egp_scaledGraph(graph, factor, graph.center(mask), mask);
}

}  // namespace pictor
