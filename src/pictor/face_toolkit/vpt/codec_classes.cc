#include "pictor/face_toolkit/vpt/codec_classes.h"

namespace pictor {

EBS_DEFINE_CLASS(vpt_JpvParam);

void vpt_JpvParam::describe(ebs_Schema<Self>& s) { vpi_describeJpvParam(s); }

EBS_DEFINE_CLASS(vpt_Jpv);

void vpt_Jpv::describe(ebs_Schema<Self>& s) { vpi_describeJpv(s); }

}  // namespace pictor
