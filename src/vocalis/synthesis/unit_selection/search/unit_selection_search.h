// The unit search of a fast voice: one lattice slot per target of an utterance, one candidate per
// admitted unit with the target cost that the target-cost stage left on the target, and a
// dynamic-programming pass over target and join costs that writes the chosen unit of every target
// into the target's "path_0" (or "path_<k>") sub-map. Besides the 1-best search it offers n-best,
// distinct n-best, a pruning analysis, a multi-pass search that discourages short runs, and a
// search that weighs the cost components anew for every slot.
//
// A search object serves one request on one thread: construct it, run one search operation,
// read the targets' paths, destroy it. The voice and the configuration must outlive it. Every
// search returns false, writing nothing, when the lattice cannot be built (a target without
// candidates, an id the voice lacks) or its own settings are missing.
#pragma once

#include <Eigen/Core>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"
#include "vocalis/synthesis/unit_selection/cost/join_cost.h"
#include "vocalis/synthesis/unit_selection/cost/scores.h"
#include "vocalis/synthesis/unit_selection/voice/unit_selection_voice.h"

namespace speech::fenra {

// What a fill of the lattice saw, written as the utterance's "lattice_stats".
struct LatticeStats {
  uint32_t num_slots = 0;
  uint32_t num_candidates = 0;
  uint32_t num_models = 0;
  uint32_t min_units_per_model = UINT32_MAX;
  int32_t min_model_id = -1;
  uint32_t max_units_per_model = 0;
  int32_t max_model_id = -1;
};
std::string WriteLatticeStats(const LatticeStats& stats);

template <typename Traits>
class UnitSelectionSearch {
 public:
  using Voice = SpecializedUnitSelectionVoice<Traits>;
  using Unit = typename Traits::Unit;

  struct LatticeCandidate;
  // The best way found so far into a candidate.
  struct LatticePath {
    float total = 0.0f;  // Of the whole path up to and including the candidate.
    float join = 0.0f;
    float prosody = 0.0f;
    const LatticeCandidate* back = nullptr;
  };
  struct LatticeCandidate {
    float target_cost = 0.0f;
    float prosody_share = 0.0f;
    std::vector<LatticePath> paths;
    uint8_t visit_count = 0;
    const Unit* unit = nullptr;
  };
  struct LatticeSlot {
    std::string name;
    std::vector<LatticeCandidate> candidates;
    int chunk = 1;
    std::unique_ptr<Unit> dynamic_unit;  // The fixed unit's own record, when the target gave one.
  };

  // Reads "unit_type", "num_search_units" (100) and "hard_prune_search_units" (true). Settings
  // without "unit_type" end the process with "Feature 'unit_type' not defined!".
  UnitSelectionSearch(const Voice& voice, const TreeMap& config);

  // The lattice with `num_paths` paths per candidate; false, with an error, when a target yields
  // no candidate or the voice does not name its unit type.
  bool FillLatticeSlots(LinguisticUtterance* utterance, int num_paths);
  void ClearLattice() { slots_.clear(); }

  // The 1-best search. With "unit_pruning" or "file_pruning" each target's "path_0" also gets the
  // winner's total under the decimal `key`.
  bool SearchLattice(LinguisticUtterance* utterance, int key);
  // "path_0" ... "path_<n-1>": the best paths, each candidate entered through distinct units.
  bool NBestSearchLattice(LinguisticUtterance* utterance, int num_paths);
  // "path_0" ... "path_<n-1>" by n 1-best searches, each banning every unit chosen before.
  bool DistinctNBestSearchLattice(LinguisticUtterance* utterance, int num_paths);
  // The 1-best path, with "path_0"."deltas": how much worse the best total gets without each
  // chosen recording ("file_pruning") or unit ("unit_pruning").
  bool PruningSearchLattice(LinguisticUtterance* utterance);
  // The 1-best path after passes that penalise candidates chosen only in short runs; false when
  // "nr_passes" asks for none, as nothing is then chosen. Settings without "nr_passes" end the
  // process.
  bool MultiPassSearchLattice(LinguisticUtterance* utterance, const TreeMap& npass);
  // The 1-best path with cost components weighted per slot; needs "diag".
  bool DynamicWeightingSearchLattice(LinguisticUtterance* utterance);

  // The join of two units: 0 when `current` follows `previous` in one recording, else the unit
  // join cost plus the slot's base-type cost; never negative.
  float ComputeJoinCost(const Unit& previous, const Unit& current, int slot, float basetype_cost,
                        TreeMap* diagnostics) const;
  // The prosody model of this system costs nothing; a negative cost would count as 0.
  float ComputeProsodyCost(const Unit& previous, const Unit& current, int slot,
                           TreeMap* diagnostics) const;

