#include "pictor/face_toolkit/egp/raw_graph.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

// A node's id and flags, or an edge's two indices.
constexpr int64_t kLeastItemBytes = 8;

void readItemNumber(esm_InStream& in, const char* kind, int32_t expected,
                    const ebs_ClassId& owner) {
  if (!in.isText()) return;
  const auto number = in.label(kind).label("index").value<int32_t>();
  if (number != expected) {
    throw ert_Error("%s::read( esm_InStream& inA ): wrong %s index '%i' read; '%i' expected",
                    owner.name(), kind, number, expected);
  }
  in.expect(":");
}

// The ascending indices of the nodes that the references choose, each once.
ebs_IntArr chosenIndices(const egp_RawGraph& graph, const ebs_IntArr& references,
                         egp_NodeRefType type) {
  ebs_IntArr indices;
  if (type == egp_NODE_ID) {
    for (int32_t i = 0; i < graph.nodeCount(); ++i) {
      if (references.contains(graph.node(i).idE)) indices.append(i);
    }
    return indices;
  }
  indices = references;
  std::sort(indices.begin(), indices.end());
  indices.size(std::unique(indices.begin(), indices.end()) - indices.begin(), true);
  return indices;
}

}  // namespace

ebs_String& operator<<(ebs_String& text, egp_EqualType type) {
  if (type != egp_EQUAL_TOPOLOGY) {
    throw ert_Error(
        "ebs_String& operator<<( ebs_String& stringA, egp_EqualType equalTypeA ): undefined "
        "equality type");
  }
  text.appendCString("EqualTopology");
  return text;
}

EBS_DEFINE_VALUE_CLASS(egp_RawGraph);

void egp_RawGraph::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kBareValue);
  s.custom(
      [](const Self& self, esm_OutStream& out) {
        writeTagLine(out, "raw tag = ", self.rawTagE);
        self.writeNumbered(out);
      },
      [](Self& self, esm_InStream& in) {
        readTagLine(in, "raw tag =", self.rawTagE);
        self.readNumbered(in, staticClassId());
      });
}

egp_RawGraph& egp_RawGraph::operator=(const egp_RawGraph& other) {
  if (this == &other) return *this;
  attachmentE = other.attachmentE;
  if (hasEqualRawPart(other)) return *this;
  rawTagE = other.rawTagE;
  setNodeCount(other.nodeCount());
  for (int32_t i = 0; i < nodeCount(); ++i) node(i) = other.node(i);
  edgesE = other.edgesE;
  return *this;
}

void egp_RawGraph::setNodeCount(int32_t count) {
  egp_NodePtrArr nodes(count);
  for (egp_NodePtr& created : nodes) created.create(nodeClassId());
  nodesE = std::move(nodes);
  edgesE.size(0);
}

egp_RawNode& egp_RawGraph::insertNode(int32_t index) {
  egp_RawNode& created = *nodesE.insert(index, egp_NodePtr().create(nodeClassId()));
  for (egp_Edge& edge : edgesE) {
    if (edge.index1E >= index) ++edge.index1E;
    if (edge.index2E >= index) ++edge.index2E;
  }
  return created;
}

int32_t egp_RawGraph::addEdge(int32_t index1, int32_t index2) {
  const int32_t found =
      std::min(edgesE.indexOf({index1, index2}), edgesE.indexOf({index2, index1}));
  if (found == edgeCount()) appendEdge({index1, index2});
  return found;
}

void egp_RawGraph::setEdgeCount(int32_t count) {
  edgesE.size(0);
  for (int32_t i = 0; i < count; ++i) appendEdge({});
}

void egp_RawGraph::setEdge(int32_t index, const egp_Edge& edge) {
  egp_Edge& stored = edgesE.at(index);
  checkEdge(edge);
  stored = edge;
}

void egp_RawGraph::appendEdge(const egp_Edge& edge) {
  checkEdge(edge);
  edgesE.append(edge);
}

// Edges hold only their two indices, and every user of the graph reaches a node through them: an
// edge that named no node (from a damaged file, or by a caller's mistake) would read outside the
// node list later, so it is refused where it enters.
void egp_RawGraph::checkEdge(const egp_Edge& edge) const {
  if (std::min(edge.index1E, edge.index2E) < 0 ||
      std::max(edge.index1E, edge.index2E) >= nodeCount()) {
    throw ert_RangeError("%s: edge ( %i, %i ) names a node outside a graph of %i nodes",
                         className(), edge.index1E, edge.index2E, nodeCount());
  }
}

int32_t egp_RawGraph::nodeIndex(int32_t id) const {
  for (int32_t i = 0; i < nodeCount(); ++i) {
    if (nodesE[i]->idE == id) return i;
  }
  return -1;
}

ebs_IntArr egp_RawGraph::idArr(ebs_BitField mask) const {
  ebs_IntArr ids = indexArr(mask);
  for (int32_t& entry : ids) entry = nodesE[entry]->idE;
  return ids;
}

