#include "pictor/face_toolkit/egp/nodes.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(egp_RawNode);

void egp_RawNode::describe(ebs_Schema<Self>& s) {
  s.field("id = ", &Self::idE);
  s.field("group bit field = ", &Self::bfE);
  s.reader(&Self::readWithOptionalHeader);
}

void egp_RawNode::readWithOptionalHeader(esm_InStream& in) {
  if (ebs_ClassId::peek(in).isDerivedFrom(staticClassId())) Base::read(in);
  in.field("id =", idE);
  in.label("group bit field =");
  const bool ungrouped = in.isText() && in.match("no groups");
  bfE = ungrouped ? kNodeFlag : in.value<ebs_BitField>() | kNodeFlag;
}

bool egp_RawNode::equals(const ebs_Object& other) const {
  const auto* node = ebs_cast<Self>(&other);
  return node && idE == node->idE && bfE == node->bfE;
}

EBS_DEFINE_VALUE_CLASS(egp_SpatialNode);

void egp_SpatialNode::describe(ebs_Schema<Self>& s) {
  s.custom(
      "position ", [](const Self& self, esm_OutStream& out) { out << self.posE; },
      &Self::readPosition);

  // A flag that announced further data, in a format that can no longer be read.
  const auto refuseOldFormat = [](Self&, esm_InStream& in) {
    if (!in.value<bool>()) return;
    throw ert_Error("egp_SpatialNode::read( esm_InStream&, esm_IOType ): old file format");
  };
  s.custom([](const Self&, esm_OutStream& out) { out << false; }, refuseOldFormat).binaryOnly();
  s.assigner(egp_assignOwnOrBasePart<Self>);
}

// Text may leave out z.
void egp_SpatialNode::readPosition(esm_InStream& in) {
  in.label("(") >> posE.x;
  in.label(",") >> posE.y;
  posE.z = !in.isText() || in.match(",") ? in.value<float>() : 0;
  in.label(")");
}

bool egp_SpatialNode::equals(const ebs_Object& other) const {
  const auto* node = ebs_cast<Self>(&other);
  return Base::equals(other) && (!node || posE == node->posE);
}

EBS_DEFINE_VALUE_CLASS(egp_ObjNode);

void egp_ObjNode::describe(ebs_Schema<Self>& s) {
  s.field("", &Self::objectE).suffix("");
  s.assigner(egp_assignOwnOrBasePart<Self>);
}

ebs_Object& egp_ObjNode::copy(const ebs_Object& source) {
  Base::operator=(source);
  if (const auto* node = ebs_cast<Self>(&source)) objectE.setCopy(node->objectE.get());
  return *this;
}

bool egp_ObjNode::equals(const ebs_Object& other) const {
  const auto* node = ebs_cast<Self>(&other);
  return Base::equals(other) && (!node || objectE == node->objectE);
}

egp_NodePtr& egp_NodePtr::create(const ebs_ClassId& classId) {
  if (!classId.isDerivedFrom(egp_RawNode::staticClassId())) {
    throw ert_Error(
        "egp_NodePtr::create( const ebs_ClassId& classIdA ): request to create a class '%s' that "
        "is not derived from egp_RawNode",
        classId.name());
  }
  assign(ebs_ObjectPtr().create(classId).as<egp_RawNode>());
  return *this;
}

const ebs_ClassId& egp_Edge::classId() { return ebs_classId("egp_Edge"); }

void egp_Edge::write(esm_OutStream& out) const {
  out.label("connection ") << index1E;
  out.label(", ") << index2E;
}

void egp_Edge::read(esm_InStream& in) {
  in.label("connection") >> index1E;
  in.label(",") >> index2E;
}

}  // namespace pictor
