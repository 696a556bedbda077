// The place of each mora of a Japanese utterance in its pitch-accent phrase and relative to the
// phrase's accent nucleus, and its pitch, high (1) or low (0), in the syllable's `stress`. A
// syllable is one mora; a phrase begins at a silence or at a word marked as starting one.
#pragma once

#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

// Does nothing for a phonology of another language than "ja"; one without a language counts as
// Japanese. Syllables of silences get no stress.
void SetJapaneseSyllableFeatures(const Phonology& phonology, Utterance* utterance);

}  // namespace speech::tts
