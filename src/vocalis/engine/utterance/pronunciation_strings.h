// Pronunciations as text, such as "k a1 . t o0": a vowel is followed by its syllable's stress.
// LinguisticStructureHelper::SetWordPronunciation() reads this form. A range that is empty or
// leaves its list gives the empty text.
#pragma once

#include <string>

namespace speech::tts {

class Syllable;
class Utterance;
class Word;

std::string SyllablePronunciationString(const Utterance& utterance, const Syllable& syllable);

// Both ends are included.
std::string SyllableRangePronunciationString(const Utterance& utterance, int first, int last);

std::string WordPronunciationString(const Utterance& utterance, const Word& word);

}  // namespace speech::tts
