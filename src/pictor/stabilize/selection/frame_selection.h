// Frame selection picks, from frames that arrive one by one, one frame per output slot, the slots
// lying `sampling_rate` frames apart. The choice minimises the weighted sum of the inputs' frame
// and transition costs by a dynamic programme over the slots (each slot considers a band of
// `bandwidth` candidate frames, each transition may stray `search_radius` frames from the ideal
// distance). A solution evaluator then says at which slot the selection ends.
//
// Several criteria (independent selection problems) share the inputs and the frames. Call order:
// AddInput for every input, AddTimestamp once per frame, then GetResults per wanted criterion.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/packet.h"
#include "base/status.h"
#include "pictor/stabilize/schemas/frame_selection.pb.h"
#include "pictor/stabilize/selection/frame_selection_input.h"
#include "pictor/stabilize/selection/solution_evaluator.h"

namespace video::stabilization {

class FrameSelection {
 public:
  using Solution = FrameSelectionSolution;
  using FrameData = std::unordered_map<std::string, std::vector<morvane::Packet>>;

  // At least one criterion is required, each naming a registered evaluator (fatal otherwise).
  explicit FrameSelection(const FrameSelectionOptions& options);
  ~FrameSelection();

  // A name may be added once only (fatal otherwise).
  void AddInput(const std::string& name, float weight, std::unique_ptr<FrameSelectionInput> input);

  // Time stamps must increase; every entry of `data` must name an input (both fatal otherwise).
  // An input that refuses its data logs why and holds one frame fewer.
  void AddTimestamp(int64_t timestamp_usec, const FrameData& data);

  // Solves the criterion and appends one result per selected frame to `results`, which must be
  // empty. ABORTED, with nothing appended, when no finite path exists. `cost` may be null.
  util::Status GetResults(int criterion_index, FrameSelectionResults* results, float* cost);

 private:
  // Visits the inputs with their weights.
  template <typename Visit>
  void ForEachInput(const Visit& visit) const;

  float UnaryCost(int frame) const;
  // The best accumulated cost of candidate `candidate` of `slot`, recording its predecessor.
  void ComputeCost(int slot, int candidate, Solution* solution, float* min_cost);
  void ComputeSolution(int criterion_index);
  std::vector<SlotCost> ComputeSlotCosts(Solution* solution, int num_frames, int num_slots);
  // False when the last kept slot has no finite path.
  bool Backtrack(const std::vector<SlotCost>& slot_costs, int last_slot, Solution* solution);

  const FrameSelectionOptions options_;
  std::unordered_map<std::string, std::unique_ptr<FrameSelectionInput>> inputs_;
  std::unordered_map<std::string, float> weights_;
  std::deque<int64_t> timestamps_usec_;
  std::vector<Solution> solutions_;
  std::vector<std::unique_ptr<FrameSelectionSolutionEvaluator>> evaluators_;
};

}  // namespace video::stabilization
