// Arcs: the labelled, weighted transitions of a transducer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "vocalis/fst/weight.h"

namespace nlp_fst {

using StateId = int32_t;
using Label = int32_t;

inline constexpr StateId kNoStateId = -1;
inline constexpr Label kNoLabel = -1;
inline constexpr Label kEpsilon = 0;  // The empty label.

template <class W>
struct ArcTpl {
  using Weight = W;

  ArcTpl() = default;
  ArcTpl(Label ilabel, Label olabel, Weight weight, StateId nextstate)
      : ilabel(ilabel), olabel(olabel), weight(std::move(weight)), nextstate(nextstate) {}

  // The name of the arc type in file headers.
  static const std::string& Type() {
    static const auto* const type =
        new std::string(Weight::Type() == "tropical" ? "standard" : Weight::Type());
    return *type;
  }

  Label ilabel = kEpsilon;
  Label olabel = kEpsilon;
  Weight weight = Weight::One();
  StateId nextstate = kNoStateId;
};

using StdArc = ArcTpl<TropicalWeight>;
using LogArc = ArcTpl<LogWeight>;
using Log64Arc = ArcTpl<Log64Weight>;

// Constant transducers store arcs as they lie in memory.
static_assert(sizeof(StdArc) == 16 && sizeof(LogArc) == 16 && sizeof(Log64Arc) == 24);

// The arc of a reversed transducer.
template <class A>
struct ReverseArc : ArcTpl<typename A::Weight::ReverseWeight> {
  using ArcTpl<typename A::Weight::ReverseWeight>::ArcTpl;

  static const std::string& Type() {
    static const auto* const type = new std::string("reverse_" + A::Type());
    return *type;
  }
};

template <class W>
bool operator==(const ArcTpl<W>& a, const ArcTpl<W>& b) {
  return a.ilabel == b.ilabel && a.olabel == b.olabel && a.weight == b.weight &&
         a.nextstate == b.nextstate;
}

template <class W>
bool operator!=(const ArcTpl<W>& a, const ArcTpl<W>& b) {
  return !(a == b);
}

// Arc filters choose the arcs that a search follows.
struct AnyArcFilter {
  template <class A>
  bool operator()(const A&) const {
    return true;
  }
};

struct EpsilonArcFilter {
  template <class A>
  bool operator()(const A& arc) const {
    return arc.ilabel == kEpsilon && arc.olabel == kEpsilon;
  }
};

}  // namespace nlp_fst
