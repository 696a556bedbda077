#include "tests/support/face_toolkit/pre_cues/copy_pre_cue.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_UNLISTED_CLASS(CopyPreCue);
EBS_DEFINE_UNLISTED_CLASS(CopyPreCueCreator);

void CopyPreCue::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::imageE);
  s.copied(&Self::graphE);
  s.copied(&Self::idE);
}

void CopyPreCueCreator::describe(ebs_Schema<Self>&) {}

void CopyPreCueCreator::createPreCue(const eim_Image& image, const egp_SpatialGraph& graph,
                                     int32_t id, evc_PreCue& preCue) const {
  auto& copy = ebs_checkedCast<CopyPreCue>(preCue);
  copy.imageE = ebs_checkedCast<eim_ByteImage>(image);
  copy.graphE = graph;
  copy.idE = id;
}

}  // namespace pictor
