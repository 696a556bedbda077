// A matcher that treats a set of labels as further epsilons.
#pragma once

#include <memory>

#include "vocalis/fst/algorithms/compose/label_set.h"
#include "vocalis/fst/algorithms/compose/sequence_filter.h"

namespace nlp_fst {

// Bits of the flags.
inline constexpr uint32_t kMultiEpsList = 1;  // kNoLabel also finds the arcs with those labels.
inline constexpr uint32_t kMultiEpsLoop = 2;  // One of those labels finds the implicit loop.

class MultiEpsMatcher final : public Matcher {
 public:
  // Over the matcher that MakeMatcher gives.
  MultiEpsMatcher(const StdFst& fst, MatchType side, uint32_t flags);
  // Over `matcher`, which matches on `side`, and must outlive this one unless it is handed over.
  MultiEpsMatcher(Matcher* matcher, MatchType side, uint32_t flags);
  MultiEpsMatcher(std::unique_ptr<Matcher> matcher, MatchType side, uint32_t flags);

  // kEpsilon itself is reported and left out.
  void AddMultiEpsLabel(Label label);
  void ClearMultiEpsLabels() { labels_.Clear(); }

  // The copy owns a copy of the wrapped matcher.
  std::unique_ptr<Matcher> Copy(bool safe = false) const override;
  MatchType Type(bool test) const override { return matcher_->Type(test); }
  const StdFst& GetFst() const override { return matcher_->GetFst(); }
  uint64_t Properties(uint64_t props) const override { return matcher_->Properties(props); }
  uint32_t Flags() const override { return matcher_->Flags(); }
  TropicalWeight Final(StateId s) const override { return matcher_->Final(s); }
  ptrdiff_t Priority(StateId s) const override { return matcher_->Priority(s); }

  void SetState(StateId s) override;
  bool Find(Label label) override;
  bool Done() const override { return phase_ == Phase::kDone; }
  const StdArc& Value() const override {
    return phase_ == Phase::kLoop ? loop_ : matcher_->Value();
  }
  void Next() override;

 private:
  enum class Phase { kListing, kPlain, kLoop, kDone };

  void FindPlain(Label label) { phase_ = matcher_->Find(label) ? Phase::kPlain : Phase::kDone; }
  void ListFrom(size_t index);

  std::unique_ptr<Matcher> owned_matcher_;
  Matcher* matcher_;
  MatchType side_;
  uint32_t flags_;
  CompactLabelSet labels_;
  StdArc loop_;
  Phase phase_ = Phase::kDone;
  size_t listed_ = 0;  // The index in labels_ of the label being listed.
};

}  // namespace nlp_fst
