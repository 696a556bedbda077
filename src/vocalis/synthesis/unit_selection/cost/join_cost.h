// The cost of joining two units of a fast voice at a target position: nothing at a silence,
// otherwise a spectral and a pitch mismatch between the end of the previous unit and the start of
// the current one, weighted more lightly where the join falls in an obstruent. The D voice weighs
// float coefficients with the voice's join weights; the DI voice works on byte coefficients with
// fixed weights and a square-root table. A base-type cost per target adds what the manner of the
// joined phone costs.
#pragma once

#include <cstdint>
#include <string>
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
  // given; the DI voice writes none.
  float UnitJoinCost(const Unit& previous, const Unit& current, int position,
                     TreeMap* diagnostics) const;

  // join_function.base_type.<manner of the name's first phone> ("sil", "none" for a vowel, or
  // the manner class), which must exist; 0 for an empty name.
  float BaseTypeJoinCost(const std::string& name) const;

  const Voice& voice() const { return voice_; }
  const TreeMap& params() const { return params_; }

 private:
  const Voice& voice_;
  const TreeMap& params_;
  std::vector<uint8_t> obstruent_;
  std::vector<uint8_t> silence_;
};

}  // namespace speech::fenra