  const std::vector<LatticeSlot>& slots() const { return slots_; }
  int num_search_units() const { return num_search_units_; }
  bool hard_prune_search_units() const { return hard_prune_search_units_; }
  bool phone_units() const { return phone_units_; }
  // The name of the voice's base type 0; empty for a voice without base types.
  const std::string& first_basetype_name() const { return first_basetype_name_; }

 private:
  struct DynamicWeightingParameters;

  std::unique_ptr<LatticeSlot> BuildModelSlot(const LinguisticItem& target, int num_paths,
                                              LatticeStats* stats) const;
  std::unique_ptr<LatticeSlot> BuildUnitSlot(const LinguisticItem& target, int num_paths) const;
  bool AddFixedCandidate(const LinguisticItem& target, int64_t unit_id, const Scores* models,
                         int num_paths, LatticeSlot* slot) const;
  void AddCandidate(const Unit& unit, float target_cost, int num_paths, LatticeSlot* slot) const;
  float SlotBasetypeCost(size_t slot) const { return join_.BaseTypeJoinCost(slots_[slot].name); }
  const LatticeCandidate* Winner(bool visited_only = false) const;
  // Writes the path that ends in `winner` into each item's `key` sub-map, following each step's
  // path `path_index` (or, with `use_visit_counts`, the next path not yet followed).
  void WritePath(LinguisticUtterance* utterance, const LatticeCandidate& winner, int last_path,
                 const std::string& key, bool use_visit_counts, bool diag);

  // Counts a visit of every candidate on the path that ends in `winner`, and gives each slot the
  // length of the run of adjacent units that its chosen unit lies in.
  void MarkChosenRuns(const LatticeCandidate& winner);
  // The prosody model's look at a slot's visited candidates before the final pass.
  void PrepareSlotProsody(size_t slot) const;

  // Diagnostics of a chosen candidate.
  void WriteFullDiagnostics(LinguisticItem* item, TreeMap* path, const LatticeCandidate& chosen,
                            int slot, int path_index) const;
  void WriteSelectedDiagnostics(TreeMap* path, const LatticeCandidate& chosen, int slot,
                                int path_index) const;

  // Dynamic weighting. The rows of a slot's feature matrix are its transitions (candidate by
  // candidate, predecessor by predecessor; one row per candidate in the first slot), and `rows`
  // finds each by "<unit id>" or "<unit id> <predecessor unit id>". None after an error when a
  // join's components do not add up to it.
  bool ReadDynamicWeightingParameters(DynamicWeightingParameters* parameters) const;
  std::optional<Eigen::MatrixXf> BuildFeatureMatrix(
      size_t slot, const LinguisticItem& item, const DynamicWeightingParameters& parameters,
      std::unordered_map<std::string, int>* rows) const;
  void TargetFeatureValues(const ScoreRecords& records, const LatticeCandidate& candidate,
                           const std::vector<std::string>& names, std::vector<float>* values) const;
  bool JoinFeatureValues(const Unit& previous, const Unit& current, int slot, float basetype_cost,
                         const std::vector<std::string>& names, std::vector<float>* values) const;
  // Each keeps the score as the candidate's path when it beats `best`, and the target part as its
  // target cost.
  void ScoreWithWeights(const Eigen::VectorXf& weights, const Eigen::VectorXf& x, int num_join,
                        int num_target, float* best, LatticeCandidate* candidate,
                        const LatticeCandidate* from) const;
  void ScoreWithWeightMatrix(const Eigen::MatrixXf& projection, const Eigen::VectorXf& x,
                             float* best, LatticeCandidate* candidate,
                             const LatticeCandidate* from) const;

  const Voice& voice_;
  const TreeMap& config_;
  JoinCost<Traits> join_;
  std::vector<LatticeSlot> slots_;
  std::string first_basetype_name_;  // empty for a voice without base types
  bool phone_units_ = false;
  int num_search_units_ = 100;
  bool hard_prune_search_units_ = true;
  // Whether the 1-best search stores its total under its key whatever the switches say: the
  // pruning analysis reads them back.
  bool recording_totals_ = false;
};

using JoinCostD = UnitSelectionSearch<DVoiceTraits>;
using JoinCostDI = UnitSelectionSearch<ParameterizedDIVoiceTraits<kNumMfcc>>;

// A unit record handed to a target as its "dynamic_unit": the record's bytes.
template <typename Unit>
Val DynamicUnitValue(const Unit& unit) {
  return Val(std::string(reinterpret_cast<const char*>(&unit), sizeof unit));
}

}  // namespace speech::fenra
