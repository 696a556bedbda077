// The machinery of composition, over any filter with the members of SequencingFilter:
//
//   DelayedFst<StdArc> fst(MakeComposeImpl<MyFilter>(CacheOptions(), filter_arguments...));
//
// or, for the sequence filters, with the matchers, filter and state table of ComposeOptions.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "vocalis/fst/algorithms/compose/compose.h"
#include "vocalis/fst/algorithms/compose/sequence_filter.h"
#include "vocalis/fst/algorithms/state_table.h"
#include "vocalis/fst/cache/delayed_fst.h"
#include "vocalis/fst/sorted_matcher.h"

namespace nlp_fst {

// What does not depend on the filter.
class ComposeFstImplBase : public DelayedFstImpl<StdArc> {
 public:
  // Appends the arcs of composed state `s` that have `label` on the given side, finding them with
  // two matchers that both match on that side.
  virtual void FindArcs(StateId s, MatchType side, Label label, Matcher& matcher1,
                        Matcher& matcher2, std::vector<StdArc>* arcs) = 0;

 protected:
  // Checks the symbol tables, chooses the matching side and derives the properties.
  ComposeFstImplBase(const Matcher& matcher1, const Matcher& matcher2, const CacheOptions& options);

  // Whether to walk the arcs of `s1` and look them up at `s2`, not the other way round.
  bool MatchInput(const Matcher& matcher1, StateId s1, const Matcher& matcher2, StateId s2);

  static bool HasError(const Matcher& matcher) {
    return matcher.Properties(matcher.GetFst().Properties(kError, false)) & kError;
  }

  // A matcher over the composition `fst` that leaves its states unexpanded, if both of the given
  // matchers match on `side`.
  std::unique_ptr<Matcher> MakeComposeMatcher(const StdFst& fst, MatchType side,
                                              const Matcher& matcher1, const Matcher& matcher2);

 private:
  // kMatchInput: always the second matcher; kMatchBoth: state by state.
  MatchType match_type_ = kMatchNone;
};

template <class Filter>
class ComposeFstImpl final : public ComposeFstImplBase {
  using FilterState = typename Filter::FilterState;
  using Tuple = ComposeStateTuple<FilterState>;

 public:
  using StateTable = ComposeStateTable<FilterState>;

  // Numbers the states with `shared_table`, which must outlive every copy; without one, with
  // `owned_table`, or else with a new table of its own. An owned table comes in as a parameter so
  // that it is deleted also when the base throws.
  ComposeFstImpl(std::unique_ptr<Filter> filter, const CacheOptions& options,
                 StateTable* shared_table = nullptr, std::unique_ptr<StateTable> owned_table = {})
      : ComposeFstImplBase(filter->matcher1(), filter->matcher2(), options),
        filter_(std::move(filter)),
        owned_table_(shared_table || owned_table ? std::move(owned_table)
                                                 : std::make_unique<StateTable>()),
        state_table_(shared_table ? *shared_table : *owned_table_) {
    SetProperties(filter_->Properties(StoredProperties()) & kCopyProperties);
  }

  // The copy numbers the states found so far as its source does, in a table of its own.
  ComposeFstImpl(const ComposeFstImpl& other)
      : ComposeFstImplBase(other),
        filter_(std::make_unique<Filter>(*other.filter_, true)),
        owned_table_(std::make_unique<StateTable>(other.state_table_)),
        state_table_(*owned_table_) {}

  std::shared_ptr<DelayedFstImpl> SafeCopy() const override {
    return std::make_shared<ComposeFstImpl>(*this);
  }

  std::unique_ptr<Matcher> InitMatcher(const StdFst& fst, MatchType side) override {
    // The labels of the result must be those of the operands.
    const uint64_t needed = side == kMatchInput ? kInputLabelProperties : kOutputLabelProperties;
    if (filter_->Properties(needed) != needed) return nullptr;
    return MakeComposeMatcher(fst, side, filter_->matcher1(), filter_->matcher2());
  }

  void FindArcs(StateId s, MatchType side, Label label, Matcher& matcher1, Matcher& matcher2,
                std::vector<StdArc>* arcs) override {
    // The filter is put at `s` for every lookup: left at the state that Expand last gave it, it
    // would judge the pairs of `s` by the epsilon moves of another state.
    const Tuple tuple = EnterState(s);
    matcher1.SetState(tuple.s1);
    matcher2.SetState(tuple.s2);
    const bool from_first = side == kMatchInput;
    Matcher& outer = from_first ? matcher1 : matcher2;
    Matcher& inner = from_first ? matcher2 : matcher1;
    const auto collect = [arcs](const StdArc& arc) { arcs->push_back(arc); };
    if (label == kEpsilon) MatchArc(StayingArc(tuple, from_first), from_first, inner, collect);
    for (outer.Find(label == kEpsilon ? kNoLabel : label); !outer.Done(); outer.Next()) {
      MatchArc(outer.Value(), from_first, inner, collect);
    }
  }

