#include "pictor/stabilize/selection/frame_selection.h"

#include <algorithm>
#include <cfloat>

#include "base/logging.h"
#include "base/map_lookup.h"

#undef LOG_SOURCE
#define LOG_SOURCE "video/content_analysis/motion_stabilization/frame_selection/frame_selection"

namespace video::stabilization {
namespace {

// A previous slot cost below this counts as this when cost ratios are formed.
constexpr float kMinRatioDivisor = 0.1f;

int& Backpointer(FrameSelectionSolution* solution, int slot, int candidate) {
  return solution->backpointers.at<int>(slot, candidate);
}

}  // namespace

FrameSelection::FrameSelection(const FrameSelectionOptions& options) : options_(options) {
  const int num_criteria = options_.criteria_size();
  CHECK_WITH_TEXT(num_criteria > 0, "num_criteria_ > 0");
  for (const FrameSelectionCriterion& criterion : options_.criteria()) {
    const std::string& class_name = criterion.solution_evaluator().class_name();
    CHECK_WITH_TEXT(FrameSelectionSolutionEvaluatorRegisterer::IsValidName(class_name),
                    "FrameSelectionSolutionEvaluatorRegisterer::IsValidName(class_name)")
        << "Class " << class_name << " unknown. Check spelling and "
        << "verify that linking was done with whole_archive = 1";
    evaluators_.push_back(FrameSelectionSolutionEvaluatorRegisterer::Create(class_name, criterion));
    Solution solution;
    solution.bandwidth = criterion.bandwidth();
    solution.sampling_rate = criterion.sampling_rate();
    solution.search_radius = criterion.search_radius();
    solution.previous_costs.assign(solution.bandwidth, 0);
    solutions_.push_back(std::move(solution));
  }
}

FrameSelection::~FrameSelection() = default;

void FrameSelection::AddInput(const std::string& name, float weight,
                              std::unique_ptr<FrameSelectionInput> input) {
  input->SetOptions(options_);
  base::MapInsertNewOrAbort(&inputs_, name) = std::move(input);
  weights_[name] = weight;
}

void FrameSelection::AddTimestamp(int64_t timestamp_usec, const FrameData& data) {
  if (!timestamps_usec_.empty()) {
    CHECK_WITH_TEXT(timestamp_usec > timestamps_usec_.back(),
                    "timestamp_usec > timestamps_usec_.back()");
  }
  timestamps_usec_.push_back(timestamp_usec);
  for (const auto& [name, packets] : data) {
    base::MapFindOrAbort(inputs_, name)->AddData(packets);
  }
}

template <typename Visit>
void FrameSelection::ForEachInput(const Visit& visit) const {
  for (const auto& [name, input] : inputs_) visit(*input, weights_.at(name));
}

float FrameSelection::UnaryCost(int frame) const {
  float cost = 0;
  ForEachInput([&](const FrameSelectionInput& input, float weight) {
    cost += weight * input.UnaryCost(frame);
  });
  return cost;
}

void FrameSelection::ComputeCost(int slot, int candidate, Solution* solution, float* min_cost) {
  CHECK_WITH_TEXT(solution != nullptr, "solution != nullptr");
  CHECK_WITH_TEXT(min_cost != nullptr, "min_cost != nullptr");
  *min_cost = FLT_MAX;
  const int frame = solution->SlotStart(slot) + candidate;
  const float unary = UnaryCost(frame);
  int& backpointer = Backpointer(solution, slot, candidate);
  if (solution->first_slot) {
    *min_cost = unary;
    backpointer = frame;
    for (auto& [name, input] : inputs_) input->CommitTransition(-1, frame);
    return;
  }
  // Predecessors lie in the previous slot's window, within `search_radius` of the ideal
  // distance, and strictly before the candidate.
  const int previous_start = solution->SlotStart(slot - 1);
  const int ideal = frame - solution->sampling_rate;
  const int first = std::max(previous_start, ideal - solution->search_radius);
  const int last = std::min(
      {previous_start + solution->bandwidth - 1, ideal + solution->search_radius, frame - 1});
  for (int previous = first; previous <= last; ++previous) {
    float cost = unary;
    ForEachInput([&](const FrameSelectionInput& input, float weight) {
      cost += weight * input.PairwiseCost(previous, frame);
    });
    cost += solution->previous_costs[previous - previous_start];
    // Ties go to the later predecessor.
    if (*min_cost >= cost) {
      *min_cost = cost;
      backpointer = previous;
    }
  }
  // Without an admissible predecessor the cell keeps the frame it held before.
  for (auto& [name, input] : inputs_) input->CommitTransition(backpointer, frame);
}

std::vector<SlotCost> FrameSelection::ComputeSlotCosts(Solution* solution, int num_frames,
                                                       int num_slots) {
  std::vector<SlotCost> slot_costs;
  solution->first_slot = solution->selected_frames.empty();
  for (int slot = 0; slot < num_slots; ++slot) {
    std::vector<float> costs(solution->bandwidth, FLT_MAX);
    const int start = solution->SlotStart(slot);
    for (int j = 0; j < solution->bandwidth && start + j < num_frames; ++j) {
      ComputeCost(slot, j, solution, &costs[j]);
    }
    for (auto& [name, input] : inputs_) input->AdvanceSlot();

    // The lowest candidate wins ties.
    const int best = static_cast<int>(std::min_element(costs.begin(), costs.end()) - costs.begin());
    SlotCost slot_cost;
    slot_cost.cost = costs[best];
    slot_cost.frame = start + best;
    if (!slot_costs.empty()) {
      const float previous = slot_costs.back().cost;
      slot_cost.cost_increase = slot_cost.cost - previous;
      slot_cost.cost_ratio = std::max(1.0f, slot_cost.cost / std::max(previous, kMinRatioDivisor));
    }
    slot_costs.push_back(slot_cost);
    solution->first_slot = false;
    solution->previous_costs = std::move(costs);
  }
  return slot_costs;
}

bool FrameSelection::Backtrack(const std::vector<SlotCost>& slot_costs, int last_slot,
                               Solution* solution) {
  // A slot without a finite path has no frame to trace back from: its cells hold no predecessor,
  // and following them would read outside the slots' windows. The cost stays unset, so the
  // results are refused.
  if (slot_costs[last_slot].cost == FLT_MAX) return false;
  solution->selected_frames.resize(last_slot + 1, -1);
  solution->final_cost = slot_costs[last_slot].cost;
  solution->final_frame = slot_costs[last_slot].frame;
  int frame = solution->final_frame;
  for (int slot = last_slot; slot >= 0; --slot) {
    solution->selected_frames[slot] = frame;
    frame = Backpointer(solution, slot, frame - solution->SlotStart(slot));
  }
  LOG(INFO) << "Solution ranges between " << solution->selected_frames.front() << " to "
            << solution->selected_frames.back();
  return true;
}

void FrameSelection::ComputeSolution(int criterion_index) {
  CHECK_WITH_TEXT(criterion_index < static_cast<int>(solutions_.size()),
                  "criterion_index < solutions_.size()");
  // The frame count comes from the first input: with none there is nothing to read it from, and
  // the call would read past the end of the map.
  CHECK(!inputs_.empty()) << "Frame selection needs at least one input.";
  Solution& solution = solutions_[criterion_index];
  const int num_frames = inputs_.begin()->second->NumFrames();
  CHECK_WITH_TEXT(solution.sampling_rate > 0, "solution.sampling_rate > 0");
  const int num_slots = std::max(1, num_frames / solution.sampling_rate);
  cvx::Mat backpointers = cvx::Mat::zeros(num_slots, solution.bandwidth, CV_32S);
  const int kept_rows = std::min(num_slots, solution.backpointers.rows);
  if (kept_rows > 0) {
    cvx::Mat kept = backpointers.rowRange(0, kept_rows);
    solution.backpointers.rowRange(0, kept_rows).copyTo(kept);
  }
  solution.backpointers = backpointers;
  const int num_new = num_slots - static_cast<int>(solution.selected_frames.size());
  CHECK_WITH_TEXT(num_new > 0, "num_output_frames > 0");

  const std::vector<SlotCost> slot_costs = ComputeSlotCosts(&solution, num_frames, num_slots);
  const int last_slot = evaluators_[criterion_index]->Evaluate(slot_costs, solution);
  Backtrack(slot_costs, last_slot, &solution);
}

util::Status FrameSelection::GetResults(int criterion_index, FrameSelectionResults* results,
                                        float* cost) {
  CHECK_WITH_TEXT(results != nullptr, "results != nullptr");
  ComputeSolution(criterion_index);
  const Solution& solution = solutions_[criterion_index];
  if (solution.final_cost == FLT_MAX) {
    LOG(WARNING) << "Invalid solution. Aborting and returning zero results.";
    return util::Status(util::error::ABORTED, "Invalid solution.");
  }
  if (cost != nullptr) *cost = solution.final_cost;
  for (const int frame : solution.selected_frames) {
    auto result = std::make_unique<FrameSelectionResult>();
    result->set_frame_idx(frame);
    result->set_timestamp_usec(timestamps_usec_[frame]);
    results->push_back(std::move(result));
  }
  ForEachInput(
      [&](const FrameSelectionInput& input, float) { input.AddResults(solution, results); });
  return {};
}

}  // namespace video::stabilization
