// A grammar describes the parentheses of a pushdown rule in rules of their own, whose arcs are mere
// lists of pairs. An arc with one epsilon is skipped with a warning, and one with two silently.
#pragma once

#include <vector>

#include "vocalis/fst/algorithms/compose/paren_stack.h"
#include "vocalis/fst/fst.h"

namespace speech::tts {

// Appends a pair for each arc: its input label opens and its output label closes. Logs and returns
// false if the two are equal.
bool MakeParensPairVector(const nlp_fst::StdFst& parens_rule, nlp_fst::ParenPairs* parens);

// Appends the stack of each pair. Each arc gives an open label and its stack; the last one for a
// label holds. Logs and returns false if a pair has none.
bool MakeAssignmentsVector(const nlp_fst::StdFst& assignments_rule,
                           const nlp_fst::ParenPairs& parens, std::vector<int>* assignments);

}  // namespace speech::tts
