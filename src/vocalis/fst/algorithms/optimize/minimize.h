// Minimisation rewrites a deterministic transducer into an equivalent one with the fewest states.
#pragma once

#include "vocalis/fst/mutable_fst.h"

namespace nlp_fst {

// Input that is not deterministic only gets kError. Weights are pushed towards the start and
// rounded to multiples of `delta`.
//
// The outputs of a transducer are pushed as well, so an arc may come to emit several labels. They
// are spread over further states, unless `sfst` is given: then each such string becomes one new
// label, and `sfst` the transducer from the new labels to their strings.
void Minimize(StdMutableFst* fst, StdMutableFst* sfst = nullptr, float delta = kDelta);

// For a deterministic unweighted acceptor. Anything weighted or no acceptor only gets kError.
void MinimizeAcceptor(StdMutableFst* fst);

}  // namespace nlp_fst
