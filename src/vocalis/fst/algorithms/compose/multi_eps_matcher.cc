#include "vocalis/fst/algorithms/compose/multi_eps_matcher.h"

#include "vocalis/fst/sorted_matcher.h"

namespace nlp_fst {

MultiEpsMatcher::MultiEpsMatcher(Matcher* matcher, MatchType side, uint32_t flags)
    : matcher_(matcher), side_(side), flags_(flags), loop_(ImplicitLoop<StdArc>(side)) {}

MultiEpsMatcher::MultiEpsMatcher(std::unique_ptr<Matcher> matcher, MatchType side, uint32_t flags)
    : MultiEpsMatcher(matcher.get(), side, flags) {
  owned_matcher_ = std::move(matcher);
}

MultiEpsMatcher::MultiEpsMatcher(const StdFst& fst, MatchType side, uint32_t flags)
    : MultiEpsMatcher(MakeMatcher(fst, side), side, flags) {}

void MultiEpsMatcher::AddMultiEpsLabel(Label label) {
  if (label == kEpsilon) {
    FST_ERROR() << "MultiEpsMatcher: Bad multi-eps label: 0";
    return;
  }
  labels_.Insert(label);
}

std::unique_ptr<Matcher> MultiEpsMatcher::Copy(bool safe) const {
  auto copy = std::make_unique<MultiEpsMatcher>(matcher_->Copy(safe), side_, flags_);
  copy->labels_ = labels_;
  return copy;
}

void MultiEpsMatcher::SetState(StateId s) {
  matcher_->SetState(s);
  loop_.nextstate = s;
}

bool MultiEpsMatcher::Find(Label label) {
  if (label == kNoLabel && (flags_ & kMultiEpsList)) {
    ListFrom(0);
  } else if (label != kNoLabel && (flags_ & kMultiEpsLoop) && labels_.Member(label)) {
    phase_ = Phase::kLoop;
  } else {
    FindPlain(label);
  }
  return !Done();
}

void MultiEpsMatcher::Next() {
  if (phase_ != Phase::kLoop) {
    matcher_->Next();
    if (!matcher_->Done()) return;
  }
  if (phase_ == Phase::kListing) {
    ListFrom(listed_ + 1);
  } else {
    phase_ = Phase::kDone;
  }
}

// Moves to the next label of the set that has arcs, and after the last to the true epsilons.
void MultiEpsMatcher::ListFrom(size_t index) {
  phase_ = Phase::kListing;
  for (listed_ = index; listed_ < labels_.size(); ++listed_) {
    if (matcher_->Find(labels_[listed_])) return;
  }
  FindPlain(kNoLabel);
}

}  // namespace nlp_fst
