// The cost of joining two units of a fast voice at a target position: nothing at a silence,
// otherwise a spectral and a pitch mismatch between the end of the previous unit and the start of
// the current one, weighted more lightly where the join falls in an obstruent. The D voice weighs
// float coefficients with the voice's join weights; the DI voice works on byte coefficients with
// fixed weights and a square-root table. A base-type cost per target adds what the manner of the
// joined phone costs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"
#include "vocalis/synthesis/unit_selection/voice/unit_selection_voice.h"

namespace speech::fenra {

template <typename Traits>
class JoinCost {
 public:
  using Voice = SpecializedUnitSelectionVoice<Traits>;
  using Unit = typename Traits::Unit;

  // The voice and params must outlive the join cost.
  JoinCost(const Voice& voice, const TreeMap& params) : voice_(voice), params_(params) {}

  // Marks each specification item as a silence or obstruent join by the phone before the first
  // "-" of its "name", which every item must have.
  void MarkJoinPositions(const LinguisticUtterance& utterance);

  // The join into `position`, which must have been marked. The D voice fills `diagnostics` when
  // given; the DI voice writes none. Inline, as the search calls it for every pair of candidates.
  float UnitJoinCost(const Unit& previous, const Unit& current, int position,
                     TreeMap* diagnostics) const {
    if (silence_[position]) return 0.0f;
    if (diagnostics != nullptr) return DiagnosedJoinCost(previous, current, position, diagnostics);
    return AcousticJoinCost(previous, current, obstruent_[position]);
  }

  // join_function.base_type.<manner of the name's first phone> ("sil", "none" for a vowel, or
  // the manner class); 0 for an empty name. A voice without that key ends the process.
  float BaseTypeJoinCost(const std::string& name) const;

  const Voice& voice() const { return voice_; }
  const TreeMap& params() const { return params_; }

 private:
  // The parts of a D voice's join. Each cost is the difference times the chosen weight, then
  // times the scale, in that order of rounding; the diagnostics' "weight" is weight times scale.
  struct Parts {
    float distance;  // Between the coefficients at the join.
    float mfc_weight;
    float mfc_scale;
    float f0_difference;  // Whole Hz.
    float f0_weight;
    float f0_scale;
    float mfc_cost() const { return distance * mfc_weight * mfc_scale; }
    float f0_cost() const { return f0_difference * f0_weight * f0_scale; }
  };
  template <typename DUnitRecord>  // DUnit; a template, so that the DI join cost never needs it.
  Parts DParts(const DUnitRecord& previous, const DUnitRecord& current, bool obstruent) const {
    const JoinWeights& weights = voice_.data().costs().join;
    float squares = 0.0f;
    for (int k = 0; k < kNumMfcc; ++k) {
      const float difference = previous.mfc_last[k] - current.mfc_first[k];
      squares += difference * difference;
    }
    return {std::sqrt(squares),
            obstruent ? weights.obstruent_mfc_weight : weights.mfc_weight,
            weights.mfc_scale,
            static_cast<float>(F0Difference(previous, current)),
            obstruent ? weights.obstruent_f0_weight : weights.f0_weight,
            weights.f0_scale};
  }
  static int32_t F0Difference(const Unit& previous, const Unit& current) {
    return std::abs(int32_t{previous.head.f0_last} - int32_t{current.head.f0_first});
  }
  float AcousticJoinCost(const Unit& previous, const Unit& current, bool obstruent) const {
    if constexpr (std::is_same_v<Unit, DUnit>) {
      const Parts parts = DParts(previous, current, obstruent);
      float total = voice_.data().costs().join.join_add;
      total += parts.mfc_cost();
      total += parts.f0_cost();
      return total;
    } else {
      // Byte coefficients: half the distance from a table of rounded roots, and fixed pitch
      // weights, a quarter per whole Hz at an obstruent.
      int32_t squares = 0;
      for (int k = 0; k < kNumMfcc; ++k) {
        const int32_t difference = int32_t{previous.mfc_last[k]} - int32_t{current.mfc_first[k]};
        squares += difference * difference;
      }
      squares = std::min(squares, int32_t{kSquareRoots - 1});
      const float half_distance = voice_.data().square_roots()[squares];
      const int32_t f0_difference = F0Difference(previous, current);
      const float f0_cost = obstruent ? static_cast<float>(f0_difference / 4)
                                      : static_cast<float>(f0_difference) * 0.6f;
      return f0_cost + half_distance;
    }
  }
  float DiagnosedJoinCost(const Unit& previous, const Unit& current, int position,
                          TreeMap* diagnostics) const;

  const Voice& voice_;
  const TreeMap& params_;
  std::vector<uint8_t> obstruent_;
  std::vector<uint8_t> silence_;
};

}  // namespace speech::fenra
