#include "vocalis/synthesis/unit_selection/cost/target_costs.h"

#include <cmath>

namespace speech::fenra {
namespace {

// The byte of each flat and matrix feature in a model record, found once.
struct FeatureBytes {
  FeatureBytes() {
    for (int i = 0; i < kNumFlatFeatures; ++i) {
      flat[i] = ModelFeatureIndex(CostFunctionSetManhattan::kFlatFeatures[i].key);
    }
    for (int i = 0; i < kNumDistanceMatrices; ++i) {
      matrix[i] = ModelFeatureIndex(CostFunctionSetManhattan::kMatrixFeatures[i].key);
    }
  }
  int flat[kNumFlatFeatures];
  int matrix[kNumDistanceMatrices];
};

const FeatureBytes& Bytes() {
  static const FeatureBytes* const kBytes = new FeatureBytes;
  return *kBytes;
}

struct PhoneWeights {
  float f0;
  float duration;
};

// Both tests run for every phone, so that a class missing from the voice's phone set is reported
// for vowels as well.
PhoneWeights WeightsOf(const UnitWeights& weights, const LinguisticAttributes& attributes,
                       const std::string& phone) {
  const bool vowel = attributes.HasPhoneFeature(phone, "vowel");
  const bool sonorant = attributes.HasPhoneFeature(phone, "nasal") ||
                        attributes.HasPhoneFeature(phone, "approximant") ||
                        attributes.HasPhoneFeature(phone, "lateral");
  if (vowel) return {weights.vowel_f0, weights.vowel_dur};
  return {sonorant ? weights.sonorant_f0 : weights.f0, weights.dur};
}

// The log-duration difference of one half, charged only from the threshold up.
float DurationCost(float target_seconds, float unit_seconds, float weight, float threshold) {
  const float difference = std::fabs(std::log(target_seconds) - std::log(unit_seconds));
  return difference >= threshold ? difference * weight : 0.0f;
}

}  // namespace

float ModelTargetCost(const CostFunctionSetManhattan& costs, const DModel& target,
                      const DModel& candidate, TreeMap* diagnostics) {
  const FeatureBytes& bytes = Bytes();
  float total = 0.0f;
  const auto add = [&total, diagnostics](const char* name, float cost) {
    total += cost;
    if (diagnostics != nullptr) diagnostics->SetFloat(name, cost);
  };
  for (int i = 0; i < kNumFlatFeatures; ++i) {
    const int byte = bytes.flat[i];
    add(CostFunctionSetManhattan::kFlatFeatures[i].diagnostics_name,
        target.features[byte] != candidate.features[byte] ? costs.flat[i] : 0.0f);
  }
  add("phon_pos", costs.phon_pos.Cost(target.pos, candidate.pos));
  for (int i = 0; i < kNumDistanceMatrices; ++i) {
    const int byte = bytes.matrix[i];
    add(CostFunctionSetManhattan::kMatrixFeatures[i].diagnostics_name,
        costs.matrices[i].Cost(target.features[byte], candidate.features[byte]));
  }
  return total;
}

float UnitTargetCost(const CostFunctionSetManhattan& costs, const LinguisticAttributes& attributes,
                     const std::string& basetype_name, const UnitHead& unit, const TreeMap& target,
                     TreeMap* diagnostics) {
  if (target.empty()) return 0.0f;
  // The caller passes the name of the base type whose models hold the unit, which is the unit's
  // own base type: a model's units all belong to its base type.
  const size_t dash = basetype_name.find('-');
  const std::string left = basetype_name.substr(0, dash);
  const std::string right = dash == std::string::npos ? "" : basetype_name.substr(dash + 1);
  const PhoneWeights left_weights = WeightsOf(costs.unit, attributes, left);
  const PhoneWeights right_weights = WeightsOf(costs.unit, attributes, right);

  const float f0_cost =
      std::fabs(target.Get("val_f0_leftmid").AsFloat() - unit.f0_leftmid) * left_weights.f0 +
      std::fabs(target.Get("val_f0_rightmid").AsFloat() - unit.f0_rightmid) * right_weights.f0;
  const float threshold = costs.unit.threshold_ddur;
  float dur_cost = DurationCost(target.Get("val_duration_left").AsFloat(), LeftDuration(unit),
                                left_weights.duration, threshold);
  dur_cost += DurationCost(target.Get("val_duration_right").AsFloat(), RightDuration(unit),
                           right_weights.duration, threshold);
  if (diagnostics != nullptr) {
    diagnostics->SetFloat("f0_cost", f0_cost);
    diagnostics->SetFloat("dur_cost", dur_cost);
  }
  return dur_cost + f0_cost;
}

}  // namespace speech::fenra
