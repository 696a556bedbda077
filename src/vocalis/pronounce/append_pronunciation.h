// Writing a lexicon pronunciation into an utterance, the step that both pronunciation generations
// end with.
#pragma once

#include "vocalis/lexicon/phonology/lexical_pronunciation.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

// Appends the pronunciation's syllables and phonemes to the utterance's linguistic structure, as
// the children of `word`, which belongs to it. The syllables of the word "sil" get no stress, and
// every nucleus but "sil" is marked as a vowel.
void AppendWordPronunciation(const LexicalPronunciation& pronunciation, Utterance* utterance,
                             Word* word);

}  // namespace speech::tts
