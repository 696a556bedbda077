#include "vocalis/fst/algorithms/compose/pdt_compose.h"

#include "vocalis/fst/algorithms/compose/compose_impl.h"
#include "vocalis/fst/algorithms/compose/paren_matcher.h"
#include "vocalis/fst/algorithms/connect.h"

namespace nlp_fst {
namespace {

// The sequence filter with a stack of open parentheses, which belong to the second operand.
template <class Stack>
class ParenFilter {
  using Inner = SequenceComposeFilter<ParenMatcher>;

 public:
  using FilterState = PairFilterState<Inner::FilterState, IntegerFilterState<StackId>>;

  ParenFilter(const StdFst& fst, const StdFst& pdt, const ParenPairs& parens, Stack stack,
              PdtComposeFilter type)
      : inner_(std::make_unique<ParenMatcher>(fst, kMatchOutput, kParenLoop),
               std::make_unique<ParenMatcher>(pdt, kMatchInput, kParenList)),
        stack_(std::move(stack)),
        expand_(type != kParenFilter),
        keep_parens_(type != kExpandFilter) {
    for (const auto& [open, close] : parens) {
      for (ParenMatcher* matcher : matchers()) {
        matcher->AddOpenParen(open);
        if (!expand_) matcher->AddCloseParen(close);
      }
    }
  }

  ParenFilter(const ParenFilter& other, bool safe)
      : inner_(other.inner_, safe),
        stack_(other.stack_),
        expand_(other.expand_),
        keep_parens_(other.keep_parens_),
        offered_close_(other.offered_close_) {}

  ParenMatcher& matcher1() const { return inner_.matcher1(); }
  ParenMatcher& matcher2() const { return inner_.matcher2(); }

  FilterState Start() const { return {inner_.Start(), {kEmptyStack}}; }

  void SetState(StateId s1, StateId s2, const FilterState& state) {
    inner_.SetState(s1, s2, state.first);
    stack_id_ = state.second.value;
    if (expand_) OfferOnly(stack_.ExpectedClose(stack_id_));
  }

  FilterState FilterArc(StdArc* arc1, StdArc* arc2) {
    const Inner::FilterState sequence = inner_.FilterArc(arc1, arc2);
    if (sequence == Inner::FilterState::NoState()) return FilterState::NoState();
    // Only on a parenthesis does the second operand read a label while the first stays. The
    // mirror case, the first operand reading a parenthesis while the second stays, cannot come
    // up: the first operand's matcher loops on parentheses rather than listing them, so it never
    // offers one of its own against the second operand's implicit loop.
    const Label paren = arc2->ilabel;
    if (arc1->olabel != kNoLabel || paren == kEpsilon) return {sequence, {stack_id_}};
    if (keep_parens_) {
      arc1->ilabel = paren;
    } else {
      arc2->olabel = kEpsilon;
    }
    const StackId next = expand_ ? stack_.Find(stack_id_, paren) : stack_id_;
    return next == kNoStack ? FilterState::NoState() : FilterState{sequence, {next}};
  }

  void FilterFinal(TropicalWeight* final1, TropicalWeight* /*final2*/) const {
    if (stack_id_ != kEmptyStack) *final1 = TropicalWeight::Zero();
  }

  // The composition's claims on labels do not survive the parentheses: only the error bit and
  // the weight and path bits pass on. A delayed composition has no expanded or mutable bit to keep.
  uint64_t Properties(uint64_t props) const {
    return (props & ~kLabelProperties) | (stack_.Error() ? kError : 0);
  }

 private:
  std::array<ParenMatcher*, 2> matchers() const { return {&matcher1(), &matcher2()}; }

  // The matchers know of no close parenthesis but the one that can come next.
  void OfferOnly(Label close) {
    if (close == offered_close_) return;
    for (ParenMatcher* matcher : matchers()) {
      if (offered_close_ != kNoLabel) matcher->RemoveCloseParen(offered_close_);
      if (close != kNoLabel) matcher->AddCloseParen(close);
    }
    offered_close_ = close;
  }

  Inner inner_;
  Stack stack_;
  const bool expand_;
  const bool keep_parens_;
  StackId stack_id_ = kNoStack;
  Label offered_close_ = kNoLabel;
};

template <class Stack>
void ComposeWithStack(const StdFst& fst, const StdFst& pdt, const ParenPairs& parens, Stack stack,
                      StdMutableFst* ofst, const PdtComposeOptions& options) {
  const CacheOptions cache(Settings().fst_default_cache_gc, 0);
  *ofst = DelayedFst<StdArc>(MakeComposeImpl<ParenFilter<Stack>>(
      cache, fst, pdt, parens, std::move(stack), options.filter_type));
  if (options.connect) Connect(ofst);
}

}  // namespace

void PdtCompose(const StdFst& fst, const StdFst& pdt, const ParenPairs& parens, StdMutableFst* ofst,
                const PdtComposeOptions& options) {
  ComposeWithStack(fst, pdt, parens, PdtStack(parens), ofst, options);
}

void MPdtCompose(const StdFst& fst, const StdFst& mpdt, const ParenPairs& parens,
                 const std::vector<int>& assignments, StdMutableFst* ofst,
                 const PdtComposeOptions& options) {
  ComposeWithStack(fst, mpdt, parens, MPdtStack(parens, assignments), ofst, options);
}

}  // namespace nlp_fst
