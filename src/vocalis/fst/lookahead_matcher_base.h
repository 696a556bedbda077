// Look-ahead matchers: matchers that can also tell, before composition commits to an arc, whether
// the other transducer can go on from a state at all, with what weight, and through which single
// arc. Composition's look-ahead filters test the flag bits below in Flags().
#pragma once

#include <cstdint>

#include "vocalis/fst/fst.h"

namespace nlp_fst {

inline constexpr uint32_t kLookAheadInputMatcher = 0x10;   // Looks ahead on input labels.
inline constexpr uint32_t kLookAheadOutputMatcher = 0x20;  // Looks ahead on output labels.
inline constexpr uint32_t kLookAheadWeight = 0x40;         // LookAheadFst computes a weight.
inline constexpr uint32_t kLookAheadPrefix = 0x80;         // LookAheadFst computes a prefix arc.
// Composition looks ahead after an arc whose look-ahead-side label is not epsilon, or is.
inline constexpr uint32_t kLookAheadNonEpsilonArcs = 0x100;
inline constexpr uint32_t kLookAheadEpsilonArcs = 0x200;
// Composition pushes a label only through arcs whose look-ahead-side label is epsilon.
inline constexpr uint32_t kLookAheadEpsilonPrefixOnly = 0x400;
// Reachability that a matcher builds keeps its renumbering, so that files can hold it.
inline constexpr uint32_t kLookAheadKeepRelabelData = 0x800;

inline constexpr uint32_t kLookAheadSides = kLookAheadInputMatcher | kLookAheadOutputMatcher;

template <class A>
class LookAheadMatcherBase : public MatcherBase<A> {
 public:
  using Weight = typename A::Weight;

  // Names the transducer that later look-aheads go into; `copy` says that this matcher is a copy
  // whose source was given the same one.
  virtual void InitLookAheadFst(const Fst<A>& fst, bool copy = false) = 0;
  // Whether `label` can be matched next from the current state.
  virtual bool LookAheadLabel(Label label) = 0;
  // Whether the current state can go on together with state `s` of `fst`. Sets the look-ahead
  // weight and prefix as the flags promise.
  virtual bool LookAheadFst(const Fst<A>& fst, StateId s) = 0;

  Weight LookAheadWeight() const { return lookahead_weight_; }

  // The one arc through which the last look-ahead went on, if there was just one.
  bool LookAheadPrefix(A* arc) const {
    if (prefix_arc_.nextstate == kNoStateId) return false;
    *arc = prefix_arc_;
    return true;
  }

 protected:
  void ClearLookAheadPrefix() { prefix_arc_.nextstate = kNoStateId; }

  Weight lookahead_weight_ = Weight::One();
  A prefix_arc_{kNoLabel, kNoLabel, Weight::One(), kNoStateId};
};

}  // namespace nlp_fst
