// The spatial graph as a container: its stream forms, copies, nodes and extracts.
#include "pictor/face_toolkit/egp/spatial_graph.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

// Older data has the tags as lines and, in text, the numbered nodes of a raw graph.
constexpr int32_t kNodeLinesVersion = 101;

}  // namespace

EBS_DEFINE_VALUE_CLASS(egp_SpatialGraph);

void egp_SpatialGraph::describe(ebs_Schema<Self>& s) {
  s.skipBaseBody();
  s.version(kNodeLinesVersion);
  s.custom(&Self::writeContent, &Self::readContent);
  s.assigner(egp_assignOwnOrBasePart<Self>);
}

void egp_SpatialGraph::writeContent(esm_OutStream& out) const {
  out.label("raw tag = ") << rawTagE;
  out.field(" spatial tag = ", spatialTagE);
  out.field("principal mat = ", principalMatE);
  if (!out.isText()) {
    writeNumbered(out);
    return;
  }
  if (nodeCount() > 0) {
    out << "nodes: \n";
    for (const egp_SpatialNode& node : nodes()) {
      out.label(ert_format("  id = %4i bf = ", node.idE)) << node.bfE;
      out.field(" pos = ", node.posE);
    }
    out << "end_of_nodes\n";
  }
  if (edgeCount() > 0) {
    out << "edges: \n";
    for (const egp_Edge& edge : edges()) out.field("  ", edge);
    out << "end_of_edges\n";
  }
}

void egp_SpatialGraph::readContent(esm_InStream& in, int32_t version) {
  clear();
  if (version < kNodeLinesVersion) {
    readTagLine(in, "raw tag =", rawTagE);
    readTagLine(in, "spatial tag =", spatialTagE);
    in.field("principal matrix =", principalMatE);
  } else {
    in.field("raw tag =", rawTagE);
    in.field("spatial tag =", spatialTagE);
    in.field("principal mat =", principalMatE);
  }
  if (version >= kNodeLinesVersion && in.isText()) {
    readTextLists(in);
  } else {
    readNumbered(in, staticClassId());
  }
}

void egp_SpatialGraph::readTextLists(esm_InStream& in) {
  if (in.match("nodes:")) {
    while (!in.match("end_of_nodes")) {
      egp_SpatialNode& node = appendNode();
      in.field("id =", node.idE);
      node.bfE = in.label("bf =").value<ebs_BitField>() | egp_RawNode::kNodeFlag;
      in.field("pos =", node.posE);
    }
  }
  if (in.match("edges:")) {
    while (!in.match("end_of_edges")) {
      const auto edge = in.value<egp_Edge>();
      addEdge(edge.index1E, edge.index2E);
    }
  }
}

egp_SpatialGraph& egp_SpatialGraph::operator=(const egp_SpatialGraph& other) {
  if (this == &other) return *this;
  Base::operator=(other);
  spatialTagE = other.spatialTagE;
  principalMatE = other.principalMatE;
  for (int32_t i = 0; i < nodeCount(); ++i) node(i).posE = other.node(i).posE;
  return *this;
}

bool egp_SpatialGraph::equals(const ebs_Object& other) const {
  if (!Base::equals(other)) return false;
  const auto* graph = ebs_cast<Self>(&other);
  if (!graph) return true;
  for (int32_t i = 0; i < nodeCount(); ++i) {
    if (node(i).posE != graph->node(i).posE) return false;
  }
  return spatialTagE == graph->spatialTagE && principalMatE == graph->principalMatE;
}

void egp_SpatialGraph::clear() {
  Base::clear();
  spatialTagE.clear();
}

egp_SpatialNode* egp_SpatialGraph::findNode(int32_t id) {
  const int32_t index = nodeIndex(id);
  return index < 0 ? nullptr : &node(index);
}

const egp_SpatialNode* egp_SpatialGraph::findNode(int32_t id) const {
  return const_cast<egp_SpatialGraph*>(this)->findNode(id);
}

egp_SpatialNode& egp_SpatialGraph::insertNode(int32_t index) {
  return static_cast<egp_SpatialNode&>(Base::insertNode(index));
}

egp_SpatialNode& egp_SpatialGraph::appendNode(int32_t id, ets_Float3DVec position) {
  egp_SpatialNode& created = appendNode();
  created.idE = id;
  created.posE = position;
  return created;
}

bool egp_SpatialGraph::subGraph(const egp_SpatialGraph& source, const ebs_IntArr& references,
                                egp_NodeRefType type, ebs_IntArr* indices) {
  if (&source == this) return subGraph(egp_SpatialGraph(source), references, type, indices);
  ebs_IntArr chosen;
  if (!Base::subGraph(source, references, type, &chosen)) return false;
  for (int32_t i = 0; i < nodeCount(); ++i) node(i).posE = source.node(chosen[i]).posE;
  if (indices) *indices = chosen;
  return true;
}

void egp_SpatialGraph::setPositions2D(const ert_TmplArr<ets_Float2DVec>& points) {
  for (int32_t i = 0; i < nodeCount(); ++i) node(i).posE = points.at(i);
}

ets_Float2DVecArr egp_SpatialGraph::positionArr() const {
  ets_Float2DVecArr points(nodeCount());
  for (int32_t i = 0; i < nodeCount(); ++i) points[i] = node(i).posE.xy();
  return points;
}

ege_Cluster2D egp_SpatialGraph::cluster2D(const ebs_IntArr& indices) const {
  ege_Cluster2D cluster;
  cluster.size(indices.size());
  for (int32_t i = 0; i < indices.size(); ++i) cluster[i] = node(indices[i]).posE.xy();
  return cluster;
}

ege_Cluster3D egp_SpatialGraph::cluster3D(const ebs_IntArr& indices) const {
  ege_Cluster3D cluster;
  cluster.size(indices.size());
  for (int32_t i = 0; i < indices.size(); ++i) cluster[i] = node(indices[i]).posE;
  return cluster;
}

}  // namespace pictor
