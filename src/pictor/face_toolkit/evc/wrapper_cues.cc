#include "pictor/face_toolkit/evc/wrapper_cues.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/evc/templates.h"

namespace pictor {

EBS_DEFINE_CLASS(evc_IdCue);

void evc_IdCue::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelled);
  s.field("id = ", &Self::idE);
  s.field("cue collection ref = ", &Self::cueRefE);
  s.assignFrom<evc_Cue>([](Self& self, const evc_Cue& cue) { self.cueRefE = cue; });
}

EBS_DEFINE_CLASS(evc_ObjectCue);

void evc_ObjectCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("obj ref = ", &Self::objRefE);
}

EBS_DEFINE_CLASS(evc_ExtCue);

void evc_ExtCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.copied(&Self::dataPtrE);
}

float evc_ExtCue::sim(const evc_Cue& other) const {
  return evc_sim2(dataPtrE, ebs_checkedCast<Self>(other).dataPtrE);
}

}  // namespace pictor
