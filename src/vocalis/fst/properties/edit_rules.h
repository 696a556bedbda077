// How each edit of a mutable transducer changes its property word. A rule takes constant time: it
// sets what the edit proves, keeps what the edit cannot falsify, and forgets the rest.
#pragma once

#include "vocalis/fst/arc.h"
#include "vocalis/fst/properties/properties.h"

namespace nlp_fst {

// What each edit keeps.
inline constexpr uint64_t kSetStartProperties =
    kFstProperties & ~PropertyPairs(kInitialCyclic | kAccessible | kString);
inline constexpr uint64_t kSetFinalProperties =
    kFstProperties & ~PropertyPairs(kCoAccessible | kString);
inline constexpr uint64_t kAddStateProperties =
    kFstProperties & ~(kAccessible | kCoAccessible | kString);
inline constexpr uint64_t kAddArcProperties =
    kFstProperties &
    ~(kIDeterministic | kODeterministic | kAcyclic | kInitialAcyclic | kNotAccessible |
      kNotCoAccessible | kString | kNotString | kUnweightedCycles);
inline constexpr uint64_t kSetArcProperties =
    kBinaryProperties | PropertyPairs(kAcceptor | kEpsilons | kIEpsilons | kOEpsilons | kWeighted);
inline constexpr uint64_t kDeleteStatesProperties =
    kBinaryProperties | (kNullProperties & ~(kAccessible | kCoAccessible | kString));
inline constexpr uint64_t kDeleteArcsProperties =
    kDeleteStatesProperties | kNotAccessible | kNotCoAccessible;

constexpr uint64_t SetStartProperties(uint64_t props) {
  return (props & kSetStartProperties) | (props & kAcyclic ? kInitialAcyclic : 0);
}

// For a transducer that gets its first start state. Without one it is never searched and passes
// for acyclic and coaccessible, claims that hold no longer: kept, they would let an algorithm
// trust a cycle-free order that the states do not have.
constexpr uint64_t SetFirstStartProperties(uint64_t props) {
  const uint64_t unproven = props & kTopSorted ? 0 : kAcyclic | kUnweightedCycles;
  return SetStartProperties(props & ~(unproven | kCoAccessible));
}

template <class W>
uint64_t SetFinalProperties(uint64_t props, const W& old_weight, const W& new_weight) {
  if (IsWeighted(old_weight)) props &= ~kWeighted;
  if (IsWeighted(new_weight)) props = WithProperties(props, kWeighted);
  return props & kSetFinalProperties;
}

constexpr uint64_t AddStateProperties(uint64_t props) { return props & kAddStateProperties; }

// What the labels and weight of one arc prove about any transducer that holds it.
template <class A>
uint64_t PropertiesShownBy(const A& arc) {
  uint64_t shown = 0;
  if (arc.ilabel != arc.olabel) shown |= kNotAcceptor;
  if (arc.ilabel == kEpsilon) shown |= kIEpsilons;
  if (arc.olabel == kEpsilon) shown |= kOEpsilons;
  if (arc.ilabel == kEpsilon && arc.olabel == kEpsilon) shown |= kEpsilons;
  if (IsWeighted(arc.weight)) shown |= kWeighted;
  return shown;
}

// The same for an arc that leaves `s` and follows `previous` (null for the first arc).
template <class A>
uint64_t PropertiesShownBy(StateId s, const A& arc, const A* previous) {
  uint64_t shown = PropertiesShownBy(arc);
  if (previous && previous->ilabel > arc.ilabel) shown |= kNotILabelSorted;
  if (previous && previous->olabel > arc.olabel) shown |= kNotOLabelSorted;
  if (arc.nextstate <= s) shown |= kNotTopSorted;
  return shown;
}

template <class A>
uint64_t AddArcProperties(uint64_t props, StateId s, const A& arc, const A* previous) {
  props = WithProperties(props, PropertiesShownBy(s, arc, previous)) & kAddArcProperties;
  return props & kTopSorted ? props | kAcyclic | kInitialAcyclic : props;
}

template <class A>
uint64_t SetArcProperties(uint64_t props, const A& old_arc, const A& new_arc) {
  props &= ~PropertiesShownBy(old_arc);
  return WithProperties(props, PropertiesShownBy(new_arc)) & kSetArcProperties;
}

constexpr uint64_t DeleteStatesProperties(uint64_t props) {
  return props & kDeleteStatesProperties;
}

constexpr uint64_t DeleteAllStatesProperties(uint64_t props, uint64_t static_props) {
  return (props & kError) | kNullProperties | static_props;
}

constexpr uint64_t DeleteArcsProperties(uint64_t props) { return props & kDeleteArcsProperties; }

}  // namespace nlp_fst
