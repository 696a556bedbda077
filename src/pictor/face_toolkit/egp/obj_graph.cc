#include "pictor/face_toolkit/egp/obj_graph.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(egp_ObjGraph);

void egp_ObjGraph::describe(ebs_Schema<Self>& s) {
  s.skipBaseBody();
  s.version(102, ebs_VersionForm::kBareValue);
  s.custom(&Self::writeGraph, &Self::readGraph);
  s.field("generic object ref = ", &Self::genericObjectE).since(101);
  s.field("global object ref = ", &Self::globalObjectE).since(102);
  s.assigner([](Self& self, const ebs_Object& source) {
    if (source.classId() == Base::staticClassId()) {
      self.assignSpatialPart(ebs_checkedCast<Base>(source));
    } else {
      egp_assignOwnOrBasePart(self, source);
    }
  });
}

void egp_ObjGraph::writeGraph(esm_OutStream& out) const {
  writeTagLine(out, "raw tag = ", rawTagE);
  writeTagLine(out, "spatial tag = ", spatialTagE);
  writeTagLine(out, "obj tag = ", objTagE);
  out.field("principal matrix = ", principalMatE);
  writeNumbered(out, "\nnode index ");
}

void egp_ObjGraph::readGraph(esm_InStream& in) {
  readTagLine(in, "raw tag =", rawTagE);
  readTagLine(in, "spatial tag =", spatialTagE);
  readTagLine(in, "obj tag =", objTagE);
  in.field("principal matrix =", principalMatE);
  readNumbered(in, staticClassId());
}

// With the same topology the nodes stay, and so do their objects.
void egp_ObjGraph::assignSpatialPart(const egp_SpatialGraph& other) {
  if (!equal(other, egp_EQUAL_TOPOLOGY)) {
    Base::operator=(other);
    return;
  }
  rawTagE = other.rawTagE;
  spatialTagE = other.spatialTagE;
  principalMatE = other.principalMatE;
  for (int32_t i = 0; i < nodeCount(); ++i) Base::node(i) = other.node(i);
}

egp_ObjGraph& egp_ObjGraph::assign(const egp_ObjGraph& other, bool deep) {
  if (this == &other) return *this;
  assignSpatialPart(other);
  for (int32_t i = 0; i < nodeCount(); ++i) {
    const ebs_Object* object = other.node(i).objectE.get();
    if (deep) {
      node(i).objectE.setCopy(object);
    } else {
      node(i).objectE.setClone(object);
    }
  }
  objTagE = other.objTagE;
  genericObjectE = other.genericObjectE;
  globalObjectE = other.globalObjectE;
  return *this;
}

ebs_Object& egp_ObjGraph::copy(const ebs_Object& source) {
  return assign(ebs_copySource<Self>(source), true);
}

egp_ObjNode& egp_ObjGraph::insertNode(int32_t index) {
  auto& created = static_cast<egp_ObjNode&>(Base::insertNode(index));
  created.objectE = genericObjectE;
  return created;
}

void egp_ObjGraph::paint(const egr_Graphics&, int32_t, int32_t, int32_t, int32_t) const {
  throw ert_NotImplementedError(
      "egp_ObjGraph::paint( const egr_Graphics&, int32, int32, int32, int32 ): not implemented");
}

bool egp_ObjGraph::equals(const ebs_Object& other) const {
  if (!Base::equals(other)) return false;
  const auto* graph = ebs_cast<Self>(&other);
  if (!graph) return true;
  for (int32_t i = 0; i < nodeCount(); ++i) {
    if (node(i) != graph->node(i)) return false;
  }
  return objTagE == graph->objTagE;
}

void egp_ObjGraph::resolveFileRefs() {
  for (int32_t i = 0; i < nodeCount(); ++i) node(i).objectE.resolveFileRefs();
}

void egp_ObjGraph::clear() {
  Base::clear();
  objTagE.clear();
}

}  // namespace pictor
