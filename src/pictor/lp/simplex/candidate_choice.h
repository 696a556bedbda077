// What the simplex's choices of a row or column share: random ties, weighted scores and the
// breakpoints of a ratio test.
#pragma once

#include <algorithm>
#include <vector>

#include "base/random.h"
#include "pictor/lp/data/lp_types.h"

namespace optimization::trelp {

// The best candidate so far, and those that are exactly as good. Choosing among them at random
// keeps a degenerate program from leading the simplex round in a circle.
class CandidateChoice {
 public:
  explicit CandidateChoice(base::MTRandom& random) : random_(random) {}

  void Start() {
    SetBest(kNone);
    best_score_ = 0.0;
  }

  void SetBest(int candidate) {
    best_ = candidate;
    ties_.clear();
  }
  void AddTie(int candidate) { ties_.push_back(candidate); }

  // Lets the candidate compete with the score merit / weight, dividing only when it wins.
  void Offer(int candidate, double merit, double weight) {
    const double to_beat = best_score_ * weight;
    if (merit > to_beat) {
      SetBest(candidate);
      best_score_ = merit / weight;
    } else if (merit == to_beat) {
      AddTie(candidate);
    }
  }

  // kNone when there was no candidate. A number is drawn for every choice, a lone candidate's and
  // an empty one's too, so that the generator's sequence does not depend on how often ties occur.
  int Choose() {
    if (best_ != kNone) ties_.push_back(best_);
    const uint32_t position = random_.ModuloDraw(ties_.size());
    return best_ == kNone ? kNone : ties_[position];
  }

 private:
  base::MTRandom& random_;
  int best_ = kNone;
  double best_score_ = 0.0;
  IndexList ties_;
};

// A step length at which a row or column changes the slope of the objective.
struct Breakpoint {
  int index;
  double ratio;
  double magnitude;     // Of the pivot that it offers.
  double target = 0.0;  // For a row, the bound that its basic column reaches.
};

// Yields breakpoints by increasing ratio, then decreasing magnitude, then increasing index. Most
// ratio tests stop after a few, so they are not sorted.
class BreakpointHeap {
 public:
  void Clear() { heap_.clear(); }
  void Add(const Breakpoint& breakpoint) { heap_.push_back(breakpoint); }
  // Comes between the last Add() and the first Pop().
  void Order() { std::make_heap(heap_.begin(), heap_.end(), ComesLater()); }

  bool empty() const { return heap_.empty(); }
  Breakpoint Pop() {
    std::pop_heap(heap_.begin(), heap_.end(), ComesLater());
    const Breakpoint first = heap_.back();
    heap_.pop_back();
    return first;
  }

 private:
  struct ComesLater {
    bool operator()(const Breakpoint& a, const Breakpoint& b) const {
      if (a.ratio != b.ratio) return a.ratio > b.ratio;
      if (a.magnitude != b.magnitude) return a.magnitude < b.magnitude;
      return a.index > b.index;
    }
  };

  std::vector<Breakpoint> heap_;
};

}  // namespace optimization::trelp
