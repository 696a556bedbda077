#include "pictor/face_toolkit/ets/geometry/point_maps.h"

#include "pictor/face_toolkit/ets/map_chain.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_VALUE_CLASS(ets_VectorMap2D);
EBS_DEFINE_ABSTRACT_VALUE_CLASS(ets_VectorMap3D);
EBS_DEFINE_CLASS(ets_VectorMap2DArr);

void ets_VectorMap2D::describe(ebs_Schema<Self>& s) { s.tightConvertText(); }
void ets_VectorMap3D::describe(ebs_Schema<Self>& s) { s.tightConvertText(); }
void ets_VectorMap2DArr::describe(ebs_Schema<Self>& s) { ets_describeChain(s); }

const ets_VectorMap2D& ets_VectorMap2DArr::map(const ets_Float2DVec& in,
                                               ets_Float2DVec& out) const {
  out = ets_applyChain<ets_VectorMap2D>(mapArrRefE, in);
  return *this;
}

}  // namespace pictor
