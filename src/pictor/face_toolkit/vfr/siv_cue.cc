#include "pictor/face_toolkit/vfr/siv_cue.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/ets/compact/compact_vec.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {
namespace {

enum class ElementKind { kNone, kCue, kFloatVec, kCompactVec };

ElementKind kindOf(const ebs_ObjectRef& element) {
  if (element.empty()) return ElementKind::kNone;
  if (dynamic_cast<const evc_Cue*>(element.get())) return ElementKind::kCue;
  if (ebs_cast<ets_FloatVec>(element.get())) return ElementKind::kFloatVec;
  if (ebs_cast<ets_CompactVec>(element.get())) return ElementKind::kCompactVec;
  return ElementKind::kNone;
}

float elementSim(ElementKind kind, const ebs_Object& own, const ebs_Object& other) {
  switch (kind) {
    case ElementKind::kCue:
      return dynamic_cast<const evc_Cue&>(own).sim(dynamic_cast<const evc_Cue&>(other));
    case ElementKind::kFloatVec: {
      const auto& left = static_cast<const ets_FloatVec&>(own);
      const auto& right = static_cast<const ets_FloatVec&>(other);
      // A longer own vector is compared over the other's length: nothing past its end is read.
      return ebs_dotProduct(left.data(), right.data(), std::min(left.size(), right.size()));
    }
    case ElementKind::kCompactVec:
      return static_cast<const ets_CompactVec&>(own) * static_cast<const ets_CompactVec&>(other);
    case ElementKind::kNone:
      break;
  }
  return 0;
}

}  // namespace

EBS_DEFINE_CLASS(vfr_SivCue);

void vfr_SivCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("id =      ", &Self::idE);
  s.field("vec arr = ", &Self::vecArrE);
  s.field("thr arr = ", &Self::thrArrE);
  s.field("wgt arr = ", &Self::wgtArrE);
  s.field("fermi center = ", &Self::fermiCenterE);
  s.field("fermi factor = ", &Self::fermiFactorE);
  s.field("status arr = ", &Self::statusArrE);
}

int32_t vfr_SivCue::compare(const evc_Cue& other, ebs_FloatArr& similarities,
                            const char* signature) const {
  const auto* partner = ebs_cast<vfr_SivCue>(&other);
  if (!partner) {
    throw ert_Error("%s:\nincorrect cueA (%s); must be %s", signature, other.className(),
                    "vfr_SivCue");
  }
  if (partner->idE != idE) throw ert_Error("%s:\ncue id mismatch", signature);
  const int32_t count = std::min(vecArrE.size(), partner->vecArrE.size());
  if (count == 0) {
    similarities.size(0);
    return 0;
  }
  const ElementKind kind = kindOf(vecArrE[0]);
  if (kind != ElementKind::kNone) {
    for (int32_t i = 0; i < count; ++i) {
      if (kindOf(vecArrE[i]) != kind || kindOf(partner->vecArrE[i]) != kind) {
        throw ert_Error("%s:\nelement %i is not of the kind of element 0", signature, i);
      }
    }
  }
  if (wgtArrE.size() < count) {
    throw ert_Error("%s:\n%i elements to compare but %i weights", signature, count, wgtArrE.size());
  }
  similarities.size(count, true);
  if (kind == ElementKind::kNone) return count;
  for (int32_t i = 0; i < count; ++i) {
    similarities[i] = elementSim(kind, *vecArrE[i], *partner->vecArrE[i]);
  }
  return count;
}

float vfr_SivCue::sim(const evc_Cue& other) const {
  ebs_FloatArr similarities;
  const int32_t count =
      compare(other, similarities, "float vfr_SivCue::sim( const evc_Cue& cueA ) const");
  if (count == 0) return 0;
  if (kindOf(vecArrE[0]) == ElementKind::kNone) similarities.fill(0);
  float sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += similarities[i] * wgtArrE[i];
  return ets_fastFermi((sum - fermiCenterE) * fermiFactorE);
}

void vfr_SivCue::simArr(const evc_Cue& other, ebs_FloatArr& similarities) const {
  compare(other, similarities,
          "void vfr_SivCue::simArr( const evc_Cue& cueA, ebs_FloatArr& arrA ) const");
}

}  // namespace pictor
