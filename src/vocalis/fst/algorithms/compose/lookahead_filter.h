// Composition with look-ahead. When one operand's matcher can look ahead
// (lookahead_matcher_base.h), three filters stack over a sequencing filter: LookAheadComposeFilter
// drops pairs of arcs after which the look-ahead side cannot go on, PushWeightsComposeFilter moves
// the weight that lies ahead onto the current arc, and PushLabelsComposeFilter moves a label that
// must come later onto it, so that matching happens early. The stack is LookAheadFilter below.
//
// The look-ahead side is the first operand's output side, or else the second's input side.
#pragma once

#include <memory>
#include <utility>

#include "vocalis/fst/algorithms/compose/multi_eps_matcher.h"
#include "vocalis/fst/algorithms/compose/sequence_filter.h"
#include "vocalis/fst/lookahead_matcher_base.h"
#include "vocalis/fst/sorted_matcher.h"

namespace nlp_fst {

// kMatchOutput if the first matcher looks ahead on its output labels, kMatchInput if the second
// looks ahead on its input labels, else kMatchNone. Sortedness is tested only if neither is
// known.
MatchType LookAheadMatchType(const Matcher& matcher1, const Matcher& matcher2);

// Owns a transducer's matcher, and forwards look-ahead requests to it when it is a look-ahead
// matcher. When it is not, each request reports that and lets everything through.
class LookAheadMatcher final : public Matcher {
 public:
  // The transducer's own matcher, else a SortedMatcher.
  LookAheadMatcher(const StdFst& fst, MatchType side) : LookAheadMatcher(MakeMatcher(fst, side)) {}
  explicit LookAheadMatcher(std::unique_ptr<Matcher> matcher)
      : matcher_(std::move(matcher)),
        lookahead_matcher_(dynamic_cast<LookAheadMatcherBase<StdArc>*>(matcher_.get())) {}

  std::unique_ptr<Matcher> Copy(bool safe = false) const override {
    return std::make_unique<LookAheadMatcher>(matcher_->Copy(safe));
  }
  MatchType Type(bool test) const override { return matcher_->Type(test); }
  const StdFst& GetFst() const override { return matcher_->GetFst(); }
  uint64_t Properties(uint64_t props) const override { return matcher_->Properties(props); }
  uint32_t Flags() const override { return matcher_->Flags(); }
  void SetState(StateId s) override { matcher_->SetState(s); }
  bool Find(Label label) override { return matcher_->Find(label); }
  bool Done() const override { return matcher_->Done(); }
  const StdArc& Value() const override { return matcher_->Value(); }
  void Next() override { matcher_->Next(); }
  TropicalWeight Final(StateId s) const override { return matcher_->Final(s); }
  ptrdiff_t Priority(StateId s) const override { return matcher_->Priority(s); }

  // Whether the wrapped matcher looks ahead. Logs each time that it does not. Its flags alone do
  // not decide: a matcher that claims the look-ahead bits without the look-ahead interface would
  // leave the calls below nothing to call.
  bool LookAheadCheck() {
    if (!lookahead_) {
      lookahead_ = lookahead_matcher_ && (matcher_->Flags() & kLookAheadSides);
      if (!lookahead_) FST_ERROR() << "LookAheadMatcher: No look-ahead matcher defined";
    }
    return lookahead_;
  }

  void InitLookAheadFst(const StdFst& fst, bool copy = false) {
    if (LookAheadCheck()) lookahead_matcher_->InitLookAheadFst(fst, copy);
  }
  bool LookAheadFst(const StdFst& fst, StateId s) {
    return !LookAheadCheck() || lookahead_matcher_->LookAheadFst(fst, s);
  }
  bool LookAheadLabel(Label label) {
    return !LookAheadCheck() || lookahead_matcher_->LookAheadLabel(label);
  }
  bool LookAheadPrefix(StdArc* arc) {
    return LookAheadCheck() && lookahead_matcher_->LookAheadPrefix(arc);
  }
  TropicalWeight LookAheadWeight() {
    return LookAheadCheck() ? lookahead_matcher_->LookAheadWeight() : TropicalWeight::One();
  }

