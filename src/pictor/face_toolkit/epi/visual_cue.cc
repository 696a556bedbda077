#include "pictor/face_toolkit/epi/visual_cue.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/evc/cue_collection.h"

namespace pictor {

namespace {

constexpr const char* kInit = "void epi_VisualCueCnv::init() const";

}  // namespace

EBS_DEFINE_CLASS(epi_VisualCueCnv);

void epi_VisualCueCnv::describe(ebs_Schema<Self>& s) {
  s.version(102, ebs_VersionForm::kLabelledValue);
  s.field("trafo ref = ", &Self::trafoRefE);
  s.field("out cue ref = ", &Self::outCueRefE).since(102);
  // Data of 1.01 names the class of the stored cue instead.
  s.dropped<ebs_String>("out cue name =",
                        [](Self& self, const ebs_String& name) {
                          self.outCueRefE.create(ebs_classId(name.c_str()));
                        })
      .since(101)
      .until(101);
}

void epi_VisualCueCnv::init() const {
  epi_CommonDCR& carrier = inputDCR();
  // The reference's own error for an empty reference or another class.
  trafoRefE.object<evc_Trafo>();
  trafoE = evc_TrafoPtr(ebs_cast<evc_Trafo>(trafoRefE.ptr().get()));
  const ebs_ClassId& imageClass = trafoE->cueImageClassId();
  if (!cueImageE || cueImageE->classId() != imageClass) {
    cueImageE.create(imageClass);
    wrapperE.release();
  }
  if (!wrapperE) {
    wrapperE = ert_make<evc_IdCue>();
    collectionE.create(cueImageE->cueCollectionClassId());
    wrapperE->cueRefE.share(outCueRefE.empty() ? collectionE->clone() : outCueRefE->clone());
  }

  if (!carrier.contains(epi_MAIN_BYTE_IMAGE)) {
    throw ert_Error("%s:main byte image missing in data carrier", kInit);
  }
  imageE = carrier.set(epi_MAIN_BYTE_IMAGE).ptr();
  if (!carrier.contains(epi_MAIN_SPATIAL_GRAPH)) {
    throw ert_Error("%s:main spatial graph missing in data carrier", kInit);
  }
  pointsE = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH).cluster2D();
}

void epi_VisualCueCnv::inProcess() const {
  init();
  epi_CommonDCR& carrier = inputDCR();
  trafoE->transform(ebs_checkedCast<eim_Image>(*imageE), *cueImageE);
  auto& collection = ebs_checkedCast<evc_CueCollection>(*collectionE);
  cueImageE->extractCues(pointsE, collection);
  wrapperE->cueRefE->assignFrom(collection);
  wrapperE->idE = carrier.imageID();
  carrier.set(epi_MAIN_VISUAL_CUE, wrapperE->classId()).assignFrom(*wrapperE);
}

}  // namespace pictor
