// Composition with a pushdown transducer: one in which certain pairs of input labels are
// parentheses, and only the paths on which they balance count.
#pragma once

#include <vector>

#include "vocalis/fst/algorithms/compose/paren_stack.h"
#include "vocalis/fst/mutable_fst.h"

namespace nlp_fst {

enum PdtComposeFilter {
  kParenFilter = 0,        // The result is again a pushdown transducer, balanced or not.
  kExpandFilter = 1,       // Only balanced paths, with epsilons for the parentheses.
  kExpandParenFilter = 2,  // Only balanced paths, with the parentheses still on them.
};

struct PdtComposeOptions {
  bool connect = true;
  PdtComposeFilter filter_type = kExpandFilter;
};

// Replaces `ofst` by the composition of `fst` with `pdt`. Expanding ends only if `fst` bounds the
// depth of the stack, as a text does for a rule that reads input at every level of nesting.
void PdtCompose(const StdFst& fst, const StdFst& pdt, const ParenPairs& parens, StdMutableFst* ofst,
                const PdtComposeOptions& options = {});

// The same with two stacks; see MPdtStack. With bad assignments the result is empty and has kError.
void MPdtCompose(const StdFst& fst, const StdFst& mpdt, const ParenPairs& parens,
                 const std::vector<int>& assignments, StdMutableFst* ofst,
                 const PdtComposeOptions& options = {});

}  // namespace nlp_fst
