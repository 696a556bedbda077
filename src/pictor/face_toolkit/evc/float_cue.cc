#include "pictor/face_toolkit/evc/float_cue.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"

namespace pictor {
namespace {

const evc_FloatCue& comparable(const evc_FloatCue& cue, const evc_Cue& other,
                               const char* signature) {
  const auto* partner = ebs_cast<evc_FloatCue>(&other);
  if (!partner) throw ert_Error("%s:\ncannot compare with %s", signature, other.className());
  if (partner->formatIdE != cue.formatIdE) {
    throw ert_Error("%s:\nCues have incompatible formats", signature);
  }
  return *partner;
}

}  // namespace

EBS_DEFINE_CLASS(evc_FloatCue);

void evc_FloatCue::describe(ebs_Schema<Self>& s) {
  s.version(102);
  s.field("vec = ", &Self::vecE);
  s.field("format id = ", &Self::formatIdE).since(101);
  s.field("fermi center = ", &Self::fermiCenterE).since(102);
  s.field("fermi factor = ", &Self::fermiFactorE).since(102);
}

float evc_FloatCue::sim(const evc_Cue& other) const {
  const evc_FloatCue& partner =
      comparable(*this, other, "float evc_FloatCue::sim( const evc_Cue& cueA ) const");
  const int32_t count = std::min(vecE.size(), partner.vecE.size());
  const float dotProduct = ebs_dotProduct(vecE.data(), partner.vecE.data(), count);
  if (vecE.size() == partner.vecE.size()) return ets_fastFermi(fermiArgument(dotProduct, partner));
  // Over the shorter length the product is normalised by the longer vector's length there, and
  // the argument is taken in double.
  const float* longer = vecE.size() > count ? vecE.data() : partner.vecE.data();
  const double squaredLength = ebs_dotProduct(longer, longer, count);
  if (squaredLength <= 0) return 0;
  const double argument = static_cast<double>(fermiFactor(partner)) *
                          (dotProduct / std::sqrt(squaredLength) - fermiCenter(partner));
  return ets_fastFermi(static_cast<float>(argument));
}

void evc_FloatCue::vec(const evc_Cue& other, ets_FloatVec& relations) const {
  const evc_FloatCue& partner = comparable(
      *this, other, "void evc_FloatCue::vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const");
  relations.size(std::min(vecE.size(), partner.vecE.size()));
  for (int32_t i = 0; i < relations.size(); ++i) relations[i] = vecE[i] * partner.vecE[i];
}

}  // namespace pictor
