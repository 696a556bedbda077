// Rules stored as label look-ahead transducers. A tokenising rule of such a type is converted once,
// when its step is set up, into a transducer that composes with look-ahead; every input that meets
// it is then renumbered to the rule's label reachability.
#pragma once

#include <memory>

#include "vocalis/fst/fst.h"
#include "vocalis/fst/vector_fst.h"

namespace speech::tts {

// Whether the rule's type is one that is converted at set-up: its name holds "ilabel_lookahead".
bool IsInputLookAheadRule(const nlp_fst::StdFst& rule);

// The rule over a constant transducer that shares its look-ahead data and keeps its type name, or
// null for a rule of no compact look-ahead type.
std::unique_ptr<const nlp_fst::StdFst> ConvertLookAheadRule(const nlp_fst::StdFst& rule);

// Whether the rule is already the result of ConvertLookAheadRule.
bool IsConvertedLookAheadRule(const nlp_fst::StdFst& rule);

// Renumbers the side of the input that meets the rule as the rule's look-ahead data does; false,
// leaving the input alone, for a rule of no compact look-ahead type or without such data.
bool RelabelForLookAhead(const nlp_fst::StdFst& rule, nlp_fst::StdVectorFst* input);

}  // namespace speech::tts
