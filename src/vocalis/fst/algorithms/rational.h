// Concatenation and union, in place. The symbol tables of the operands must agree; if they do not,
// the transducer being changed only gets kError.
#pragma once

#include "vocalis/fst/mutable_fst.h"

namespace nlp_fst {

// Each path of `first` followed by each path of `second`. The result replaces the operand that is
// passed by pointer.
void Concat(StdMutableFst* first, const StdFst& second);
void Concat(const StdFst& first, StdMutableFst* second);

// Adds the paths of `second` to those of `first`.
void Union(StdMutableFst* first, const StdFst& second);

}  // namespace nlp_fst
