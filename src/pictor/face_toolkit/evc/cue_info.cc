#include "pictor/face_toolkit/evc/cue_info.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(evc_CueInfo);

void evc_CueInfo::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("in cluster id =     ", &Self::inClusterIdE);
  s.field("in repel id =       ", &Self::inRepelIdE);
  s.field("in attract id =     ", &Self::inAttractIdE);
  s.field("out cluster id =    ", &Self::outClusterIdE);
  s.field("out confidence =    ", &Self::outConfidenceE);
  s.equalsDerived();
}

EBS_DEFINE_VALUE_CLASS(evc_CueInfoArr);

void evc_CueInfoArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.text("{\n");
  s.custom(
      [](const Self& self, esm_OutStream& out) {
        out.field("size = ", self.size());
        for (const evc_CueInfo& info : self) out << info;
      },
      [](Self& self, esm_InStream& in) {
        self.release();
        self.size(in.label("size").label("=").readCount());
        for (evc_CueInfo& info : self) in >> info;
      });
  s.text("}");
}

evc_CueInfoArr::evc_CueInfoArr(const ebs_ObjectCollection& cues, const ebs_IntArr& clusterIds) {
  size(cues.size());
  convertCuePtrFrom(cues);
  convertInClusterIdFrom(clusterIds);
}

void evc_CueInfoArr::convertCuePtrFrom(const ebs_ObjectCollection& cues) {
  if (cues.size() != size()) {
    throw ert_Error(
        "void evc_CueInfoArr::convertCuePtrFrom( const ebs_ObjectCollection& cueArrA ):\nsize "
        "mismatch");
  }
  for (int32_t i = 0; i < size(); ++i) at(i).cueE = &evc_asCue(cues.object(i));
}

void evc_CueInfoArr::convertInClusterIdFrom(const ebs_IntArr& clusterIds) {
  if (clusterIds.size() != size()) {
    throw ert_Error(
        "void evc_CueInfoArr::convertInClusterIdFrom( const ebs_IntArr& idArrA ):\nsize mismatch");
  }
  for (int32_t i = 0; i < size(); ++i) at(i).inClusterIdE = int64_t{clusterIds[i]} + 1;
}

void evc_CueInfoArr::convertOutClusterIdTo(ebs_IntArr& clusterIds) const {
  // A shorter array grows to one id per record, where writing them would run past its end; a
  // longer one keeps its further entries.
  if (clusterIds.size() < size()) clusterIds.size(size());
  for (int32_t i = 0; i < size(); ++i) {
    clusterIds[i] = static_cast<uint32_t>(at(i).outClusterIdE) - 1;
  }
}

int32_t evc_CueInfoArr::newlyAssignedCount() const {
  return std::count_if(begin(), end(), [](const evc_CueInfo& info) {
    return info.inClusterIdE == 0 && info.outClusterIdE != 0;
  });
}

}  // namespace pictor