 private:
  std::unique_ptr<Matcher> matcher_;
  LookAheadMatcherBase<StdArc>* lookahead_matcher_;  // matcher_, if it looks ahead.
  bool lookahead_ = false;
};

// Blocks a pair of arcs when the look-ahead side, once past its arc, cannot go on with the other
// side past its arc. `Inner` is a SequencingFilter over LookAheadMatchers.
template <class Inner>
class LookAheadComposeFilter {
 public:
  using FilterState = typename Inner::FilterState;

  LookAheadComposeFilter(const StdFst& fst1, const StdFst& fst2)
      : inner_(std::make_unique<LookAheadMatcher>(fst1, kMatchOutput),
               std::make_unique<LookAheadMatcher>(fst2, kMatchInput)),
        lookahead_type_(LookAheadMatchType(inner_.matcher1(), inner_.matcher2())) {
    if (lookahead_type_ == kMatchNone) {
      FST_ERROR() << "LookAheadComposeFilter: 1st argument cannot match/look-ahead on output "
                  << "labels and 2nd argument cannot match/look-ahead on input labels.";
    }
    MakeSelector(false);
  }

  LookAheadComposeFilter(const LookAheadComposeFilter& other, bool safe)
      : inner_(other.inner_, safe), lookahead_type_(other.lookahead_type_) {
    MakeSelector(true);
  }

  LookAheadMatcher& matcher1() const { return inner_.matcher1(); }
  LookAheadMatcher& matcher2() const { return inner_.matcher2(); }
  FilterState Start() const { return inner_.Start(); }
  void SetState(StateId s1, StateId s2, FilterState state) { inner_.SetState(s1, s2, state); }

  FilterState FilterArc(StdArc* arc1, StdArc* arc2) {
    lookahead_arc_ = false;
    const FilterState state = inner_.FilterArc(arc1, arc2);
    if (state == FilterState::NoState()) return state;
    const StdArc& own = LookAheadOutput() ? *arc1 : *arc2;
    const StdArc& other = LookAheadOutput() ? *arc2 : *arc1;
    const Label label = LookAheadOutput() ? own.olabel : own.ilabel;
    const uint32_t wanted = label == kEpsilon ? kLookAheadEpsilonArcs : kLookAheadNonEpsilonArcs;
    if (!(flags_ & wanted)) return state;
    lookahead_arc_ = true;
    selector_->SetState(own.nextstate);
    return selector_->LookAheadFst(*other_fst_, other.nextstate) ? state : FilterState::NoState();
  }

  void FilterFinal(TropicalWeight* final1, TropicalWeight* final2) const {
    inner_.FilterFinal(final1, final2);
  }

  uint64_t Properties(uint64_t props) const { return inner_.Properties(props); }

  const LookAheadComposeFilter& LookAhead() const { return *this; }
  // Whether the last pair was looked ahead from.
  bool LookAheadArc() const { return lookahead_arc_; }
  bool LookAheadOutput() const { return lookahead_type_ == kMatchOutput; }
  MatchType LookAheadType() const { return lookahead_type_; }
  uint32_t LookAheadFlags() const { return flags_; }
  // The look-ahead side's matcher of the filters, apart from the one that composition matches with.
  LookAheadMatcher& Selector() const { return *selector_; }

 private:
  void MakeSelector(bool copy) {
    LookAheadMatcher& own = LookAheadOutput() ? matcher1() : matcher2();
    const LookAheadMatcher& other = LookAheadOutput() ? matcher2() : matcher1();
    selector_.reset(static_cast<LookAheadMatcher*>(own.Copy().release()));
    other_fst_ = other.GetFst().Copy();
    flags_ = own.Flags();
    selector_->InitLookAheadFst(*other_fst_, copy);
  }

  mutable Inner inner_;
  MatchType lookahead_type_;
  // The look-ahead selector: a copy of the look-ahead side's matcher, and the other side's
  // transducer that it looks into. The selector needs nothing else, so it is these two members
  // rather than a class holding copies of both matchers.
  std::unique_ptr<LookAheadMatcher> selector_;
  std::unique_ptr<StdFst> other_fst_;
  uint32_t flags_ = 0;
  bool lookahead_arc_ = false;
};

// Puts the weight that the look-ahead found ahead on the arc, and keeps what it put there so far,
// quantised, in its state; final weights give it back.
template <class Inner>
class PushWeightsComposeFilter {
 public:
  using FilterState = PairFilterState<typename Inner::FilterState, WeightFilterState>;

