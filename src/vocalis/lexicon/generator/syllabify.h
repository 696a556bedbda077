// A phonology that also groups phonemes into syllables, and repairs the runs of consonants that no
// syllable boundary can split.
#pragma once

#include "vocalis/lexicon/phonology/phonology.h"

namespace speech::tts {

class Syllabify : public Phonology {
 public:
  bool InitFromDefinitions(const PhonologyDefinitions& definitions) { return Init(definitions); }

  // Appends the syllables of the phonemes to `pronunciation`, giving each vowel the longest onset
  // that the language allows; a vowel's stress digit becomes its syllable's stress. A consonant
  // that can begin no syllable before the first vowel is dropped. False when a syllable is left
  // without a vowel, which leaves the syllables as far as they got.
  bool SyllabifyPhonemes(const Phonemes& phonemes, bool allow_foreign,
                         LexicalPronunciation* pronunciation) const;

  // The phonemes with the legalizing vowel inserted wherever a run of consonants cannot be split
  // into a legal coda and a legal onset, and before consonants that no vowel precedes. Seen from
  // the end of the word, the first consonant that cannot extend an onset closes the syllable
  // before as it is; only the consonants before it are tested as a coda with it.
  Phonemes LegalizePhonemes(const Phonemes& phonemes, bool allow_foreign) const;

 private:
  bool IsVowelToken(const std::string& token) const { return IsVowel(RemoveDigits(token)); }
};

}  // namespace speech::tts
