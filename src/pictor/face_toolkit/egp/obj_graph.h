// A spatial graph whose nodes each carry an object, such as a feature record for each landmark.
#pragma once

#include "pictor/face_toolkit/egp/spatial_graph.h"

namespace pictor {

// Assigning a plain spatial graph of the same topology keeps all objects.
class egp_ObjGraph : public egp_SpatialGraph {
  EBS_VALUE_CLASS(egp_ObjGraph, egp_SpatialGraph);

 public:
  egp_ObjGraph() = default;
  egp_ObjGraph(const egp_ObjGraph& other) : egp_ObjGraph() { *this = other; }
  egp_ObjGraph& operator=(const egp_ObjGraph& other) { return assign(other, false); }

  // The nodes' objects are cloned or, with `deep`, taken by their `copy`.
  egp_ObjGraph& assign(const egp_ObjGraph& other, bool deep);
  ebs_Object& copy(const ebs_Object& source) override;

  const ebs_ClassId& nodeClassId() const override { return egp_ObjNode::staticClassId(); }

  egp_ObjNode& node(int32_t index) { return static_cast<egp_ObjNode&>(Base::node(index)); }
  const egp_ObjNode& node(int32_t index) const {
    return static_cast<const egp_ObjNode&>(Base::node(index));
  }

  // An inserted or appended node gets a clone of the generic object.
  egp_ObjNode& insertNode(int32_t index) override;

  // Drawing into a box throws.
  using egp_SpatialGraph::paint;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
             int32_t height) const override;

  // The generic and the global object are not compared.
  bool equals(const ebs_Object& other) const override;

  void resolveFileRefs() override;
  void clear() override;

  ebs_String objTagE;
  ebs_ObjectRef genericObjectE;
  ebs_ObjectRef globalObjectE;

 private:
  void assignSpatialPart(const egp_SpatialGraph& other);
  void writeGraph(esm_OutStream& out) const;
  void readGraph(esm_InStream& in);
};

}  // namespace pictor
