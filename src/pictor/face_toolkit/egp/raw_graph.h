// A graph without positions: an ordered list of nodes with ids and flags, and edges between them.
//
// The graph creates and owns its nodes, which keep their addresses while others are added. Every
// edge names two nodes that exist. An index outside the graph is an ert_RangeError.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/egp/graph.h"
#include "pictor/face_toolkit/egp/nodes.h"

namespace pictor {

// What the numbers are by which nodes are chosen.
enum egp_NodeRefType : int32_t { egp_NODE_INDEX = 1, egp_NODE_ID = 2 };

enum egp_EqualType : int32_t { egp_EQUAL_TOPOLOGY = 1 };

// Appends the type's name; throws for an unknown type.
ebs_String& operator<<(ebs_String& text, egp_EqualType type);

class egp_RawGraph : public egp_Graph {
  EBS_VALUE_CLASS(egp_RawGraph, egp_Graph);

 public:
  egp_RawGraph() = default;
  egp_RawGraph(const egp_RawGraph& other) : egp_RawGraph() { *this = other; }

  // A graph whose raw part is equal already keeps its node objects.
  egp_RawGraph& operator=(const egp_RawGraph& other);

  const ebs_ClassId& nodeClassId() const override { return egp_RawNode::staticClassId(); }
  int32_t nodeCount() const final { return nodesE.size(); }
  int32_t edgeCount() const final { return edgesE.size(); }

  egp_RawNode& node(int32_t index) { return *nodesE.at(index); }
  const egp_RawNode& node(int32_t index) const { return *nodesE.at(index); }
  const egp_NodePtrArr& nodePtrArr() const { return nodesE; }

  const egp_Edge& edge(int32_t index) const { return edgesE.at(index); }
  // Sets the edge at the index. An edge is set through this check rather than through a reference,
  // so that no edge can come to name a node outside the graph.
  void setEdge(int32_t index, const egp_Edge& edge);
  const ert_TmplArr<egp_Edge>& edges() const { return edgesE; }

  // Replaces all nodes by new ones, and removes the edges.
  void setNodeCount(int32_t count);

  // Replaces the edges by the given number of edges that each join the first node with itself,
  // to be set in turn with setEdge. A count below 1 leaves no edges.
  void setEdgeCount(int32_t count);

  // Adds a new node in front of the one at the index, or at the end. Edges keep their nodes.
  virtual egp_RawNode& insertNode(int32_t index);
  egp_RawNode& appendNode() { return insertNode(nodeCount()); }

  // Returns the index of the edge that joins the two nodes in either direction, added if need be.
  int32_t addEdge(int32_t index1, int32_t index2);

  // The index of the first node with the id, or -1.
  int32_t nodeIndex(int32_t id) const;

  // The ids and the indices of the nodes that share a flag with the mask, in node order.
  ebs_IntArr idArr(ebs_BitField mask = ebs_BitField::all()) const;
  ebs_IntArr indexArr(ebs_BitField mask = ebs_BitField::all()) const;

  // For each id the index of a node that has it, or -1.
  ebs_IntArr indexArrOfIds(const ebs_IntArr& ids) const;

  // Becomes the chosen nodes of the source, each once and in the source's order, with the edges
  // among them; `indices`, if given, receives where they are in the source. The tags stay. An
  // unknown type of reference only warns, and gives false.
  bool subGraph(const egp_RawGraph& source, const ebs_IntArr& references, egp_NodeRefType type,
                ebs_IntArr* indices = nullptr);

  // Whether the raw tags, the nodes' ids and flags and the edges are equal.
  bool hasEqualRawPart(const egp_RawGraph& other) const;
  bool equals(const ebs_Object& other) const override;

  // Whether the node counts and the edges are equal. Throws for an unknown type.
  bool equal(const egp_Graph& other, egp_EqualType type) const;

  void clear() override;

  ebs_String rawTagE;

 protected:
  // Pieces of the stream forms, which derived graphs share.

  // A tag as the rest of a line, in binary too.
  static void writeTagLine(esm_OutStream& out, const char* label, const ebs_String& tag);
  static void readTagLine(esm_InStream& in, const char* label, ebs_String& tag);

  // The counted nodes and the counted edges, each numbered in text. `owner` is the class that the
  // error about a wrong number names.
  void writeNumbered(esm_OutStream& out, const char* nodeLabel = "node index ") const;
  void readNumbered(esm_InStream& in, const ebs_ClassId& owner);

 private:
  void appendEdge(const egp_Edge& edge);
  void checkEdge(const egp_Edge& edge) const;

  egp_NodePtrArr nodesE;
  ert_TmplArr<egp_Edge> edgesE;
};

}  // namespace pictor
