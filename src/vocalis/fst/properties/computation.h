// Finds the properties of a transducer by walking it.
#pragma once

#include <vector>

#include "vocalis/fst/components.h"
#include "vocalis/fst/fst.h"
#include "vocalis/fst/properties/edit_rules.h"

namespace nlp_fst {
namespace internal {

// Sorts `labels` to find out.
bool HasRepeatedLabel(std::vector<Label>* labels);

// The properties that one pass over the arcs decides. Determinism is looked at only if `mask` asks
// for it, and the weights of cycles only if the components are given.
template <class A>
uint64_t ScanArcProperties(const Fst<A>& fst, uint64_t mask, const Components* components) {
  const bool check_input = mask & PropertyPairs(kIDeterministic);
  const bool check_output = mask & PropertyPairs(kODeterministic);
  uint64_t assumed = kAcceptor | kNoEpsilons | kNoIEpsilons | kNoOEpsilons | kILabelSorted |
                     kOLabelSorted | kUnweighted | kTopSorted | kString;
  if (check_input) assumed |= kIDeterministic;
  if (check_output) assumed |= kODeterministic;
  if (components) assumed |= kUnweightedCycles;

  uint64_t shown = fst.Start() > 0 ? kNotString : 0;
  bool seen_final = false;
  std::vector<Label> ilabels;
  std::vector<Label> olabels;
  for (const StateId s : States(fst)) {
    ilabels.clear();
    olabels.clear();
    A previous;
    size_t num_arcs = 0;
    for (const A& arc : Arcs(fst, s)) {
      shown |= PropertiesShownBy(s, arc, num_arcs++ > 0 ? &previous : nullptr);
      if (arc.nextstate != s + 1) shown |= kNotString;
      if (components && IsWeighted(arc.weight) && components->Together(s, arc.nextstate)) {
        shown |= kWeightedCycles;
      }
      if (check_input) ilabels.push_back(arc.ilabel);
      if (check_output) olabels.push_back(arc.olabel);
      previous.ilabel = arc.ilabel;
      previous.olabel = arc.olabel;
    }
    if (HasRepeatedLabel(&ilabels)) shown |= kNonIDeterministic;
    if (HasRepeatedLabel(&olabels)) shown |= kNonODeterministic;

    const typename A::Weight final_weight = fst.Final(s);
    const bool is_final = final_weight != A::Weight::Zero();
    if (IsWeighted(final_weight)) shown |= kWeighted;
    if (seen_final || (!is_final && num_arcs != 1)) shown |= kNotString;
    seen_final |= is_final;
  }
  return WithProperties(assumed, shown);
}

}  // namespace internal

// A word in which at least the bits of `mask` are known. With `use_stored` it is the stored word
// if that knows them all. `known`, if given, receives the bits that the word knows.
template <class A>
uint64_t ComputeProperties(const Fst<A>& fst, uint64_t mask, uint64_t* known, bool use_stored) {
  const uint64_t stored = fst.Properties(kFstProperties, false);
  if (use_stored && (KnownProperties(stored) & mask) == mask) {
    if (known) *known = KnownProperties(stored);
    return stored;
  }

  const bool needs_search = mask & (kComponentProperties | PropertyPairs(kWeightedCycles));
  const Components components = needs_search ? FindComponents(fst) : Components();
  uint64_t computed = (stored & kBinaryProperties) | components.properties;
  if (mask & ~(kBinaryProperties | kComponentProperties)) {
    computed |= internal::ScanArcProperties(fst, mask, needs_search ? &components : nullptr);
  }
  // A delayed transducer may have met an error while it was being expanded.
  computed |= fst.Properties(kError, false);
  if (known) *known = KnownProperties(computed);
  return computed;
}

// Its line belongs to the checking of stored words, beside CompatProperties, whatever the unit
// that asks.
#pragma push_macro("LOG_SOURCE")
#undef LOG_SOURCE
#define LOG_SOURCE "test-properties-inl"

// ComputeProperties, trusting the stored word unless the setting fst_verify_properties asks to
// check it.
template <class A>
uint64_t TestProperties(const Fst<A>& fst, uint64_t mask, uint64_t* known) {
  if (!Settings().fst_verify_properties) return ComputeProperties(fst, mask, known, true);
  const uint64_t stored = fst.Properties(kFstProperties, false);
  const uint64_t computed = ComputeProperties(fst, mask, known, false);
  if (!CompatProperties(stored, computed)) {
    FST_ERROR() << "TestProperties: stored Fst properties incorrect"
                << " (stored: props1, computed: props2)";
  }
  return computed;
}

#pragma pop_macro("LOG_SOURCE")

// The bits of both masks, computed only if the stored word leaves part of `check_mask` unknown.
template <class A>
uint64_t CheckProperties(const Fst<A>& fst, uint64_t check_mask, uint64_t test_mask) {
  const uint64_t mask = check_mask | test_mask;
  if (Settings().fst_verify_properties) return TestProperties(fst, mask, nullptr) & mask;
  const uint64_t stored = fst.Properties(kFstProperties, false);
  if ((KnownProperties(stored) & check_mask) == check_mask) return stored & mask;
  return ComputeProperties(fst, mask, nullptr, false) & mask;
}

// The properties that an immutable copy of `fst` starts with.
template <class A>
uint64_t ImmutableCopyProperties(const Fst<A>& fst) {
  if (fst.Properties(kMutable, false)) return fst.Properties(kCopyProperties, true);
  return CheckProperties(fst, kCopyProperties & ~PropertyPairs(kWeightedCycles), kCopyProperties);
}

extern template uint64_t ComputeProperties(const Fst<StdArc>&, uint64_t, uint64_t*, bool);
extern template uint64_t ComputeProperties(const Fst<LogArc>&, uint64_t, uint64_t*, bool);
extern template uint64_t ComputeProperties(const Fst<Log64Arc>&, uint64_t, uint64_t*, bool);

}  // namespace nlp_fst
