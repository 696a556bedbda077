// The state of one frame-selection problem, shared by the search, its inputs and its evaluators.
#pragma once

#include <cfloat>
#include <vector>

#include "pictor/stabilize/motion/support/mat.h"

namespace video::stabilization {

// Output slot k chooses one of `bandwidth` candidate frames, starting at SlotStart(k).
struct FrameSelectionSolution {
  // Cell (k, j) holds the frame chosen as predecessor of candidate j of slot k (for slot 0, the
  // candidate itself). 32-bit integers, one row per slot.
  cvx::Mat backpointers;
  std::vector<int> selected_frames;  // One frame per kept slot, in slot order.
  float final_cost = FLT_MAX;        // FLT_MAX until a path exists.
  int final_frame = -1;
  int bandwidth = 50;
  int sampling_rate = 0;              // Ideal distance between selected frames; must be > 0.
  int search_radius = 1;              // How far that distance may stray.
  std::vector<float> previous_costs;  // Accumulated cost of each candidate of the last slot.
  bool first_slot = true;

  int SlotStart(int slot) const {
    const int start = slot * sampling_rate - bandwidth / 2;
    return start > 0 ? start : 0;
  }
};

// The best candidate of one computed slot.
struct SlotCost {
  float cost = 0;           // The smallest accumulated cost among the candidates.
  int frame = 0;            // Its frame.
  float cost_increase = 0;  // Against the previous slot; 0 for the first.
  float cost_ratio = 1;     // cost / max(previous cost, 0.1), at least 1; 1 for the first.
};

}  // namespace video::stabilization
