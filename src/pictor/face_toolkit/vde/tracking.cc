#include "pictor/face_toolkit/vde/tracking.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

// Trackers fill tracks in place; the class table creates none by id.
EBS_DEFINE_ABSTRACT_VALUE_CLASS(vde_TrackInfo);
EBS_DEFINE_VALUE_CLASS(vde_TrackInfoArr);
EBS_DEFINE_ABSTRACT_CLASS(vde_Tracker);

void vde_TrackInfo::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("graph = ", &Self::graphE);
  s.field("id =    ", &Self::idE);
  s.field("conf = ", &Self::confE);
}

void vde_TrackInfoArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(&Self::writeElements, &Self::readElements);
}

void vde_TrackInfoArr::writeElements(esm_OutStream& out) const {
  out.field("size = ", size());
  for (const vde_TrackInfo& info : *this) {
    info.write(out);
    out.label("\n");
  }
}

void vde_TrackInfoArr::readElements(esm_InStream& in) {
  in.label("size =");
  size(in.readCount());
  for (vde_TrackInfo& info : *this) info.read(in);
}

void vde_Tracker::describe(ebs_Schema<Self>&) {}

}  // namespace pictor
