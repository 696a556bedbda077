// Scores every target of an utterance against the models (and, with "unit_scoring", the units)
// of a fast voice, and leaves the scores on the targets' specification items for the search:
// "model_scores" best first, "model_cutoff" where the best models already hold
// "num_search_units" units, "unit_scores", and with "diag" "model_scores_diag". A target whose
// base type the voice lacks is scored against a fallback diphone or, failing that, the voice's
// first base type, and muted.
#pragma once

#include <string>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"
#include "vocalis/synthesis/unit_selection/core/distance_table.h"
#include "vocalis/synthesis/unit_selection/cost/scores.h"
#include "vocalis/synthesis/unit_selection/voice/unit_selection_voice.h"

namespace speech::fenra {

class ManhattanTargetCostD {
 public:
  // The voice (loaded, configured, with at least one base type) and params must outlive it.
  ManhattanTargetCostD(const UnitSelectionVoice& voice, const TreeMap& params);

  // Scores every specification item, whose target record ("fast_mf") the voice has prepared.
  // False, with an error and nothing scored, when the voice is not of the D (or DI) layout. Params
  // without "target_distance_scale", or an item without its "name", end the process.
  bool ComputeD(LinguisticUtterance* utterance) const;
  bool ComputeDI(LinguisticUtterance* utterance) const;

 private:
  template <typename Traits>
  bool Compute(LinguisticUtterance* utterance) const;
  template <typename Traits>
  void ScoreTarget(const SpecializedUnitSelectionVoice<Traits>& voice, const BaseType& basetype,
                   LinguisticItem* item) const;
  // Writes "model_scores" (the base type's models, best first) and "model_cutoff", and returns
  // the sorted scores; with `diagnostics`, one record per model in that order.
  template <typename Traits>
  Scores ModelScores(const SpecializedUnitSelectionVoice<Traits>& voice, const BaseType& basetype,
                     float scale, ScoreRecords* diagnostics, LinguisticItem* item) const;
  // Writes "unit_scores": each unit of the models the search will see, scored as its model's
  // score plus its own scaled distance; with `diagnostics`, under its model's record.
  template <typename Traits>
  void UnitScores(const SpecializedUnitSelectionVoice<Traits>& voice,
                  const std::string& basetype_name, const Scores& model_scores, float scale,
                  ScoreRecords* diagnostics, LinguisticItem* item) const;
  const BaseType& ChooseBasetype(LinguisticItem* item) const;

  const UnitSelectionVoice& voice_;
  const TreeMap& params_;
  std::string default_basetype_name_;
  DiphoneFallback diphone_fallback_;
  bool fallback_active_ = false;
};

// Sets the item's "voicemod_command"."mute", so that its unit is played silent.
void MarkMute(LinguisticItem* item);

}  // namespace speech::fenra
