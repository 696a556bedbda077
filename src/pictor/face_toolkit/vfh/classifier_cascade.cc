#include "pictor/face_toolkit/vfh/classifier_cascade.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {
namespace {

constexpr char kMap[] = "float vfh_ClassifierCascade::map( const ets_FloatVec& vecA ) const";

// How far outside the thresholds a decided value lies counts a quarter.
constexpr float kOutsideSlope = 0.25f;

float stageValue(const ebs_ObjectRef& stage, const ets_FloatVec& vec, int32_t index) {
  if (const auto* linear = stage.as<ets_FloatVec>()) {
    // A vector shorter than the stage is taken over its own length: nothing past it is read.
    return ebs_dotProduct(linear->data(), vec.data(), std::min(linear->size(), vec.size()));
  }
  if (const auto* map = dynamic_cast<const ets_ScalarMap*>(stage.get())) return map->map(vec);
  // A stage of any other class has no value to give; it is refused rather than misread.
  throw ert_Error("%s:\nstage %i (%s) is neither ets_FloatVec nor ets_ScalarMap", kMap, index,
                  stage.empty() ? "empty" : stage->className());
}

}  // namespace

EBS_DEFINE_CLASS(vfh_ClassifierCascade);

void vfh_ClassifierCascade::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("cl arr = ", &Self::clArrE);
  s.field("ut arr = ", &Self::utArrE);
  s.field("lt arr = ", &Self::ltArrE);
}

float vfh_ClassifierCascade::map(const ets_FloatVec& vec) const {
  const int32_t stages = clArrE.size();
  if (stages == 0) return 0;
  if (utArrE.size() < stages || ltArrE.size() < stages) {
    throw ert_Error("%s:\n%i stages but %i upper and %i lower thresholds", kMap, stages,
                    utArrE.size(), ltArrE.size());
  }
  for (int32_t i = 0; i < stages; ++i) {
    if (utArrE[i] == ltArrE[i]) throw ert_Error("%s:\nstage %i has equal thresholds", kMap, i);
  }

  float sum = 0;
  for (int32_t i = 0; i < stages; ++i) {
    const float value = stageValue(clArrE[i], vec, i);
    const float lower = ltArrE[i];
    const float upper = utArrE[i];
    if (value < lower) return (value - lower) * kOutsideSlope - 0.5f;
    if (value > upper) return 0.5f + (value - upper) * kOutsideSlope;
    sum += (value - lower) / (upper - lower);
  }
  return sum / static_cast<float>(stages) - 0.5f;
}

}  // namespace pictor
