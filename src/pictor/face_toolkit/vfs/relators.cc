#include "pictor/face_toolkit/vfs/relators.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/vfs/sim_normers.h"

namespace pictor {

EBS_DEFINE_CLASS(vfs_ScalarMapRelator);

void vfs_ScalarMapRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("scalar map = ", &Self::scalarMapE);
}

// The relation vector is a local, so one relator may serve several threads.
float vfs_ScalarMapRelator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  ets_FloatVec relations;
  cue1.vec(cue2, relations);
  if (scalarMapE.empty()) {
    double sum = 0;
    for (const float relation : relations) sum += relation;
    return static_cast<float>(sum);
  }
  const float score = scalarMapE.object<ets_ScalarMap>().map(relations);
  return static_cast<float>((double{score} + 1.0) * 0.5);
}

EBS_DEFINE_CLASS(vfs_RelatorSimNormerArrRelator);

void vfs_RelatorSimNormerArrRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("relator =    ", &Self::relatorE);
  s.field("sim normer = ", &Self::simNormerE);
}

void vfs_RelatorSimNormerArrRelator::sim(const evc_Cue& cue, const ebs_ObjectCollection& cues,
                                         ebs_FloatArr& similarities) const {
  if (relatorE.empty()) {
    evc_ArrRelator::sim(cue, cues, similarities);
  } else {
    const auto& relator = relatorE.object<evc_Relator>();
    similarities.size(cues.size());
    for (int32_t i = 0; i < cues.size(); ++i) {
      similarities[i] = relator.sim(cue, evc_asCue(cues.object(i)));
    }
  }
  if (!simNormerE.empty()) simNormerE.object<vfs_SimNormer>().normalize(similarities);
}

}  // namespace pictor
