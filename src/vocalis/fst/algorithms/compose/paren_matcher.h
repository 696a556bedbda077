// A sorted matcher that treats parentheses as epsilons, so that they need no partner on the other
// side of a composition.
#pragma once

#include <memory>

#include "vocalis/fst/algorithms/compose/label_set.h"
#include "vocalis/fst/algorithms/compose/sequence_filter.h"
#include "vocalis/fst/sorted_matcher.h"

namespace nlp_fst {

// Bits of the flags.
inline constexpr uint32_t kParenList = 1;  // kNoLabel finds the open, the close, then the epsilons.
inline constexpr uint32_t kParenLoop = 2;  // A parenthesis finds the implicit loop.

class ParenMatcher final : public Matcher {
 public:
  ParenMatcher(const StdFst& fst, MatchType side, uint32_t flags);
  ParenMatcher(const ParenMatcher& other, bool safe);

  // kEpsilon is reported and ignored.
  void AddOpenParen(Label label);
  void AddCloseParen(Label label);
  void RemoveCloseParen(Label label);

  std::unique_ptr<Matcher> Copy(bool safe = false) const override {
    return std::make_unique<ParenMatcher>(*this, safe);
  }
  MatchType Type(bool test) const override { return matcher_.Type(test); }
  const StdFst& GetFst() const override { return matcher_.GetFst(); }
  uint64_t Properties(uint64_t props) const override { return matcher_.Properties(props); }

  void SetState(StateId s) override;
  bool Find(Label label) override;
  bool Done() const override { return phase_ == Phase::kDone; }
  const StdArc& Value() const override { return phase_ == Phase::kLoop ? loop_ : matcher_.Value(); }
  void Next() override;

 private:
  enum class Phase { kOpenParens, kCloseParens, kPlain, kLoop, kDone };

  // Each begins its phase, or the first later one that has an arc.
  void ListOpenParens();
  void ListCloseParens();
  void FindPlain(Label label) { phase_ = matcher_.Find(label) ? Phase::kPlain : Phase::kDone; }

  bool FirstParen(const CompactLabelSet& parens);
  // Stay on the current arc if it has one of `parens`, or else move on to the next that does.
  bool NextOpenParen() { return SkipToParen(open_parens_); }
  bool NextCloseParen() { return SkipToParen(close_parens_); }
  bool SkipToParen(const CompactLabelSet& parens);

  SortedMatcher<StdFst> matcher_;
  MatchType side_;
  uint32_t flags_;
  CompactLabelSet open_parens_;
  CompactLabelSet close_parens_;
  StdArc loop_;
  Phase phase_ = Phase::kDone;
};

}  // namespace nlp_fst
