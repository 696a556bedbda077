#include "pictor/face_toolkit/evc/pre_cue.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(evc_PreCue);

void evc_PreCue::describe(ebs_Schema<Self>&) {}

void evc_PreCue::getGraph(egp_SpatialGraph&) const {
  throw ert_Error("%s:\nFunction is not available in %s",
                  "virtual void evc_PreCue::getGraph( egp_SpatialGraph& graphA ) const",
                  className());
}

EBS_DEFINE_ABSTRACT_CLASS(evc_PreCueCreator);

void evc_PreCueCreator::describe(ebs_Schema<Self>&) {}

ebs_ObjectRef evc_PreCueCreator::createPreCue(const eim_Image& image, const egp_SpatialGraph& graph,
                                              int32_t id) const {
  ebs_ObjectRef preCue(preCueClassId());
  auto* target = dynamic_cast<evc_PreCue*>(preCue.get());
  if (!target) ebs_throwBadCast(*preCue, evc_PreCue::staticClassId());
  createPreCue(image, graph, id, *target);
  return preCue;
}

}  // namespace pictor
