#include "pictor/face_toolkit/ets/linear/maps.h"

#include "pictor/face_toolkit/ets/map_chain.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_VALUE_CLASS(ets_VectorMap);
EBS_DEFINE_ABSTRACT_VALUE_CLASS(ets_ScalarMap);
EBS_DEFINE_ABSTRACT_VALUE_CLASS(ets_ScalarOperator);
EBS_DEFINE_ABSTRACT_VALUE_CLASS(ets_FlagOperator);
EBS_DEFINE_ABSTRACT_VALUE_CLASS(ets_ScalarRelation);

void ets_VectorMap::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }
void ets_ScalarMap::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }
void ets_ScalarOperator::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }
void ets_FlagOperator::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }
void ets_ScalarRelation::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

EBS_DEFINE_CLASS(ets_VectorMapArr);

void ets_VectorMapArr::describe(ebs_Schema<Self>& s) { ets_describeChain(s); }

const ets_VectorMap& ets_VectorMapArr::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  out = ets_applyChain<ets_VectorMap>(mapArrRefE, in);
  return *this;
}

EBS_DEFINE_VALUE_CLASS(ets_Normalizer);

void ets_Normalizer::describe(ebs_Schema<Self>& s) { s.version(100); }

const ets_VectorMap& ets_Normalizer::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  out = in;
  out.normalize();
  return *this;
}

}  // namespace pictor
