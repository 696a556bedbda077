#include "pictor/face_toolkit/vfr/group_cues.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/enum_names.h"

namespace pictor {

EBS_DEFINE_CLASS(vfr_GroupCue);
EBS_DEFINE_CLASS(vfr_GroupRelator);

namespace {

constexpr const char* kGroupSimTypeNames[] = {"vfr_GS_AVG", "vfr_GS_RMS", "vfr_GS_RMC",
                                              "vfr_GS_MAX", "vfr_GS_MED"};
constexpr ets_EnumNames kGroupSimTypes(
    vfr_GS_AVG, kGroupSimTypeNames,
    "vfr_GroupSimType vfr_groupSimType( const char* nameA ): could not parse '%s'",
    "const char* vfr_name( vfr_GroupSimType typeA ): unhandled type value '%lu'");

constexpr const char* kRelatorSim =
    "float vfr_GroupRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";

// Not exactly a third: stored scores were made with this exponent.
constexpr double kCubeRootExponent = 0.3333;

}  // namespace

const char* vfr_name(vfr_GroupSimType type) { return kGroupSimTypes.name(type); }
vfr_GroupSimType vfr_groupSimType(const char* name) { return kGroupSimTypes.value(name); }

esm_OutStream& operator<<(esm_OutStream& out, vfr_GroupSimType type) {
  return kGroupSimTypes.write(out, type);
}

esm_InStream& operator>>(esm_InStream& in, vfr_GroupSimType& type) {
  return kGroupSimTypes.read(in, type);
}

void vfr_GroupCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("cue arr = ", &Self::cueArrE);
}

float vfr_GroupCue::sim(const evc_Cue& other) const {
  const auto* group = dynamic_cast<const vfr_GroupCue*>(&other);
  float best = 0;
  for (int32_t i = 0; i < size(); ++i) {
    if (group) {
      for (int32_t j = 0; j < group->size(); ++j) best = std::max(best, cue(i).sim(group->cue(j)));
    } else {
      best = std::max(best, cue(i).sim(other));
    }
  }
  return best;
}

void vfr_GroupRelator::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("sim type = ", &Self::simTypeE);
  s.dropped<int32_t>("sub dim = ").until(100);
  s.field("neg sim handling = ", &Self::negSimHandlingE).since(101);
  s.field("sub relator = ", &Self::subRelatorE);
}

void vfr_GroupRelator::resolveFileRefs() {
  if (!subRelatorE.empty()) subRelatorE->resolveFileRefs();
}

float vfr_GroupRelator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  const auto* group1 = dynamic_cast<const vfr_GroupCue*>(&cue1);
  const auto* group2 = group1 ? nullptr : dynamic_cast<const vfr_GroupCue*>(&cue2);
  if (!group1 && !group2) {
    return subRelatorE.empty() ? cue1.sim(cue2) : subRelatorE.object<evc_Relator>().sim(cue1, cue2);
  }
  if (negSimHandlingE &&
      (simTypeE == vfr_GS_RMS || simTypeE == vfr_GS_RMC || simTypeE == vfr_GS_MED)) {
    throw ert_Error("%s:\n neg sim handling not implemented for %s", kRelatorSim,
                    vfr_name(simTypeE));
  }
  const vfr_GroupCue& group = group1 ? *group1 : *group2;
  ebs_FloatArr similarities;
  similarities.size(group.size());
  for (int32_t k = 0; k < group.size(); ++k) {
    similarities[k] = group1 ? sim(group.cue(k), cue2) : sim(cue1, group.cue(k));
  }
  return combine(similarities);
}

float vfr_GroupRelator::combine(const ebs_FloatArr& similarities) const {
  const int32_t count = similarities.size();
  switch (simTypeE) {
    case vfr_GS_AVG: {
      if (negSimHandlingE) {
        float sum = 0;
        int32_t kept = 0;
        for (float s : similarities) {
          // Only similarities of 0 or more count: one that is not a number is left out too.
          if (!(s >= 0)) continue;
          sum += s;
          ++kept;
        }
        return kept > 0 ? sum / static_cast<float>(kept) : -1.0f;
      }
      float sum = 0;
      for (float s : similarities) sum += s;
      return sum > 0 ? sum / static_cast<float>(count) : 0;
    }
    case vfr_GS_RMS: {
      float sum = 0;
      for (float s : similarities) sum += s * s;
      return sum > 0 ? static_cast<float>(std::sqrt(double{sum / static_cast<float>(count)})) : 0;
    }
    case vfr_GS_RMC: {
      float sum = 0;
      for (float s : similarities) sum += static_cast<float>(std::pow(double{s}, 3.0));
      return sum > 0
                 ? static_cast<float>(std::pow(sum / static_cast<float>(count), kCubeRootExponent))
                 : 0;
    }
    case vfr_GS_MAX: {
      if (count == 0) return 0;
      float best = -std::numeric_limits<float>::max();
      for (float s : similarities) best = std::max(best, s);
      return best;
    }
    case vfr_GS_MED:
      return similarities.percentile(0.5f);
  }
  return 0;
}

}  // namespace pictor
