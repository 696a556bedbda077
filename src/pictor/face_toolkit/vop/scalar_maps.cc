#include "pictor/face_toolkit/vop/scalar_maps.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/vop/vec_field.h"

namespace pictor {

EBS_DEFINE_CLASS(vop_LinSclMap);

void vop_LinSclMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  vop_vecField(s, "vec =  ", &Self::vecE, vop_VecForm::kFloatArrInBinary);
  s.field("offs = ", &Self::offsE);
}

float vop_LinSclMap::map(const ets_FloatVec& vec) const {
  if (vec.size() != vecE.size()) {
    throw ert_Error("%s:\ninput vector size (%i) deviates from expected size (%i)\n",
                    "float vop_LinSclMap::map( const ets_FloatVec& vecA ) const", vec.size(),
                    vecE.size());
  }
  return ebs_dotProduct(vecE.data(), vec.data(), vecE.size()) + offsE;
}

EBS_DEFINE_CLASS(vop_SclMapSclOpChnSclMap);

void vop_SclMapSclOpChnSclMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("scl map = ", &Self::sclMapE);
  s.field("scl op =  ", &Self::sclOpE);
}

float vop_SclMapSclOpChnSclMap::map(const ets_FloatVec& vec) const {
  const float score = sclMapE.object<ets_ScalarMap>().map(vec);
  if (sclOpE.empty()) return score;
  return sclOpE.object<ets_ScalarOperator>().map(score);
}

}  // namespace pictor
