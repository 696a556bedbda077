// Solution evaluators decide, once every output slot has its best accumulated cost, at which slot
// a frame selection ends. They are made by name through FrameSelectionSolutionEvaluatorRegisterer.
#pragma once

#include <memory>
#include <vector>

#include "pictor/stabilize/schemas/frame_selection.pb.h"
#include "pictor/stabilize/selection/registry.h"
#include "pictor/stabilize/selection/solution.h"

namespace video::stabilization {

// Keeps every slot.
class FrameSelectionSolutionEvaluator {
 public:
  explicit FrameSelectionSolutionEvaluator(const FrameSelectionCriterion& criterion)
      : criterion_(criterion) {}
  virtual ~FrameSelectionSolutionEvaluator() = default;

  // The index of the last slot to keep, in 0 .. number of slots - 1.
  virtual int Evaluate(const std::vector<SlotCost>& slot_costs,
                       const FrameSelectionSolution& solution) const;

 protected:
  const FrameSelectionCriterion criterion_;
};

// Cuts a short clip where its costs grow too high: keeps the slots up to the last one of the
// searched tail that stays under an absolute bound chosen by the median cost, less the slots just
// before it that each raised the cost sharply. When the median exceeds every bound level, it cuts
// before the first sudden relative rise instead.
class ShortClipSolutionEvaluator : public FrameSelectionSolutionEvaluator {
 public:
  using FrameSelectionSolutionEvaluator::FrameSelectionSolutionEvaluator;
  int Evaluate(const std::vector<SlotCost>& slot_costs,
               const FrameSelectionSolution& solution) const override;
};

using FrameSelectionSolutionEvaluatorRegisterer =
    Registry<FrameSelectionSolutionEvaluator, const FrameSelectionCriterion&>;

}  // namespace video::stabilization
