// A matcher finds, at one state of a transducer, the arcs that carry a label on one side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "vocalis/fst/arc.h"

namespace nlp_fst {

template <class A>
class Fst;

enum MatchType : int32_t {
  kMatchInput = 0,
  kMatchOutput = 1,
  kMatchBoth = 2,
  kMatchNone = 3,
  kMatchUnknown = 4,
};

// A bit of Flags(): composition must look labels up in this matcher, never walk its arcs.
inline constexpr uint32_t kRequireMatch = 0x1;
// The Priority() that says the same of one state.
inline constexpr ptrdiff_t kRequirePriority = -1;

// For one thread at a time. Done, Value and Next are defined only after a Find.
template <class A>
class MatcherBase {
 public:
  using Arc = A;
  using Weight = typename A::Weight;

  virtual ~MatcherBase() = default;

  // `safe` is as for Fst::Copy. The copy stands at no state.
  virtual std::unique_ptr<MatcherBase> Copy(bool safe = false) const = 0;

  // The side that can be matched, kMatchNone, or (only without `test`) kMatchUnknown.
  virtual MatchType Type(bool test) const = 0;
  virtual const Fst<A>& GetFst() const = 0;
  // `props`, with kError if the matcher is in error.
  virtual uint64_t Properties(uint64_t props) const = 0;
  virtual uint32_t Flags() const { return 0; }

  virtual void SetState(StateId s) = 0;

  // Whether anything matches. kEpsilon matches the state's implicit loop and then its epsilon arcs;
  // kNoLabel matches the epsilon arcs alone.
  virtual bool Find(Label label) = 0;
  virtual bool Done() const = 0;
  virtual const A& Value() const = 0;
  virtual void Next() = 0;

  virtual Weight Final(StateId s) const { return GetFst().Final(s); }
  // Composition walks the arcs of the side with the lower priority and matches on the other.
  virtual ptrdiff_t Priority(StateId s) const { return GetFst().NumArcs(s); }
};

// The arc by which a transducer stays at `s` while the other side of a composition moves. It has
// kNoLabel on the matched side.
template <class A>
A ImplicitLoop(MatchType side, StateId s = kNoStateId) {
  if (side == kMatchOutput) return A(kEpsilon, kNoLabel, A::Weight::One(), s);
  return A(kNoLabel, kEpsilon, A::Weight::One(), s);
}

}  // namespace nlp_fst