  PushWeightsComposeFilter(const StdFst& fst1, const StdFst& fst2) : inner_(fst1, fst2) {}
  PushWeightsComposeFilter(const PushWeightsComposeFilter& other, bool safe)
      : inner_(other.inner_, safe) {}

  LookAheadMatcher& matcher1() const { return inner_.matcher1(); }
  LookAheadMatcher& matcher2() const { return inner_.matcher2(); }
  const auto& LookAhead() const { return inner_.LookAhead(); }

  FilterState Start() const { return {inner_.Start(), {TropicalWeight::One()}}; }

  void SetState(StateId s1, StateId s2, FilterState state) {
    state_ = state;
    inner_.SetState(s1, s2, state.first);
  }

  FilterState FilterArc(StdArc* arc1, StdArc* arc2) {
    const typename Inner::FilterState inner = inner_.FilterArc(arc1, arc2);
    if (inner == Inner::FilterState::NoState()) return FilterState::NoState();
    if (!(LookAhead().LookAheadFlags() & kLookAheadWeight)) {
      return {inner, {TropicalWeight::One()}};
    }
    const TropicalWeight ahead = LookAhead().LookAheadArc()
                                     ? LookAhead().Selector().LookAheadWeight()
                                     : TropicalWeight::One();
    if (ahead == TropicalWeight::Zero()) return FilterState::NoState();
    arc2->weight = Divide(Times(arc2->weight, ahead), state_.second.weight);
    return {inner, {ahead.Quantize(kDelta)}};
  }

  void FilterFinal(TropicalWeight* final1, TropicalWeight* final2) const {
    inner_.FilterFinal(final1, final2);
    if ((LookAhead().LookAheadFlags() & kLookAheadWeight) && *final1 != TropicalWeight::Zero()) {
      *final1 = Divide(*final1, state_.second.weight);
    }
  }

  uint64_t Properties(uint64_t props) const { return inner_.Properties(props); }

 private:
  mutable Inner inner_;
  FilterState state_ = FilterState::NoState();
};

// When the look-ahead found one arc ahead on the other side, and the other side's arc has nothing
// on the far side, takes that arc now and keeps its label in its state: the look-ahead side owes
// it, and must read it before it may read anything else or end.
template <class Inner>
class PushLabelsComposeFilter {
 public:
  using FilterState = PairFilterState<typename Inner::FilterState, IntegerFilterState<int32_t>>;

  PushLabelsComposeFilter(const StdFst& fst1, const StdFst& fst2)
      : inner_(fst1, fst2),
        matcher1_(&inner_.matcher1(), kMatchOutput,
                  LookAheadOutput() ? kMultiEpsList : kMultiEpsLoop),
        matcher2_(&inner_.matcher2(), kMatchInput,
                  LookAheadOutput() ? kMultiEpsLoop : kMultiEpsList) {}

  PushLabelsComposeFilter(const PushLabelsComposeFilter& other, bool safe)
      : inner_(other.inner_, safe),
        matcher1_(&inner_.matcher1(), kMatchOutput,
                  LookAheadOutput() ? kMultiEpsList : kMultiEpsLoop),
        matcher2_(&inner_.matcher2(), kMatchInput,
                  LookAheadOutput() ? kMultiEpsLoop : kMultiEpsList) {}

  // Composition matches with these, which take a pending label for an epsilon.
  MultiEpsMatcher& matcher1() const { return matcher1_; }
  MultiEpsMatcher& matcher2() const { return matcher2_; }

  FilterState Start() const { return {inner_.Start(), {kNoLabel}}; }

  void SetState(StateId s1, StateId s2, FilterState state) {
    state_ = state;
    inner_.SetState(s1, s2, state.first);
    if (!PushesLabels()) return;
    lookahead_arcs_ = LookAheadOutput() ? inner_.matcher1().GetFst().NumArcs(s1)
                                        : inner_.matcher2().GetFst().NumArcs(s2);
    matcher1_.ClearMultiEpsLabels();
    matcher2_.ClearMultiEpsLabels();
    if (state.second.value != kNoLabel) {
      matcher1_.AddMultiEpsLabel(state.second.value);
      matcher2_.AddMultiEpsLabel(state.second.value);
    }
  }

