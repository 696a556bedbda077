#include "pictor/face_toolkit/vpf/eigen_shape_map.h"

namespace pictor {

EBS_DEFINE_CLASS(vpf_EigenShapeMap);

void vpf_EigenShapeMap::describe(ebs_Schema<Self>& s) { describeFields(s, vop_VecForm::kVector); }

}  // namespace pictor