 private:
  const StdFst& fst1() const { return filter_->matcher1().GetFst(); }
  const StdFst& fst2() const { return filter_->matcher2().GetFst(); }

  bool InputHasError() const override {
    return HasError(filter_->matcher1()) || HasError(filter_->matcher2()) ||
           (filter_->Properties(0) & kError);
  }

  StateId ComputeStart() override {
    if (fst1().Start() == kNoStateId || fst2().Start() == kNoStateId) return kNoStateId;
    return state_table_.FindState({fst1().Start(), fst2().Start(), filter_->Start()});
  }

  TropicalWeight ComputeFinal(StateId s) override {
    TropicalWeight final1 = filter_->matcher1().Final(state_table_[s].s1);
    if (final1 == TropicalWeight::Zero()) return final1;
    TropicalWeight final2 = filter_->matcher2().Final(state_table_[s].s2);
    if (final2 == TropicalWeight::Zero()) return final2;
    EnterState(s);
    filter_->FilterFinal(&final1, &final2);
    return Times(final1, final2);
  }

  void Expand(StateId s) override {
    const Tuple tuple = EnterState(s);
    Matcher& matcher1 = filter_->matcher1();
    Matcher& matcher2 = filter_->matcher2();
    const bool from_first = MatchInput(matcher1, tuple.s1, matcher2, tuple.s2);
    Matcher& matcher = from_first ? matcher2 : matcher1;
    matcher.SetState(from_first ? tuple.s2 : tuple.s1);
    const auto push = [this](const StdArc& arc) { PushArc(arc); };
    MatchArc(StayingArc(tuple, from_first), from_first, matcher, push);
    for (const StdArc& arc : from_first ? Arcs(fst1(), tuple.s1) : Arcs(fst2(), tuple.s2)) {
      MatchArc(arc, from_first, matcher, push);
    }
  }

  Tuple EnterState(StateId s) {
    const Tuple tuple = state_table_[s];
    filter_->SetState(tuple.s1, tuple.s2, tuple.filter_state);
    return tuple;
  }

  static StdArc StayingArc(const Tuple& tuple, bool of_first) {
    return of_first ? ImplicitLoop<StdArc>(kMatchOutput, tuple.s1)
                    : ImplicitLoop<StdArc>(kMatchInput, tuple.s2);
  }

  // Looks an arc of one operand up in the matcher of the other, and emits the composed arc of each
  // pair that the filter lets through.
  template <class Emit>
  void MatchArc(const StdArc& arc, bool from_first, Matcher& matcher, Emit emit) {
    if (!matcher.Find(from_first ? arc.olabel : arc.ilabel)) return;
    for (; !matcher.Done(); matcher.Next()) {
      StdArc arc1 = from_first ? arc : matcher.Value();
      StdArc arc2 = from_first ? matcher.Value() : arc;
      const FilterState next = filter_->FilterArc(&arc1, &arc2);
      if (next == FilterState::NoState()) continue;
      emit(StdArc(arc1.ilabel, arc2.olabel, Times(arc1.weight, arc2.weight),
                  state_table_.FindState({arc1.nextstate, arc2.nextstate, next})));
    }
  }

  const std::unique_ptr<Filter> filter_;
  const std::unique_ptr<StateTable> owned_table_;
  StateTable& state_table_;
};

template <class Filter, class... Arguments>
std::shared_ptr<DelayedFstImpl<StdArc>> MakeComposeImpl(const CacheOptions& options,
                                                        Arguments&&... filter_arguments) {
  return std::make_shared<ComposeFstImpl<Filter>>(
      std::make_unique<Filter>(std::forward<Arguments>(filter_arguments)...), options);
}

// With what `options` hands in; a missing filter is made over the given matchers, and a missing
// matcher over its operand.
template <class Filter>
std::shared_ptr<DelayedFstImpl<StdArc>> MakeComposeImpl(const StdFst& fst1, const StdFst& fst2,
                                                        ComposeOptions<Filter> options) {
  using StateTable = typename ComposeFstImpl<Filter>::StateTable;
  // A table handed over is owned from here on, so that a build that throws deletes it.
  std::unique_ptr<StateTable> owned_table;
  if (options.own_state_table) owned_table.reset(std::exchange(options.state_table, nullptr));
  std::unique_ptr<Filter> filter = std::move(options.filter);
  if (!filter) {
    if (!options.matcher1) options.matcher1 = MakeMatcher(fst1, kMatchOutput);
    if (!options.matcher2) options.matcher2 = MakeMatcher(fst2, kMatchInput);
    filter = std::make_unique<Filter>(std::move(options.matcher1), std::move(options.matcher2));
  }
  return std::make_shared<ComposeFstImpl<Filter>>(std::move(filter), options, options.state_table,
                                                  std::move(owned_table));
}

}  // namespace nlp_fst
