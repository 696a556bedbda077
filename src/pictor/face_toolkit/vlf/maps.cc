#include "pictor/face_toolkit/vlf/maps.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/vcf/specs.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(vlf_AngleMap);

void vlf_AngleMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(
      [](const Self& self, esm_OutStream& out) {
        out.field("src arr = ", self.srcArrE);
        out.field("dst arr = ", self.dstArrE);
      },
      [](Self& self, esm_InStream& in) { vcf_readAngleAnchors(in, self.srcArrE, self.dstArrE); });
  // Mapping reads both arrays at one index, so a shorter destination array would be read past its
  // end.
  s.afterRead([](Self& self) {
    if (self.srcArrE.size() != self.dstArrE.size()) {
      throw ert_Error("%s:\nsrc arr and dst arr differ in size",
                      "esm_InStream& vlf_AngleMap::read( esm_InStream& inA )");
    }
  });
}

float vlf_AngleMap::map(float angle) const { return vcf_mapAngle(srcArrE, dstArrE, angle); }

EBS_DEFINE_VALUE_CLASS(vlf_MclRegSclMap);

void vlf_MclRegSclMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("pre map =  ", &Self::preMapE);
  s.field("order =    ", &Self::orderE);
  s.field("vec =      ", &Self::vecE);
  s.field("map offs = ", &Self::mapOffsE);
  s.field("use exp =  ", &Self::useExpE);
  s.field("fix offs = ", &Self::fixOffsE);
  s.field("min out =  ", &Self::minOutE);
  s.field("max out =  ", &Self::maxOutE);
  // An object of another class could not map the input; refused when read, it would otherwise be
  // passed over silently and the input mapped as it stands.
  s.afterRead([](Self& self) {
    if (self.preMapE && !self.preMapE.as<ets_VectorMap>()) {
      throw ert_Error("%s:\npre map is no ets_VectorMap",
                      "esm_InStream& vlf_MclRegSclMap::read( esm_InStream& inA )");
    }
  });
}

float vlf_MclRegSclMap::fPrd(const ets_FloatVec& in, const ets_FloatVec& ref) const {
  const ets_VectorMap* preMap = preMapE.as<ets_VectorMap>();
  const ets_FloatVec x = preMap ? preMap->apply(in) : in;
  if (int64_t{x.size()} * orderE != ref.size()) {
    throw ert_Error(
        "%s:\nrefVecA has incorrect size",
        "float vlf_MclRegSclMap::fPrd( const ets_FloatVec& inVecA, const ets_FloatVec& refVecA ) "
        "const");
  }
  double sum = 0;
  for (int32_t i = 0; i < x.size(); ++i) {
    float power = 1;
    for (int32_t k = 0; k < orderE; ++k) {
      power *= x[i];
      sum += double{power} * ref[i * orderE + k];
    }
  }
  return static_cast<float>(sum);
}

float vlf_MclRegSclMap::map(const ets_FloatVec& in) const {
  float a = fPrd(in, vecE) + mapOffsE;
  if (useExpE) a = std::exp(a);
  a -= fixOffsE;
  return std::min(std::max(a, minOutE), maxOutE);
}

}  // namespace pictor
