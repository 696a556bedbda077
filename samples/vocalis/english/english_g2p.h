// The letter-to-sound model of the sample English front end, for words that its lexicon lacks: a
// weighted transducer from letters to phonemes with both symbol tables, read by the
// "PronunciationGenerator" resource. It reads common spellings of English (digraphs such as "th"
// and "ee", a silent final "e" that lengthens the vowel before it, "tion") and, at a higher cost,
// lets each consonant be followed by the vowel "ah", so that every spelling has a reading that the
// phonology's syllables allow.
#pragma once

#include <string>

namespace samples {

// The bytes of the model file.
std::string EnglishG2pModel();

}  // namespace samples
