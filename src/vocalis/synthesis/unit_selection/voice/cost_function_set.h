// The weights of a fast voice's costs, read once from its params when the voice loads: how the
// Manhattan target cost charges a candidate model's features against a target's (flat weights,
// symbol distance matrices and a phone-position pattern table), how unit scoring charges a unit's
// pitch and durations, and the weights of the join cost between consecutive units.
#pragma once

#include <string>
#include <vector>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/attributes/linguistic_attributes.h"
#include "vocalis/synthesis/unit_selection/core/phon_pos.h"

namespace speech::fenra {

// The value at a dotted path of the params, which a voice cannot work without. A missing one is
// logged ("Feature '<key>' not defined!") and gives an empty value; `found`, unless null, is then
// cleared, so that a load can read everything and then fail. A plain read of a missing key would
// end the process; this way a voice whose params file lacks a section fails its own load and the
// rest of the engine goes on.
const Val& RequiredParam(const TreeMap& params, std::string_view path, bool* found = nullptr);

// Distances between the symbols of one feature: cell (t, c) is what a candidate with symbol c
// costs a target with symbol t. Equal symbols cost nothing.
class FeatureDistanceMatrix {
 public:
  static constexpr float kInitialDefault = 70.0f;

  // "scale", then every cell at "sub"."default" (when given), then the listed cells
  // "<target>_<candidate>" in one direction only. A cell naming a symbol the table lacks is
  // skipped after the table's error line.
  void Read(const TreeMap& feature, const BidirectionalMap<short>& symbols, bool* found);
  // Ids beyond the table (a symbol the attributes lacked when the record was packed) cost the
  // default.
  float Cost(int target, int candidate) const {
    if (target == candidate) return 0.0f;
    if (target >= size_ || candidate >= size_) return scale_ * default_;
    return scale_ * cells_[static_cast<size_t>(target) * size_ + candidate];
  }

  float scale() const { return scale_; }
  float default_cost() const { return default_; }
  int size() const { return size_; }

 private:
  float scale_ = 0.0f;
  float default_ = kInitialDefault;
  int size_ = 0;
  std::vector<float> cells_;  // Row-major, size_ x size_.
};

// Costs of mismatched phone positions: a list of patterns, each a target pair and a candidate
// pair of positions, the nearest of which decides the cost.
class PhonPosPatternTable {
 public:
  struct Entry {
    PhonPosPair target;
    PhonPosPair candidate;
    float cost = 0.0f;
  };

  // "scale", and one pattern per key of "sub" other than "default":
  // "<target left>-<target right>%<candidate left>-<candidate right>", in the map's order.
  void Read(const TreeMap& feature, bool* found);
  // 0 when the positions are equal; else the scaled cost of the nearest pattern, the first of
  // equally near ones. With no patterns at all, the scaled default.
  float Cost(const PhonPosPair& target, const PhonPosPair& candidate) const;

  const std::vector<Entry>& entries() const { return entries_; }
  float default_cost() const { return default_; }

 private:
  std::vector<Entry> entries_;
  float scale_ = 0.0f;
  float default_ = 0.0f;
};

// The join weights under "join_function".
struct JoinWeights {
  float join_add = 0.0f;
  float f0_scale = 0.0f;
  float mfc_scale = 0.0f;
  float htkz_scale = 0.0f;  // Read; no cost uses it.
  float f0_weight = 0.0f;
  float obstruent_f0_weight = 0.0f;
  float mfc_weight = 0.0f;
  float obstruent_mfc_weight = 0.0f;
  float duration_scale = 0.0f;  // Read; no cost uses it.
};
// The nine weights of the map under "join_function"; each missing one is named (see
// RequiredParam) and clears `found`.
void ReadJoinWeights(const TreeMap& join_function, JoinWeights* weights, bool* found);

// The weights of unit scoring under "target_function.unit".
struct UnitWeights {
  float f0 = 0.0f;
  float vowel_f0 = 0.0f;
  float sonorant_f0 = 0.0f;
  float threshold_df0 = 0.0f;  // Read; no cost uses it.
  float dur = 0.0f;
  float vowel_dur = 0.0f;
  float threshold_ddur = 0.0f;
};

// The mismatch-weighted features of a model record, by their index in kModelFeatures.
struct FlatFeature {
  const char* key;
  const char* diagnostics_name;
};
inline constexpr int kNumFlatFeatures = 5;
inline constexpr int kNumDistanceMatrices = 14;

struct CostFunctionSetManhattan {
  // In the order in which the target cost adds them.
  static const FlatFeature kFlatFeatures[kNumFlatFeatures];
  static const FlatFeature kMatrixFeatures[kNumDistanceMatrices];

  // The join weights; with "target_cost_method" "dunmorr" nothing more, else the model weights
  // and, with "unit_scoring", the unit weights. False, with an error, without "join_function",
  // or for "dunmorr" without "target_weights"; false also, after an ERROR line for each, when
  // "target_cost_method" or any weight that these read is missing.
  bool Initialize(const TreeMap& params, const LinguisticAttributes* attributes);
  // Each clears `found` when a weight is missing.
  void ReadModelWeights(const TreeMap& model, const LinguisticAttributes& attributes, bool* found);
  void ReadUnitWeights(const TreeMap& unit, bool* found);

  float flat[kNumFlatFeatures] = {};
  FeatureDistanceMatrix matrices[kNumDistanceMatrices];
  PhonPosPatternTable phon_pos;
  UnitWeights unit;
  JoinWeights join;
  const LinguisticAttributes* attributes = nullptr;
};

// The byte of kModelFeatures that a flat or matrix feature key names.
int ModelFeatureIndex(const char* key);

}  // namespace speech::fenra
