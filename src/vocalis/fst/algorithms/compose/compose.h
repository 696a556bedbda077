// Composition: where the first transducer maps x to y and the second y to z, the result maps x to
// z, with the product of the weights.
//
// The first must be sorted by output label or the second by input label, and the output symbols of
// the first must agree with the input symbols of the second; otherwise the result has kError and no
// states. It is not trimmed.
#pragma once

#include <memory>

#include "vocalis/fst/algorithms/compose/sequence_filter.h"
#include "vocalis/fst/algorithms/state_table.h"
#include "vocalis/fst/cache/delayed_fst.h"

namespace nlp_fst {

// When both sides can move alone on epsilons, every order of those moves would give the same path
// again. A filter lets one order through.
enum class ComposeFilterType {
  kAutomatic,    // Look-ahead if an operand's matcher can, else kSequence.
  kSequence,     // First the epsilons of the first operand, then those of the second.
  kAltSequence,  // The other way round.
};

// A state of the composition: a state of each operand, and the filter's state.
template <class FilterState>
struct ComposeStateTuple {
  // The composition hash; the state table asks each tuple for its own.
  uint32_t Hash() const { return s1 + s2 * 7853u + filter_state.Hash() * 7867u; }
  bool operator==(const ComposeStateTuple& other) const {
    return s1 == other.s1 && s2 == other.s2 && filter_state == other.filter_state;
  }

  StateId s1;
  StateId s2;
  FilterState filter_state;
};

template <class FilterState>
using ComposeStateTable = CompactHashStateTable<ComposeStateTuple<FilterState>>;

// A composition over the filter `Filter` (SequenceComposeFilter<> or AltSequenceComposeFilter<>):
// the cache's options, and what a caller may hand in of its own. Whatever is left null is made
// here.
template <class Filter = SequenceComposeFilter<>>
struct ComposeOptions : CacheOptions {
  ComposeOptions() = default;
  explicit ComposeOptions(const CacheOptions& cache) : CacheOptions(cache) {}

  std::unique_ptr<Matcher> matcher1;  // Over the first operand, on its output side.
  std::unique_ptr<Matcher> matcher2;  // Over the second, on its input side.
  // Made over the two matchers when null; given, it brings its own and the two above go unused.
  std::unique_ptr<Filter> filter;
  // States are numbered after the tuples that a given table holds already. The composition
  // deletes it with itself only when it owns it; otherwise it must outlive every copy.
  ComposeStateTable<typename Filter::FilterState>* state_table = nullptr;
  bool own_state_table = false;
};

// The delayed composition. It keeps copies of its operands. For filters and matchers of one's own,
// see compose_impl.h.
class ComposeFst : public DelayedFst<StdArc> {
 public:
  // Looks ahead when an operand's matcher can, and otherwise takes the sequence filter.
  ComposeFst(const StdFst& fst1, const StdFst& fst2, const CacheOptions& options = {});
  // With the filter of `options`.
  template <class Filter>
  ComposeFst(const StdFst& fst1, const StdFst& fst2, ComposeOptions<Filter> options);
};

// Replaces `ofst` by the whole composition, trimmed.
void Compose(const StdFst& fst1, const StdFst& fst2, StdMutableFst* ofst,
             ComposeFilterType filter = ComposeFilterType::kAutomatic);

}  // namespace nlp_fst
