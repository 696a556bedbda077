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

// The value at a dotted path of the params. A key that is missing, on the way or at the end,
// ends the process with the map's "Feature '<key>' not defined!", as every setting that a voice
// cannot work without does. A key on the way that holds no map is logged ("Feature '<key>' is not
// a map!") and gives an unset value, clearing `well_formed` unless it is null: a setting of the
// wrong kind fails the voice's load instead of being read through.
const Val& RequiredParam(const TreeMap& params, std::string_view path, bool* well_formed = nullptr);

// Distances between the symbols of one feature: cell (t, c) is what a candidate with symbol c
// costs a target with symbol t. Equal symbols cost nothing.
class FeatureDistanceMatrix {
 public:
  static constexpr float kInitialDefault = 70.0f;

  // "scale", then every cell at "sub"."default" (when given), then the listed cells
  // "<target>_<candidate>" in one direction only. A cell naming a symbol the table lacks is
  // skipped after the table's error line. A missing "scale" or "sub" ends the process; a "sub"
  // that is not a map clears `well_formed` (see RequiredParam) and sets no cell.
  void Read(const TreeMap& feature, const BidirectionalMap<short>& symbols, bool* well_formed);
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
  // "<target left>-<target right>%<candidate left>-<candidate right>", in the map's order. Missing
  // and malformed keys as for FeatureDistanceMatrix::Read.
  void Read(const TreeMap& feature, bool* well_formed);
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
struct JoinWeightKey {
  const char* path;  // Below "join_function".
  float JoinWeights::*weight;
};
inline constexpr int kNumJoinWeights = 9;
extern const JoinWeightKey kJoinWeightKeys[kNumJoinWeights];
// The nine weights of the map under "join_function". A missing one ends the process (see
// RequiredParam).
void ReadJoinWeights(const TreeMap& join_function, JoinWeights* weights, bool* well_formed);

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
struct UnitWeightKey {
  const char* name;  // Its value is at "<name>"."scale".
  float UnitWeights::*weight;
};
inline constexpr int kNumUnitWeights = 7;
extern const UnitWeightKey kUnitWeightKeys[kNumUnitWeights];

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
  // or for "dunmorr" without "target_weights"; false also when a section that these read holds
  // no map (see RequiredParam). Any other setting that they read and miss, "target_cost_method"
  // among them, ends the process.
  bool Initialize(const TreeMap& params, const LinguisticAttributes* attributes);
  // Each clears `well_formed` for a section that holds no map; a missing weight is fatal.
  void ReadModelWeights(const TreeMap& model, const LinguisticAttributes& attributes,
                        bool* well_formed);
  void ReadUnitWeights(const TreeMap& unit, bool* well_formed);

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
