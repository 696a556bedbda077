#include "pictor/face_toolkit/vqc/vector_maps.h"

#include <algorithm>

#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/vop/composite_maps.h"
#include "pictor/face_toolkit/vop/vector_maps.h"

namespace pictor {

EBS_DEFINE_CLASS(vqc_IdentityVecMap);

void vqc_IdentityVecMap::describe(ebs_Schema<Self>&) {}

const ets_VectorMap& vqc_IdentityVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  out = in;
  return *this;
}

EBS_DEFINE_CLASS(vqc_L2NormVecMap);

void vqc_L2NormVecMap::describe(ebs_Schema<Self>& s) { s.version(100); }

const ets_VectorMap& vqc_L2NormVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  vop_l2Normalize(in, out);
  return *this;
}

EBS_DEFINE_CLASS(vqc_ScaleVecMap);

void vqc_ScaleVecMap::describe(ebs_Schema<Self>& s) { vop_describeScale(s); }

const ets_VectorMap& vqc_ScaleVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  out = in;
  for (float& value : out) value *= factorE;
  return *this;
}

EBS_DEFINE_CLASS(vqc_AddVecMap);

void vqc_AddVecMap::describe(ebs_Schema<Self>& s) { vop_describeAdd(s, vop_VecForm::kVector); }

const ets_VectorMap& vqc_AddVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  out = in;
  out += vecE;
  return *this;
}

EBS_DEFINE_CLASS(vqc_SubVecMap);

void vqc_SubVecMap::describe(ebs_Schema<Self>& s) { vop_describeSub(s); }

const ets_VectorMap& vqc_SubVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  if (offsE < 0) {
    throw ert_Error(
        "%s:\noffs(%i) < 0",
        "const ets_VectorMap& vqc_SubVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& "
        "outVecA ) const",
        offsE);
  }
  const int32_t n = in.size();
  const int32_t start = std::min(offsE, n);
  // Any other negative size would copy a negative number of elements; it copies none.
  const int32_t length = std::min(sizeE == -1 ? n : std::max(sizeE, 0), n - start);
  out = in.subVec(length, start);
  return *this;
}

EBS_DEFINE_CLASS(vqc_PairAvgVecMap);

void vqc_PairAvgVecMap::describe(ebs_Schema<Self>& s) { vop_describePairAvg(s); }

const ets_VectorMap& vqc_PairAvgVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  vop_pairAverage(in, offsE, phsAvgE, out,
                  "const ets_VectorMap& vqc_PairAvgVecMap::map( const ets_FloatVec& inVecA, "
                  "ets_FloatVec& outVecA ) const");
  return *this;
}

EBS_DEFINE_CLASS(vqc_PrjVecMap);

void vqc_PrjVecMap::describe(ebs_Schema<Self>& s) {
  vop_describePrj(s, "esm_InStream& vqc_PrjVecMap::read( esm_InStream& inA )",
                  vop_VecForm::kVector);
}

const ets_VectorMap& vqc_PrjVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  static const char* const kSignature =
      "const ets_VectorMap& vqc_PrjVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA "
      ") const";
  if (intoSubSpaceE) {
    out = in;
    if (subSpaceE.empty()) out.fill(0.0f);
  } else if (subSpaceE.empty()) {
    // No basis: there is no component to remove.
    out = in;
  } else {
    vop_removeSubSpace(*subSpaceE, in, out, false, kSignature);
  }
  vop_addUnlessEmpty(out, adjVecE);
  return *this;
}

EBS_DEFINE_CLASS(vqc_Fd2AbsVecMap);

void vqc_Fd2AbsVecMap::describe(ebs_Schema<Self>& s) { vop_describeFd2Abs(s); }

const ets_VectorMap& vqc_Fd2AbsVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  workE.map(widthE, fMinE, fMaxE, in, out,
            "const ets_VectorMap& vqc_Fd2AbsVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& "
            "outVecA ) const");
  return *this;
}

EBS_DEFINE_CLASS(vqc_VecMapArrChnVecMap);

void vqc_VecMapArrChnVecMap::describe(ebs_Schema<Self>& s) { vop_describeMapArr(s); }

const ets_VectorMap& vqc_VecMapArrChnVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  vop_applyChain(vecMapArrE, in, out,
                 "const ets_VectorMap& vqc_VecMapArrChnVecMap::map( const ets_FloatVec& inVecA, "
                 "ets_FloatVec& outVecA ) const");
  return *this;
}

EBS_DEFINE_CLASS(vqc_VecMapPrlArrVecMap);

void vqc_VecMapPrlArrVecMap::describe(ebs_Schema<Self>& s) { vop_describeMapArr(s); }

const ets_VectorMap& vqc_VecMapPrlArrVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  vop_applyParallel(vecMapArrE, in, out,
                    "const ets_VectorMap& vqc_VecMapPrlArrVecMap::map( const ets_FloatVec& "
                    "inVecA, ets_FloatVec& outVecA ) const");
  return *this;
}

}  // namespace pictor
