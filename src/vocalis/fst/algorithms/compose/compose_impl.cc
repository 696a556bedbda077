#include "vocalis/fst/algorithms/compose/compose_impl.h"

#include "vocalis/fst/properties/transfer_rules.h"

namespace nlp_fst {
namespace {

// Sortedness is tested only if neither operand is known to have it.
MatchType ChooseMatchType(const Matcher& matcher1, const Matcher& matcher2) {
  if ((matcher1.Flags() & kRequireMatch) && matcher1.Type(true) != kMatchOutput) {
    FST_ERROR() << "ComposeFst: 1st argument cannot perform required matching.";
    return kMatchNone;
  }
  if ((matcher2.Flags() & kRequireMatch) && matcher2.Type(true) != kMatchInput) {
    FST_ERROR() << "ComposeFst: 2nd argument cannot perform required matching.";
    return kMatchNone;
  }
  const bool second_known = matcher2.Type(false) == kMatchInput;
  if (matcher1.Type(false) == kMatchOutput) return second_known ? kMatchBoth : kMatchOutput;
  if (second_known) return kMatchInput;
  if (matcher1.Type(true) == kMatchOutput) return kMatchOutput;
  if (matcher2.Type(true) == kMatchInput) return kMatchInput;
  FST_ERROR() << "ComposeFst: 1st argument cannot match on output labels and 2nd argument cannot "
              << "match on input labels (sort?).";
  return kMatchNone;
}

uint64_t OperandProperties(const Matcher& matcher) {
  return matcher.Properties(matcher.GetFst().Properties(kFstProperties, false));
}

// Finds the arcs of a composition that carry one label by matching in its operands.
class ComposeFstMatcher final : public Matcher {
 public:
  ComposeFstMatcher(const StdFst& fst, ComposeFstImplBase* impl, MatchType side,
                    std::unique_ptr<Matcher> matcher1, std::unique_ptr<Matcher> matcher2)
      : fst_(fst.Copy()),
        impl_(impl),
        side_(side),
        matcher1_(std::move(matcher1)),
        matcher2_(std::move(matcher2)) {}

  // Every copy numbers its states through the one table of the composition.
  std::unique_ptr<Matcher> Copy(bool safe) const override {
    auto copy = std::make_unique<ComposeFstMatcher>(*fst_, impl_, side_, matcher1_->Copy(safe),
                                                    matcher2_->Copy(safe));
    if (safe) FST_ERROR() << "ComposeFstMatcher: Safe copy not supported";
    copy->error_ = error_ || safe;
    return copy;
  }

  MatchType Type(bool test) const override {
    const MatchType type1 = matcher1_->Type(test);
    const MatchType type2 = matcher2_->Type(test);
    const auto may_match = [this](MatchType type) {
      return type == side_ || type == kMatchUnknown;
    };
    if (!may_match(type1) || !may_match(type2)) return kMatchNone;
    return type1 == side_ && type2 == side_ ? side_ : kMatchUnknown;
  }

  const StdFst& GetFst() const override { return *fst_; }
  uint64_t Properties(uint64_t props) const override { return error_ ? props | kError : props; }
  void SetState(StateId s) override { state_ = s; }

  bool Find(Label label) override {
    matches_.clear();
    position_ = 0;
    // As from every matcher, epsilon gives the implicit loop and then the epsilon arcs, here those
    // of the composition; the loop alone would hide the composed arcs that move on epsilons.
    if (label == kEpsilon) matches_.push_back(ImplicitLoop<StdArc>(side_, state_));
    impl_->FindArcs(state_, side_, label == kNoLabel ? kEpsilon : label, *matcher1_, *matcher2_,
                    &matches_);
    return !Done();
  }

  bool Done() const override { return position_ >= matches_.size(); }
  const StdArc& Value() const override { return matches_[position_]; }
  void Next() override { ++position_; }

 private:
  const std::unique_ptr<const StdFst> fst_;  // Keeps `impl_` alive.
  ComposeFstImplBase* const impl_;
  const MatchType side_;
  const std::unique_ptr<Matcher> matcher1_;
  const std::unique_ptr<Matcher> matcher2_;
  bool error_ = false;
  StateId state_ = kNoStateId;
  std::vector<StdArc> matches_;
  size_t position_ = 0;
};

}  // namespace

ComposeFstImplBase::ComposeFstImplBase(const Matcher& matcher1, const Matcher& matcher2,
                                       const CacheOptions& options)
    : DelayedFstImpl("compose", options) {
  const StdFst& fst1 = matcher1.GetFst();
  const StdFst& fst2 = matcher2.GetFst();
  // The tables are checked before the side is chosen, so that when both fail their lines come in
  // that order.
  if (!CompatSymbols(fst2.InputSymbols(), fst1.OutputSymbols())) {
    FST_ERROR() << "ComposeFst: Output symbol table of 1st argument does not match input symbol "
                << "table of 2nd argument";
    SetError();
  }
  match_type_ = ChooseMatchType(matcher1, matcher2);
  if (match_type_ == kMatchNone) SetError();
  SetInputSymbols(fst1.InputSymbols());
  SetOutputSymbols(fst2.OutputSymbols());
  SetProperties(ComposeProperties(OperandProperties(matcher1), OperandProperties(matcher2)));
}

bool ComposeFstImplBase::MatchInput(const Matcher& matcher1, StateId s1, const Matcher& matcher2,
                                    StateId s2) {
  if (match_type_ != kMatchBoth) return match_type_ == kMatchInput;
  const ptrdiff_t priority1 = matcher1.Priority(s1);
  const ptrdiff_t priority2 = matcher2.Priority(s2);
  if (priority1 == kRequirePriority && priority2 == kRequirePriority) {
    FST_ERROR() << "ComposeFst: Both sides can't require match";
    SetError();
  }
  if (priority2 == kRequirePriority) return true;
  return priority1 != kRequirePriority && priority1 <= priority2;
}

std::unique_ptr<Matcher> ComposeFstImplBase::MakeComposeMatcher(const StdFst& fst, MatchType side,
                                                                const Matcher& matcher1,
                                                                const Matcher& matcher2) {
  if (matcher1.Type(false) != side || matcher2.Type(false) != side) return nullptr;
  return std::make_unique<ComposeFstMatcher>(fst, this, side, matcher1.Copy(), matcher2.Copy());
}

}  // namespace nlp_fst
