// The plain composition filters, which every other filter wraps.
//
// A filter owns the two matchers, and judges each pair of matching arcs. In such a pair the side
// that stays where it is shows its implicit loop, with kNoLabel on the matched side.
#pragma once

#include <memory>
#include <utility>

#include "vocalis/fst/algorithms/compose/filter_state.h"
#include "vocalis/fst/fst.h"

namespace nlp_fst {

using Matcher = MatcherBase<StdArc>;

// Lets the leading operand take its epsilon arcs only until the other has taken one, and never lets
// both take one together. `M` is the type of the matchers.
template <class M, bool kFirstLeads>
class SequencingFilter {
 public:
  using FilterState = IntegerFilterState<int8_t>;

  SequencingFilter(std::unique_ptr<M> matcher1, std::unique_ptr<M> matcher2)
      : matcher1_(std::move(matcher1)), matcher2_(std::move(matcher2)) {}

  SequencingFilter(const SequencingFilter& other, bool safe)
      : SequencingFilter(CopyMatcher(*other.matcher1_, safe), CopyMatcher(*other.matcher2_, safe)) {
  }

  M& matcher1() const { return *matcher1_; }
  M& matcher2() const { return *matcher2_; }

  FilterState Start() const { return kLeaderFree; }

  // Names the composed state that FilterArc and FilterFinal are about.
  void SetState(StateId s1, StateId s2, FilterState state) {
    state_ = state;
    const StateId s = kFirstLeads ? s1 : s2;
    if (std::exchange(leader_state_, s) == s) return;
    const StdFst& leader = (kFirstLeads ? matcher1_ : matcher2_)->GetFst();
    const size_t epsilons = kFirstLeads ? leader.NumOutputEpsilons(s) : leader.NumInputEpsilons(s);
    leader_has_epsilons_ = epsilons > 0;
    leader_must_move_ = epsilons == leader.NumArcs(s) && leader.Final(s) == TropicalWeight::Zero();
  }

  // The filter state after the pair. A filter may also change the arcs.
  FilterState FilterArc(StdArc* arc1, StdArc* arc2) const {
    const Label leader_label = kFirstLeads ? arc1->olabel : arc2->ilabel;
    const Label other_label = kFirstLeads ? arc2->ilabel : arc1->olabel;
    if (leader_label == kNoLabel) {
      // Holding a leader that can go on only by an epsilon would make a dead end.
      if (leader_must_move_) return FilterState::NoState();
      return leader_has_epsilons_ ? kLeaderHeld : kLeaderFree;
    }
    const bool allowed = other_label == kNoLabel ? state_ == kLeaderFree : leader_label != kEpsilon;
    return allowed ? kLeaderFree : FilterState::NoState();
  }

  void FilterFinal(TropicalWeight* /*final1*/, TropicalWeight* /*final2*/) const {}

  // Those of the composition's properties that the filter leaves true; kError if it is in error.
  uint64_t Properties(uint64_t props) const { return props; }

 private:
  static constexpr FilterState kLeaderFree{0};
  static constexpr FilterState kLeaderHeld{1};

  static std::unique_ptr<M> CopyMatcher(const M& matcher, bool safe) {
    return std::unique_ptr<M>(static_cast<M*>(matcher.Copy(safe).release()));
  }

  std::unique_ptr<M> matcher1_;
  std::unique_ptr<M> matcher2_;
  FilterState state_ = FilterState::NoState();
  StateId leader_state_ = kNoStateId;
  bool leader_has_epsilons_ = false;
  bool leader_must_move_ = false;
};

template <class M = Matcher>
using SequenceComposeFilter = SequencingFilter<M, true>;
template <class M = Matcher>
using AltSequenceComposeFilter = SequencingFilter<M, false>;

}  // namespace nlp_fst
