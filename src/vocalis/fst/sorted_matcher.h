// The general matcher. It needs the arcs of each state sorted by the matched label, and does not
// check that they are: Type(true) tells.
#pragma once

#include <memory>
#include <optional>
#include <type_traits>

#include "vocalis/fst/fst.h"

namespace nlp_fst {

// `F` is Fst<Arc>, or a concrete type whose own ArcIterator is then used.
template <class F>
class SortedMatcher final : public MatcherBase<typename F::Arc> {
 public:
  using Arc = typename F::Arc;

  // Labels below `binary_label` are searched from the front, the others by bisection. A
  // `match_type` other than input, output or none is an error, after which nothing matches.
  SortedMatcher(const F& fst, MatchType match_type, Label binary_label = 1)
      : fst_(CopyFst(fst)),
        match_type_(match_type),
        binary_label_(binary_label),
        loop_(ImplicitLoop<Arc>(match_type)) {
    if (match_type != kMatchInput && match_type != kMatchOutput && match_type != kMatchNone) {
      ReportBadMatchType();
    }
  }

  SortedMatcher(const SortedMatcher& other, bool safe = false)
      : fst_(CopyFst(*other.fst_, safe)),
        match_type_(other.match_type_),
        binary_label_(other.binary_label_),
        loop_(other.loop_),
        error_(other.error_) {}

  std::unique_ptr<MatcherBase<Arc>> Copy(bool safe = false) const override {
    return std::make_unique<SortedMatcher>(*this, safe);
  }

  MatchType Type(bool test) const override {
    if (match_type_ == kMatchNone) return kMatchNone;
    const uint64_t sorted = match_type_ == kMatchInput ? kILabelSorted : kOLabelSorted;
    const uint64_t props = fst_->Properties(PropertyPairs(sorted), test);
    if (props & sorted) return match_type_;
    return props ? kMatchNone : kMatchUnknown;
  }

  const F& GetFst() const override { return *fst_; }
  uint64_t Properties(uint64_t props) const override { return error_ ? props | kError : props; }

  void SetState(StateId s) override {
    if (s == state_) return;
    state_ = s;
    if (match_type_ == kMatchNone) ReportBadMatchType();
    arcs_.emplace(*fst_, s);
    arcs_->SetFlags(kArcNoCache, kArcNoCache);
    arc_array_ = ArcArrayOf(*arcs_);
    narcs_ = fst_->NumArcs(s);
    loop_.nextstate = s;
  }

  bool Find(Label label) override {
    exact_match_ = true;
    if (error_) return Fail();
    current_loop_ = label == kEpsilon;
    match_label_ = label == kNoLabel ? kEpsilon : label;
    return Search() || current_loop_;
  }

  // Moves to the first arc whose label is at least `label`, and tells whether it is that label.
  // Done() then holds only at the end of the state's arcs.
  bool LowerBound(Label label) {
    exact_match_ = false;
    if (error_) return Fail();
    current_loop_ = false;
    match_label_ = label;
    return Search();
  }

  // A matcher in error offers no arc, not even before its first Find, when the exact-match test
  // alone would let it offer the state's arcs.
  bool Done() const override {
    if (current_loop_) return false;
    if (error_ || arcs_->Done()) return true;
    if (!exact_match_) return false;
    AskForLabelOnly();
    return CurrentLabel() != match_label_;
  }

  const Arc& Value() const override {
    if (current_loop_) return loop_;
    arcs_->SetFlags(kArcValueFlags, kArcValueFlags);
    return arcs_->Value();
  }

  void Next() override {
    if (current_loop_) {
      current_loop_ = false;
    } else {
      arcs_->Next();
    }
  }

 private:
  bool Fail() {
    current_loop_ = false;
    match_label_ = kNoLabel;
    return false;
  }

  void ReportBadMatchType() {
    FST_ERROR() << "SortedMatcher: Bad match type";
    match_type_ = kMatchNone;
    error_ = true;
  }

  void AskForLabelOnly() const {
    arcs_->SetFlags(match_type_ == kMatchInput ? kArcILabelValue : kArcOLabelValue, kArcValueFlags);
  }

  Label CurrentLabel() const {
    const Arc& arc = arcs_->Value();
    return match_type_ == kMatchInput ? arc.ilabel : arc.olabel;
  }

  // Leaves the iterator on the first arc whose label is at least match_label_, and tells whether
  // it is that label.
  bool Search() {
    if (error_) return false;
    AskForLabelOnly();
    if (match_label_ < binary_label_) {
      arcs_->Reset();
      while (!arcs_->Done() && CurrentLabel() < match_label_) arcs_->Next();
    } else {
      arcs_->Seek(match_type_ == kMatchInput ? Bisect<&Arc::ilabel>() : Bisect<&Arc::olabel>());
    }
    return !arcs_->Done() && CurrentLabel() == match_label_;
  }

  // The position of the first arc whose label is at least match_label_.
  template <auto kSide>
  size_t Bisect() {
    const Label label = match_label_;
    if (const Arc* arcs = arc_array_) {
      // The answer lies in [base, base + size]; the choice of half compiles to a conditional move,
      // so that no branch depends on the labels.
      if (narcs_ == 0) return 0;
      const Arc* base = arcs;
      for (size_t size = narcs_; size > 1; size -= size / 2) {
        if (base[size / 2].*kSide < label) base += size / 2;
      }
      return static_cast<size_t>(base - arcs) + (base->*kSide < label);
    }
    ArcIterator<F>& arcs = *arcs_;
    size_t low = 0;
    size_t high = narcs_;
    while (low < high) {
      const size_t middle = (low + high) / 2;
      arcs.Seek(middle);
      if (arcs.Value().*kSide < label) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  }

  template <class Iterator, class = void>
  struct HasArcArray : std::false_type {};
  template <class Iterator>
  struct HasArcArray<Iterator, std::void_t<decltype(std::declval<Iterator>().ArcArray())>>
      : std::true_type {};

  static const Arc* ArcArrayOf(const ArcIterator<F>& arcs) {
    if constexpr (HasArcArray<ArcIterator<F>>::value) {
      return arcs.ArcArray();
    } else {
      return nullptr;
    }
  }

  std::unique_ptr<const F> fst_;
  MatchType match_type_;
  Label binary_label_;
  Arc loop_;
  bool error_ = false;

  StateId state_ = kNoStateId;
  // One iterator, made again in place for each state: like a pool of one, it allocates nothing
  // after the first state.
  mutable std::optional<ArcIterator<F>> arcs_;
  const Arc* arc_array_ = nullptr;  // The arcs of the state, if they lie in one array.
  size_t narcs_ = 0;
  Label match_label_ = kNoLabel;
  bool current_loop_ = false;
  bool exact_match_ = true;
};

// The transducer's own matcher if it has one, or else a SortedMatcher.
template <class A>
std::unique_ptr<MatcherBase<A>> MakeMatcher(const Fst<A>& fst, MatchType match_type) {
  if (auto own = fst.InitMatcher(match_type)) return own;
  return std::make_unique<SortedMatcher<Fst<A>>>(fst, match_type);
}

}  // namespace nlp_fst
