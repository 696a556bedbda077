#include "pictor/face_toolkit/epi/graph_layout.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "pictor/face_toolkit/epi/converter_parts.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {

namespace {

constexpr const char* kInProcess = "void epi_SpcGrpCnv::inProcess() const";

}  // namespace

EBS_DEFINE_CLASS(epi_SpcGrpCnv);

void epi_SpcGrpCnv::describe(ebs_Schema<Self>& s) {
  s.version(201, ebs_VersionForm::kLabelledValue);
  s.field("in spatial graph id =   ", &Self::inGraphIdE);
  s.field("out spatial graph id =  ", &Self::outGraphIdE);
  s.field("out image info id =     ", &Self::outImageInfoIdE);
  s.field("input reference graph = ", &Self::inputReferenceGraphE).since(201);
  s.field("output graph =          ", &Self::outputGraphE).since(201);
  // Older data held both as file-reference pointers, whose names and objects carry over.
  s.dropped<ebs_ObjectFRPtr>("input reference graph", [](Self& self, const ebs_ObjectFRPtr& old) {
     self.inputReferenceGraphE = ebs_ObjectFRef(old);
   }).until(200);
  s.dropped<ebs_ObjectFRPtr>("output graph", [](Self& self, const ebs_ObjectFRPtr& old) {
     self.outputGraphE = ebs_ObjectFRef(old);
   }).until(200);
  epi_closingLine(s);
}

void epi_SpcGrpCnv::resolveFileRefs() {
  inputReferenceGraphE.resolveFileRefs();
  outputGraphE.resolveFileRefs();
}

const egp_SpatialGraph& epi_SpcGrpCnv::spatialGraphOf(const ebs_ObjectFRef& reference,
                                                      const char* what) const {
  const ebs_Object* object = reference.accessible() ? reference.get() : nullptr;
  if (object == nullptr) throw ert_Error("%s: cannot access %s", kInProcess, what);
  if (object->classId() != egp_SpatialGraph::staticClassId()) {
    throw ert_Error("%s: %s ( type '%s' ) has to be a spatial graph", kInProcess, what,
                    object->className());
  }
  return static_cast<const egp_SpatialGraph&>(*object);
}

void epi_SpcGrpCnv::inProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  if (!carrier.contains(inGraphIdE)) {
    throw ert_Error("%s: input graph '%s' not found in data carrier", kInProcess,
                    epi_name(inGraphIdE));
  }
  const egp_SpatialGraph& layout = spatialGraphOf(outputGraphE, "output graph");
  const egp_SpatialGraph& reference = spatialGraphOf(inputReferenceGraphE, "input reference graph");

  // A copy, since the output may be the observed graph itself.
  const egp_SpatialGraph observed = carrier.spatialGraph(inGraphIdE);
  egp_SpatialGraph& output = carrier.set<egp_SpatialGraph>(outGraphIdE);
  output.warpSimilarXY(layout, reference, observed);
  output.principalMatE = observed.principalMatE;

  if (carrier.contains(outImageInfoIdE)) {
    eim_ImageInfo& info = carrier.imageInfo(outImageInfoIdE);
    info.boundingBox = output.boundingBox();
    info.boundingPolygon = output.convexHull();
  }
}

}  // namespace pictor
