// The arcs of one state, with exact counts of their epsilons.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "vocalis/fst/arc.h"

namespace nlp_fst {

template <class A, class Allocator = std::allocator<A>>
class ArcList {
 public:
  ArcList() = default;
  explicit ArcList(const Allocator& allocator) : arcs_(allocator) {}

  size_t size() const { return arcs_.size(); }
  const A* begin() const { return arcs_.data(); }
  const A* end() const { return arcs_.data() + arcs_.size(); }
  const A& operator[](size_t i) const { return arcs_[i]; }
  size_t niepsilons() const { return niepsilons_; }
  size_t noepsilons() const { return noepsilons_; }

  void Reserve(size_t n) { arcs_.reserve(n); }

  void Append(const A& arc) {
    Count(arc, +1);
    arcs_.push_back(arc);
  }

  void Replace(size_t i, const A& arc) {
    Count(arcs_[i], -1);
    Count(arc, +1);
    arcs_[i] = arc;
  }

  void DeleteLast(size_t n) {
    for (; n > 0; --n) {
      Count(arcs_.back(), -1);
      arcs_.pop_back();
    }
  }

  // Keeps the capacity.
  void Clear() {
    arcs_.clear();
    niepsilons_ = 0;
    noepsilons_ = 0;
  }

  // Maps each next state through `new_ids`, dropping the arcs for which that gives kNoStateId.
  void Renumber(const std::vector<StateId>& new_ids) {
    size_t kept = 0;
    for (size_t i = 0; i < arcs_.size(); ++i) {
      arcs_[i].nextstate = new_ids[arcs_[i].nextstate];
      if (arcs_[i].nextstate == kNoStateId) continue;
      if (kept != i) std::swap(arcs_[kept], arcs_[i]);
      ++kept;
    }
    DeleteLast(arcs_.size() - kept);
  }

 private:
  void Count(const A& arc, int32_t step) {
    if (arc.ilabel == kEpsilon) niepsilons_ += step;
    if (arc.olabel == kEpsilon) noepsilons_ += step;
  }

  std::vector<A, Allocator> arcs_;
  int32_t niepsilons_ = 0;
  int32_t noepsilons_ = 0;
};

}  // namespace nlp_fst
