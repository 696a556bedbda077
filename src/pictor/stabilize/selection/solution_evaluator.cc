#include "pictor/stabilize/selection/solution_evaluator.h"

#include <algorithm>
#include <optional>

#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE \
  "video/content_analysis/motion_stabilization/frame_selection/short_clip_solution_evaluator"

namespace video::stabilization {
namespace {

// The element of rank size / 2: for an even count, the upper of the two middle values.
float UpperMedianCost(const std::vector<SlotCost>& slot_costs) {
  std::vector<float> costs;
  costs.reserve(slot_costs.size());
  for (const SlotCost& slot : slot_costs) costs.push_back(slot.cost);
  const auto middle = costs.begin() + costs.size() / 2;
  std::nth_element(costs.begin(), middle, costs.end());
  return *middle;
}

// The first level whose step reaches the median sets the bound; none when the median is above all.
std::optional<float> AbsoluteBound(const ShortClipSolutionEvaluatorOptions& options, float median) {
  for (int level = 1; level <= options.num_bound_levels(); ++level) {
    if (median <= level * options.median_score_step()) return level * options.absolute_bound();
  }
  return std::nullopt;
}

int NumSlots(const FrameSelectionSolution& solution) { return solution.backpointers.rows; }

}  // namespace

int FrameSelectionSolutionEvaluator::Evaluate(const std::vector<SlotCost>&,
                                              const FrameSelectionSolution& solution) const {
  return NumSlots(solution) - 1;
}

int ShortClipSolutionEvaluator::Evaluate(const std::vector<SlotCost>& slot_costs,
                                         const FrameSelectionSolution& solution) const {
  const float median = UpperMedianCost(slot_costs);
  const auto& evaluator_options = criterion_.solution_evaluator().options();
  if (!evaluator_options.HasExtension(ShortClipSolutionEvaluatorOptions::ext)) {
    LOG(ERROR) << "Incorrectly specified option for short clips. Using default option";
    return NumSlots(solution) - 1;
  }
  const auto& options = evaluator_options.GetExtension(ShortClipSolutionEvaluatorOptions::ext);
  LOG(INFO) << "Median score: " << median;
  const std::optional<float> bound = AbsoluteBound(options, median);
  if (bound) LOG(INFO) << "Using absolute bound: " << *bound;

  const int num_new = NumSlots(solution) - static_cast<int>(solution.selected_frames.size());
  const float tail = num_new * options.tail_fraction();
  const int start = std::max(0, num_new - std::max(1, static_cast<int>(tail)));
  int cut = start;
  if (bound) {
    for (int j = start; j < num_new && slot_costs[j].cost < *bound; ++j) cut = j;
    // Step back over the slots that each raised the cost sharply.
    const int lowest = std::max(0, cut - options.max_backtrack_steps());
    for (int k = cut; k >= lowest && slot_costs[k].cost_increase >= options.min_cost_jump(); --k) {
      cut = std::max(0, cut - 1);
    }
    return cut;
  }
  for (int j = start; j < num_new && slot_costs[j].cost_ratio < options.max_cost_ratio(); ++j) {
    cut = j;
  }
  return cut;
}

REGISTER_CLASS(FrameSelectionSolutionEvaluatorRegisterer, ShortClipSolutionEvaluator,
               [](const FrameSelectionCriterion& criterion) {
                 return std::make_unique<ShortClipSolutionEvaluator>(criterion);
               });
// The plain evaluator is registered as coming from a source of its own.
#undef LOG_SOURCE
#define LOG_SOURCE \
  "video/content_analysis/motion_stabilization/frame_selection/frame_selection_solution_evaluator"
REGISTER_CLASS(FrameSelectionSolutionEvaluatorRegisterer, FrameSelectionSolutionEvaluator,
               [](const FrameSelectionCriterion& criterion) {
                 return std::make_unique<FrameSelectionSolutionEvaluator>(criterion);
               });

}  // namespace video::stabilization