ebs_IntArr egp_RawGraph::indexArr(ebs_BitField mask) const {
  ebs_IntArr indices;
  indices.reserve(nodeCount());
  for (int32_t i = 0; i < nodeCount(); ++i) {
    if (nodesE[i]->isSelectedBy(mask)) indices.append(i);
  }
  return indices;
}

ebs_IntArr egp_RawGraph::indexArrOfIds(const ebs_IntArr& ids) const {
  ebs_IntArr nodeIds(nodeCount());
  for (int32_t i = 0; i < nodeCount(); ++i) nodeIds[i] = nodesE[i]->idE;
  ebs_IntArr sortedIds;
  const ebs_IntArr origins = sortedIds.sortedIndexArr(nodeIds, ebs_ASCENDING);

  ebs_IntArr indices(ids.size());
  for (int32_t i = 0; i < ids.size(); ++i) {
    const int32_t rank = sortedIds.sortedPosition(ids[i]);
    indices[i] = rank < nodeCount() && sortedIds[rank] == ids[i] ? origins[rank] : -1;
  }
  return indices;
}

bool egp_RawGraph::subGraph(const egp_RawGraph& source, const ebs_IntArr& references,
                            egp_NodeRefType type, ebs_IntArr* indices) {
  if (type != egp_NODE_INDEX && type != egp_NODE_ID) {
    ert_printMessage(
        "egp_RawGraph::subGraph( const egp_RawGraph& graphA, const ebs_IntArr& refArrA, "
        "egp_NodeRefType nodeRefA ): nodeRefA must be egp_NODE_INDEX or egp_NODE_ID");
    return false;
  }

  // Built aside: the source may be this graph, and an index may lie outside it.
  const ebs_IntArr chosen = chosenIndices(source, references, type);
  egp_NodePtrArr nodes(chosen.size());
  for (int32_t i = 0; i < chosen.size(); ++i) {
    *nodes[i].create(nodeClassId()) = source.node(chosen[i]);
  }
  ert_TmplArr<egp_Edge> edges;
  for (const egp_Edge& edge : source.edgesE) {
    const egp_Edge kept{chosen.index(edge.index1E), chosen.index(edge.index2E)};
    if (kept.index1E < chosen.size() && kept.index2E < chosen.size()) edges.append(kept);
  }

  nodesE = std::move(nodes);
  edgesE = std::move(edges);
  if (indices) *indices = chosen;
  return true;
}

bool egp_RawGraph::hasEqualRawPart(const egp_RawGraph& other) const {
  const auto sameNode = [](const egp_NodePtr& a, const egp_NodePtr& b) {
    return a->idE == b->idE && a->bfE == b->bfE;
  };
  return rawTagE == other.rawTagE && edgesE.sameElements(other.edgesE) &&
         std::equal(nodesE.begin(), nodesE.end(), other.nodesE.begin(), other.nodesE.end(),
                    sameNode);
}

bool egp_RawGraph::equals(const ebs_Object& other) const {
  const auto* graph = ebs_cast<Self>(&other);
  return graph && hasEqualRawPart(*graph);
}

bool egp_RawGraph::equal(const egp_Graph& other, egp_EqualType type) const {
  if (type != egp_EQUAL_TOPOLOGY) {
    ebs_String name;
    throw ert_Error(
        "bool egp_RawGraph::equal( const egp_Graph& graphA, egp_EqualType equalTypeA ) const: "
        "equality type '%s' not supported",
        name << type);
  }
  const auto* graph = ebs_cast<Self>(&other);
  return graph && nodeCount() == graph->nodeCount() && edgesE.sameElements(graph->edgesE);
}

void egp_RawGraph::clear() {
  rawTagE.clear();
  setNodeCount(0);
}

void egp_RawGraph::writeTagLine(esm_OutStream& out, const char* label, const ebs_String& tag) {
  out.label(label) << tag.c_str() << "\n";
}

void egp_RawGraph::readTagLine(esm_InStream& in, const char* label, ebs_String& tag) {
  if (in.isText()) in.label(label).skipBlanks();
  tag.readLine(in);
}

void egp_RawGraph::writeNumbered(esm_OutStream& out, const char* nodeLabel) const {
  out.field("number of nodes = ", nodeCount());
  for (int32_t i = 0; i < nodeCount(); ++i) out.field(ert_format("%s%i: ", nodeLabel, i), node(i));
  out.field("number of edges = ", edgeCount());
  for (int32_t i = 0; i < edgeCount(); ++i) out.field(ert_format("edge index %i: ", i), edge(i));
}

void egp_RawGraph::readNumbered(esm_InStream& in, const ebs_ClassId& owner) {
  setNodeCount(in.label("number of nodes =").readCount(kLeastItemBytes));
  for (int32_t i = 0; i < nodeCount(); ++i) {
    readItemNumber(in, "node", i, owner);
    in >> node(i);
  }
  const int32_t storedEdges = in.label("number of edges =").readCount(kLeastItemBytes);
  for (int32_t i = 0; i < storedEdges; ++i) {
    readItemNumber(in, "edge", i, owner);
    appendEdge(in.value<egp_Edge>());
  }
}

}  // namespace pictor
