// Composition: where the first transducer maps x to y and the second y to z, the result maps x to
// z, with the product of the weights.
//
// The first must be sorted by output label or the second by input label, and the output symbols of
// the first must agree with the input symbols of the second; otherwise the result has kError and no
// states. It is not trimmed.
#pragma once

#include "vocalis/fst/cache/delayed_fst.h"

namespace nlp_fst {

// When both sides can move alone on epsilons, every order of those moves would give the same path
// again. A filter lets one order through.
enum class ComposeFilterType {
  kAutomatic,    // Look-ahead if an operand's matcher can, else kSequence.
  kSequence,     // First the epsilons of the first operand, then those of the second.
  kAltSequence,  // The other way round.
};

struct ComposeOptions : CacheOptions {
  ComposeFilterType filter = ComposeFilterType::kAutomatic;
};

// The delayed composition. It keeps copies of its operands. For filters and matchers of one's own,
// see compose_impl.h.
class ComposeFst : public DelayedFst<StdArc> {
 public:
  ComposeFst(const StdFst& fst1, const StdFst& fst2, const ComposeOptions& options = {});
};

// Replaces `ofst` by the whole composition, trimmed.
void Compose(const StdFst& fst1, const StdFst& fst2, StdMutableFst* ofst,
             ComposeFilterType filter = ComposeFilterType::kAutomatic);

}  // namespace nlp_fst