  FilterState FilterArc(StdArc* arc1, StdArc* arc2) {
    StdArc* own = LookAheadOutput() ? arc1 : arc2;
    StdArc* other = LookAheadOutput() ? arc2 : arc1;
    if (PushesLabels() && state_.second.value != kNoLabel) {
      return PushedLabelFilterArc(own, other, state_.second.value);
    }
    const typename Inner::FilterState inner = inner_.FilterArc(arc1, arc2);
    if (inner == Inner::FilterState::NoState()) return FilterState::NoState();
    if (!PushesLabels() || !inner_.LookAhead().LookAheadArc()) return {inner, {kNoLabel}};
    return PushLabelFilterArc(own, other, inner);
  }

  void FilterFinal(TropicalWeight* final1, TropicalWeight* final2) const {
    inner_.FilterFinal(final1, final2);
    if (PushesLabels() && *final1 != TropicalWeight::Zero() && state_.second.value != kNoLabel) {
      *final1 = TropicalWeight::Zero();
    }
  }

  // The stack keeps no property that would need the labels or weights where they were.
  uint64_t Properties(uint64_t props) const {
    constexpr uint64_t kKeptWhenOutput = 0x3ffc'0000'330c'0007;
    constexpr uint64_t kKeptOtherwise = 0x3ffc'0000'cc30'0007;
    const MatchType type = inner_.LookAhead().LookAheadType();
    if (type == kMatchNone) props |= kError;
    return inner_.Properties(props) & (type == kMatchOutput ? kKeptWhenOutput : kKeptOtherwise);
  }

 private:
  bool LookAheadOutput() const { return inner_.LookAhead().LookAheadOutput(); }
  bool PushesLabels() const { return inner_.LookAhead().LookAheadFlags() & kLookAheadPrefix; }
  Label& OwnLabel(StdArc* own) const { return LookAheadOutput() ? own->olabel : own->ilabel; }

  // A label is owed. The other side must stay; the owed label is then read, or an epsilon after
  // which it can still be read.
  FilterState PushedLabelFilterArc(StdArc* own, StdArc* other, Label pushed) {
    const Label other_label = LookAheadOutput() ? other->ilabel : other->olabel;
    if (other_label != kNoLabel) return FilterState::NoState();
    Label& own_label = OwnLabel(own);
    if (own_label == pushed) {
      own_label = kEpsilon;
      return Start();
    }
    if (own_label != kEpsilon) return FilterState::NoState();
    if (lookahead_arcs_ == 1) return state_;
    LookAheadMatcher& selector = inner_.LookAhead().Selector();
    selector.SetState(own->nextstate);
    return selector.LookAheadLabel(pushed) ? state_ : FilterState::NoState();
  }

  // Moves the other side along the look-ahead's prefix arc when it adds nothing to the far side.
  FilterState PushLabelFilterArc(StdArc* own, StdArc* other,
                                 const typename Inner::FilterState& inner) {
    const Label other_far_label = LookAheadOutput() ? other->olabel : other->ilabel;
    const bool own_is_epsilon = OwnLabel(own) == kEpsilon;
    const uint32_t flags = inner_.LookAhead().LookAheadFlags();
    if (other_far_label != kEpsilon || (!own_is_epsilon && (flags & kLookAheadEpsilonPrefixOnly))) {
      return {inner, {kNoLabel}};
    }
    StdArc prefix(kNoLabel, kNoLabel, TropicalWeight::Zero(), kNoStateId);
    if (!inner_.LookAhead().Selector().LookAheadPrefix(&prefix)) return {inner, {kNoLabel}};
    const Label pushed = LookAheadOutput() ? prefix.ilabel : prefix.olabel;
    OwnLabel(own) = pushed;
    other->ilabel = prefix.ilabel;
    other->olabel = prefix.olabel;
    other->weight = Times(other->weight, prefix.weight);
    other->nextstate = prefix.nextstate;
    return {inner, {pushed}};
  }

  mutable Inner inner_;
  mutable MultiEpsMatcher matcher1_;
  mutable MultiEpsMatcher matcher2_;
  FilterState state_ = FilterState::NoState();
  size_t lookahead_arcs_ = 0;  // Of the look-ahead side's current state.
};

// The whole stack, over the sequencing filter that lets the other side's epsilons go first.
template <bool kFirstLeads>
using LookAheadFilter = PushLabelsComposeFilter<PushWeightsComposeFilter<
    LookAheadComposeFilter<SequencingFilter<LookAheadMatcher, kFirstLeads>>>>;

}  // namespace nlp_fst
