#include "vocalis/fst/algorithms/compose/paren_matcher.h"

namespace nlp_fst {
namespace {

bool IsValidParen(Label label, const char* kind) {
  if (label == kEpsilon) FST_ERROR() << "ParenMatcher: Bad " << kind << " paren label: 0";
  return label != kEpsilon;
}

}  // namespace

ParenMatcher::ParenMatcher(const StdFst& fst, MatchType side, uint32_t flags)
    : matcher_(fst, side), side_(side), flags_(flags), loop_(ImplicitLoop<StdArc>(side)) {}

ParenMatcher::ParenMatcher(const ParenMatcher& other, bool safe)
    : matcher_(other.matcher_, safe),
      side_(other.side_),
      flags_(other.flags_),
      open_parens_(other.open_parens_),
      close_parens_(other.close_parens_),
      loop_(other.loop_) {}

void ParenMatcher::AddOpenParen(Label label) {
  if (IsValidParen(label, "open")) open_parens_.Insert(label);
}

void ParenMatcher::AddCloseParen(Label label) {
  if (IsValidParen(label, "close")) close_parens_.Insert(label);
}

void ParenMatcher::RemoveCloseParen(Label label) {
  if (IsValidParen(label, "close")) close_parens_.Erase(label);
}

void ParenMatcher::SetState(StateId s) {
  matcher_.SetState(s);
  loop_.nextstate = s;
}

bool ParenMatcher::Find(Label label) {
  if (label == kNoLabel && (flags_ & kParenList)) {
    ListOpenParens();
  } else if (label > kEpsilon && (flags_ & kParenLoop) &&
             (open_parens_.Member(label) || close_parens_.Member(label))) {
    phase_ = Phase::kLoop;
  } else {
    FindPlain(label);
  }
  return !Done();
}

void ParenMatcher::Next() {
  if (phase_ != Phase::kLoop) matcher_.Next();
  if (phase_ == Phase::kOpenParens) {
    if (!NextOpenParen()) ListCloseParens();
  } else if (phase_ == Phase::kCloseParens) {
    if (!NextCloseParen()) FindPlain(kNoLabel);
  } else if (phase_ == Phase::kLoop || matcher_.Done()) {
    phase_ = Phase::kDone;
  }
}

void ParenMatcher::ListOpenParens() {
  phase_ = Phase::kOpenParens;
  if (!FirstParen(open_parens_)) ListCloseParens();
}

void ParenMatcher::ListCloseParens() {
  phase_ = Phase::kCloseParens;
  if (!FirstParen(close_parens_)) FindPlain(kNoLabel);
}

bool ParenMatcher::FirstParen(const CompactLabelSet& parens) {
  if (parens.empty()) return false;
  matcher_.LowerBound(parens.lowest());
  return SkipToParen(parens);
}

bool ParenMatcher::SkipToParen(const CompactLabelSet& parens) {
  for (; !matcher_.Done(); matcher_.Next()) {
    const StdArc& arc = matcher_.Value();
    const Label label = side_ == kMatchInput ? arc.ilabel : arc.olabel;
    if (label > parens.highest()) break;
    if (parens.Member(label)) return true;
  }
  return false;
}

}  // namespace nlp_fst
