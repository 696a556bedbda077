#include "pictor/face_toolkit/egp/graph.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_VALUE_CLASS(egp_Graph);

void egp_Graph::describe(ebs_Schema<Self>& s) { s.tightConvertText(); }

void egp_Graph::paint(const egr_Graphics&, int32_t, int32_t) const {
  throw ert_Error("egp_Graph::paint( const egr_Graphics&, int32, int32 ): '%s' cannot be displayed",
                  className());
}

void egp_Graph::paint(const egr_Graphics&, int32_t, int32_t, int32_t, int32_t) const {
  throw ert_Error(
      "egp_Graph::paint( const egr_Graphics&, int32, int32, int32, int32 ): '%s' cannot be "
      "displayed",
      className());
}

void egp_Graph::clear() {
  throw ert_NotImplementedError("void egp_Graph::free(): not implemented");
}

egp_GraphPtr& egp_GraphPtr::operator=(const ebs_ObjectPtr& objectPtr) {
  auto* graph = objectPtr.as<egp_Graph>();
  if (objectPtr && !graph) {
    throw ert_Error(
        "egp_GraphPtr& egp_GraphPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert "
        "'%s&' into '%s&'",
        objectPtr->className(), egp_Graph::staticClassId().name());
  }
  assign(graph);
  return *this;
}

void egp_GraphPtr::read(esm_InStream& in) {
  release();
  const bool present = in.isText() ? ebs_ClassId::peek(in).isDerivedFrom(egp_Graph::staticClassId())
                                   : in.value<bool>();
  if (present) *this = in.value<ebs_ObjectPtr>();
}

}  // namespace pictor
