#include "vocalis/fst/algorithms/compose/compose.h"

#include "vocalis/fst/algorithms/compose/compose_impl.h"
#include "vocalis/fst/algorithms/compose/lookahead_filter.h"
#include "vocalis/fst/algorithms/compose/sequence_filter.h"
#include "vocalis/fst/algorithms/connect.h"
#include "vocalis/fst/sorted_matcher.h"

namespace nlp_fst {
namespace {

std::shared_ptr<DelayedFstImpl<StdArc>> MakeImpl(const StdFst& fst1, const StdFst& fst2,
                                                 const ComposeOptions& options) {
  std::unique_ptr<Matcher> matcher1 = MakeMatcher(fst1, kMatchOutput);
  std::unique_ptr<Matcher> matcher2 = MakeMatcher(fst2, kMatchInput);
  if (options.filter == ComposeFilterType::kAutomatic) {
    // Look ahead on the side that can, letting the other side's epsilons go first.
    switch (LookAheadMatchType(*matcher1, *matcher2)) {
      case kMatchOutput:
        return MakeComposeImpl<LookAheadFilter<false>>(options, fst1, fst2);
      case kMatchInput:
        return MakeComposeImpl<LookAheadFilter<true>>(options, fst1, fst2);
      default:
        break;
    }
  }
  if (options.filter == ComposeFilterType::kAltSequence) {
    return MakeComposeImpl<AltSequenceComposeFilter<>>(options, std::move(matcher1),
                                                       std::move(matcher2));
  }
  return MakeComposeImpl<SequenceComposeFilter<>>(options, std::move(matcher1),
                                                  std::move(matcher2));
}

}  // namespace

ComposeFst::ComposeFst(const StdFst& fst1, const StdFst& fst2, const ComposeOptions& options)
    : DelayedFst(MakeImpl(fst1, fst2, options)) {}

void Compose(const StdFst& fst1, const StdFst& fst2, StdMutableFst* ofst,
             ComposeFilterType filter) {
  // A state dropped from the cache expands again to the same arcs, so a cache that keeps one state
  // at a time gives the same copy as the default cache while holding far less.
  *ofst = ComposeFst(fst1, fst2, {CacheOptions::Minimal(), filter});
  Connect(ofst);
}

}  // namespace nlp_fst
