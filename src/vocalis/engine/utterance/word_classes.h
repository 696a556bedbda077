// Questions about single words, and the search for a word's neighbour.
#pragma once

#include "vocalis/schemas/linguistic/linguistic_structure.pb.h"

namespace speech::tts {

class HomographDefinition;

// The id of a silence word, and the name of its syllable and its phoneme.
inline constexpr char kSilenceId[] = "sil";

inline bool IsSilenceWord(const Word& word) { return word.id() == kSilenceId; }

inline bool IsProminentWord(const Word& word) { return word.prominence().prominence_level() != 0; }

// An adjective, adverb, noun or verb, or a word of the category "X".
bool IsContentWord(const Word& word);

// The nearest word before (step -1) or after (step +1) the given one that has a spelling which is
// none of the rule's stop words. Null when there is none.
const Word* NearestWordNotIn(const LinguisticStructure& structure, int word_index, int step,
                             const HomographDefinition& rule);

}  // namespace speech::tts
