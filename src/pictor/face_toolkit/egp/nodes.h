// The nodes and edges of landmark graphs.
//
// A node of a derived class can be assigned from, and compared with, a node of a base class; only
// the part that both have counts. The readers also accept a node without its class header.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ebs/values/bit_field.h"
#include "pictor/face_toolkit/ert/arr.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

class egp_RawNode : public ebs_Object {
  EBS_VALUE_CLASS(egp_RawNode, ebs_Object);

 public:
  // Set in every node that is created or read, so that the mask of all flags selects it.
  static constexpr ebs_BitField kNodeFlag = ebs_BitField::bit(31);

  bool isSelectedBy(ebs_BitField mask) const { return bfE.intersects(mask); }

  bool equals(const ebs_Object& other) const override;

  // The landmark number. It need not be unique in a graph.
  int32_t idE = 0;

  // The groups that the node belongs to.
  ebs_BitField bfE = kNodeFlag;

 private:
  void readWithOptionalHeader(esm_InStream& in);
};

class egp_SpatialNode : public egp_RawNode {
  EBS_VALUE_CLASS(egp_SpatialNode, egp_RawNode);

 public:
  // Positions are compared approximately.
  bool equals(const ebs_Object& other) const override;

  // Pixels in x and y, with y growing downwards; z is the depth, and 0 in a flat graph.
  ets_Float3DVec posE;

 private:
  void readPosition(esm_InStream& in);
};

class egp_ObjNode : public egp_SpatialNode {
  EBS_VALUE_CLASS(egp_ObjNode, egp_SpatialNode);

 public:
  // Like assignment, but the object of another object node is taken by its `copy`.
  ebs_Object& copy(const ebs_Object& source) override;

  bool equals(const ebs_Object& other) const override;
  void clear() override { objectE.release(); }

  ebs_ObjectRef objectE;
};

class egp_NodePtr : public ert_TmplPtr<egp_RawNode> {
 public:
  using ert_TmplPtr::ert_TmplPtr;

  // Points at a new node of the class; throws when that is no node class.
  egp_NodePtr& create(const ebs_ClassId& classId);
};

using egp_NodePtrArr = ert_TmplArr<egp_NodePtr>;

// The nodes of a graph as a range of its node class, for a range-based loop.
template <class Node>
class egp_NodeRange {
 public:
  struct Iterator {
    Node& operator*() const { return static_cast<Node&>(**slot); }
    void operator++() { ++slot; }
    bool operator!=(const Iterator& other) const { return slot != other.slot; }

    const egp_NodePtr* slot;
  };

  explicit egp_NodeRange(const egp_NodePtrArr& nodes) : nodesE(nodes) {}

  Iterator begin() const { return {nodesE.begin()}; }
  Iterator end() const { return {nodesE.end()}; }

 private:
  const egp_NodePtrArr& nodesE;
};

// Joins two nodes of a graph, which it names by their indices.
struct egp_Edge {
  bool operator==(const egp_Edge& other) const {
    return index1E == other.index1E && index2E == other.index2E;
  }

  static const ebs_ClassId& classId();

  // Text is "connection 0, 1"; there is no class header.
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  int32_t index1E = 0;
  int32_t index2E = 0;
};

// The class-checked assignment of a node or graph: an object of a base class sets the base's part,
// and the error for any other object is the base's.
template <class T>
void egp_assignOwnOrBasePart(T& target, const ebs_Object& source) {
  if (const T* typed = ebs_cast<T>(&source)) {
    target = *typed;
  } else {
    target.T::Base::operator=(source);
  }
}

}  // namespace pictor
