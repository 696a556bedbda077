// The target cost of a DI voice by HMM state distributions: every specification item's target
// distributions, which the model set's trees give its "hmm_label", are compared state by state with
// those of each candidate model of the item's base type through the data's distance tables. The
// candidates are scored lazily: a min-heap always advances the candidate with the smallest partial
// score by one state, so a candidate whose every state is scored has a total no larger than any
// other's, and scoring stops once the best candidates hold enough units. The item gets
// "model_scores" (best first), "unit_scores" (empty), "model_cutoff" where the list was cut, and
// with "diag" "model_scores_diag" (one record per listed model, in the same order, with its
// per-stream costs).
//
// Params read: "dunmorr" (map: "model_score_type" 0 symmetric KL, 1 Bhattacharyya, 2
// entropy-normalised KL, 3 KL, read both ways; "use_prosody_for_silences"; "triphone_mismatch_cost"
// (0); "model_pruning" with "max_score", "min_units", "max_units"), "target_weights" (map, its
// "stream_weights" one per scored stream's name, 1 by default), "num_search_units" (100),
// "unit_type", "target_distance_scale", "diag", "unit_scoring" (not supported),
// "suppress_missing_basetype_warning", and the diphone fallback's settings. A missing required key
// is fatal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"
#include "vocalis/synthesis/unit_selection/core/distance_table.h"
#include "vocalis/synthesis/unit_selection/dunmorr/dunmorr_data.h"
#include "vocalis/synthesis/unit_selection/voice/unit_selection_voice.h"

namespace speech::fenra {

class DunmorrTargetCost {
 public:
  // The voice, the data and the params must outlive the cost.
  DunmorrTargetCost(const DIUnitSelectionVoice& voice, const DunmorrData& data,
                    const TreeMap& params);

  // Scores every specification item in order. False, after an ERROR line, without "unit_type" or
  // for an item without "hmm_label" (the items before it keep their scores); an item that cannot
  // be scored otherwise is logged and left without candidates.
  bool Compute(LinguisticUtterance* utterance);

  // The duration of the model that the label selects, in seconds; -1 after an ERROR line.
  float ModelDuration(const std::string& label) const;

  // Whether the item's neighbouring phones ("mf" map) are those the model was recorded between.
  static bool ContextMatches(const TreeMap& features, const DModel& model, bool diphone,
                             const BidirectionalMap<short>& phones);

 private:
  struct Node {
    int32_t model_id = 0;
    float total = 0.0f;
    int32_t count = 0;  // States scored.
    int32_t index = 0;  // In the base type's list.
    const DModel* model = nullptr;
    TreeMap* diagnostics = nullptr;
    const std::vector<int32_t>* pdfs = nullptr;
    int heap_position = -1;
  };
  struct NodeBefore {
    bool operator()(const Node& a, const Node& b) const;
  };
  struct Configuration {
    int distance_type = 0;
    std::array<float, kNumDunmorrStreams> weights{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    bool pruning = false;
    int64_t min_units = 0;
    int64_t max_units = 100;
    float max_score = 0.0f;
    float triphone_mismatch_cost = 0.0f;
    bool use_prosody_for_silences = false;
  };

  // The "dunmorr" map's distance type, silence step, mismatch cost and pruning limits.
  void ReadScoring(const TreeMap& dunmorr);
  const BaseType* ChooseCandidates(const std::string& name, const BaseType* fallback) const;
  void ScoreItem(LinguisticItem* item, const BaseType& candidates);
  // Fills "model_scores" best first; an item it cannot score keeps its empty list.
  void SelectBest(LinguisticItem* item, const BaseType& candidates,
                  const std::vector<int>& targets);
  // The cost of one state of one candidate; -1 after an ERROR line.
  float ModelScore(const std::string& basetype, const std::vector<int>& targets,
                   TreeMap* diagnostics, int state, const std::vector<int32_t>& pdfs) const;
  bool SilenceDuration(LinguisticItem* item, const std::string& label) const;
  bool Flag(const char* key) const;

  const DIUnitSelectionVoice& voice_;
  const DunmorrData& data_;
  const TreeMap& params_;
  Configuration config_;
  std::string default_basetype_;
  float frame_seconds_ = 0.0f;
  DiphoneFallback fallback_;
  bool fallback_active_ = false;
  bool has_supra_segmental_ = false;
  std::vector<Node> pool_;
  // The data's distance tables by stream * num_states + state; null where it has none.
  std::vector<const PdfDistanceTable*> tables_;
};

}  // namespace speech::fenra
