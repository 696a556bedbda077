#include "vocalis/fst/algorithms/compose/lookahead_filter.h"

namespace nlp_fst {

MatchType LookAheadMatchType(const Matcher& matcher1, const Matcher& matcher2) {
  const bool first_looks = matcher1.Flags() & kLookAheadOutputMatcher;
  const bool second_looks = matcher2.Flags() & kLookAheadInputMatcher;
  if (first_looks && matcher1.Type(false) == kMatchOutput) return kMatchOutput;
  if (second_looks && matcher2.Type(false) == kMatchInput) return kMatchInput;
  if (first_looks && matcher1.Type(true) == kMatchOutput) return kMatchOutput;
  if (second_looks && matcher2.Type(true) == kMatchInput) return kMatchInput;
  return kMatchNone;
}

}  // namespace nlp_fst
