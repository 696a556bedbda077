#include "pictor/face_toolkit/evc/cue_graph.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(evc_Integrator);

void evc_Integrator::describe(ebs_Schema<Self>&) {}

EBS_DEFINE_ABSTRACT_CLASS(evc_GraphTrainParam);

void evc_GraphTrainParam::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

EBS_DEFINE_CLASS(evc_CueGraph);

evc_CueGraphPtr& evc_CueGraphPtr::create(const ebs_ClassId& classId) {
  if (!classId.isDerivedFrom(evc_CueGraph::staticClassId())) {
    throw ert_Error(
        "evc_CueGraphPtr& evc_CueGraphPtr::create( const ebs_ClassId& classIdA ): classIdA '%s' is "
        "not a cue graph",
        classId.name());
  }
  assign(&ebs_checkedCast<evc_CueGraph>(*ebs_ObjectPtr().create(classId)));
  return *this;
}

void evc_CueGraph::describe(ebs_Schema<Self>& s) {
  s.version(102, ebs_VersionForm::kLabelled);
  s.field("spatial tag = ", &Self::spatialTagE).since(101);
  s.field("cluster ref = ", &Self::clusterRefE);
  s.field("cue collection ref = ", &Self::cueCollectionRefE);
  s.field("integrator ref = ", &Self::integratorRefE).since(102);
  s.field("id arr = ", &Self::idArrE);
  s.field("group bit field arr =  ", &Self::groupBitFieldArrE);
  s.field("connection arr = ", &Self::connectionArrE);
  s.field("cue image width = ", &Self::cueImageWidthE);
  s.field("cue image height = ", &Self::cueImageHeightE);
}

ebs_ObjectPtr evc_CueGraph::paramPtr(int32_t) const { return cueCollection().paramPtr(0); }

bool evc_CueGraph::equals(const ebs_Object& other) const {
  if (classId() != other.classId()) return false;
  const auto& graph = ebs_checkedCast<Self>(other);
  return clusterRefE == graph.clusterRefE && cueCollectionRefE == graph.cueCollectionRefE &&
         idArrE == graph.idArrE && groupBitFieldArrE == graph.groupBitFieldArrE &&
         connectionArrE == graph.connectionArrE;
}

void evc_CueGraph::clear() {
  clusterRefE.release();
  cueCollectionRefE.release();
  idArrE.clear();
  groupBitFieldArrE.clear();
  connectionArrE.clear();
}

}  // namespace pictor
