#include "vocalis/fst/algorithms/compose/compose.h"

#include "vocalis/fst/algorithms/compose/compose_impl.h"
#include "vocalis/fst/algorithms/compose/lookahead_filter.h"
#include "vocalis/fst/algorithms/compose/sequence_filter.h"
#include "vocalis/fst/algorithms/connect.h"
#include "vocalis/fst/sorted_matcher.h"

namespace nlp_fst {
namespace {

// Looks ahead on the side that can, letting the other side's epsilons go first.
std::shared_ptr<DelayedFstImpl<StdArc>> MakeAutomaticImpl(const StdFst& fst1, const StdFst& fst2,
                                                          const CacheOptions& options) {
  const std::unique_ptr<Matcher> matcher1 = MakeMatcher(fst1, kMatchOutput);
  const std::unique_ptr<Matcher> matcher2 = MakeMatcher(fst2, kMatchInput);
  switch (LookAheadMatchType(*matcher1, *matcher2)) {
    case kMatchOutput:
      return MakeComposeImpl<LookAheadFilter<false>>(options, fst1, fst2);
    case kMatchInput:
      return MakeComposeImpl<LookAheadFilter<true>>(options, fst1, fst2);
    default:
      return MakeComposeImpl(fst1, fst2, ComposeOptions<>(options));
  }
}

}  // namespace

ComposeFst::ComposeFst(const StdFst& fst1, const StdFst& fst2, const CacheOptions& options)
    : DelayedFst(MakeAutomaticImpl(fst1, fst2, options)) {}

template <class Filter>
ComposeFst::ComposeFst(const StdFst& fst1, const StdFst& fst2, ComposeOptions<Filter> options)
    : DelayedFst(MakeComposeImpl(fst1, fst2, std::move(options))) {}

template ComposeFst::ComposeFst(const StdFst&, const StdFst&,
                                ComposeOptions<SequenceComposeFilter<>>);
template ComposeFst::ComposeFst(const StdFst&, const StdFst&,
                                ComposeOptions<AltSequenceComposeFilter<>>);

void Compose(const StdFst& fst1, const StdFst& fst2, StdMutableFst* ofst,
             ComposeFilterType filter) {
  // A state dropped from the cache expands again to the same arcs, so a cache that keeps one state
  // at a time gives the same copy as the default cache while holding far less.
  switch (filter) {
    case ComposeFilterType::kAutomatic:
      *ofst = ComposeFst(fst1, fst2, CacheOptions::Minimal());
      break;
    case ComposeFilterType::kSequence:
      *ofst = ComposeFst(fst1, fst2, ComposeOptions<>(CacheOptions::Minimal()));
      break;
    case ComposeFilterType::kAltSequence:
      *ofst = ComposeFst(fst1, fst2,
                         ComposeOptions<AltSequenceComposeFilter<>>(CacheOptions::Minimal()));
      break;
  }
  Connect(ofst);
}

}  // namespace nlp_fst
