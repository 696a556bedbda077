// The items of an utterance's linguistic structure as the linguistic features see them: phonemes
// under syllables under words under tokens, the phrases between silence words, and the properties
// that the phonology gives them.
//
// Every index may lie outside its list; a query about an item that is not there answers as about
// nothing (false, 0, the empty text).
#pragma once

#include <string>

#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/schemas/linguistic/linguistic_structure.pb.h"

namespace speech::tts {

class UtteranceItems {
 public:
  // Both must outlive the view.
  UtteranceItems(const LinguisticStructure& structure, const Phonology& phonology)
      : structure_(structure), phonology_(phonology) {}

  const LinguisticStructure& structure() const { return structure_; }
  const Phonology& phonology() const { return phonology_; }

  int num_phonemes() const { return structure_.phonemes_size(); }
  int num_syllables() const { return structure_.syllables_size(); }
  int num_words() const { return structure_.words_size(); }

  bool HasPhoneme(int n) const { return n >= 0 && n < num_phonemes(); }
  bool HasSyllable(int n) const { return n >= 0 && n < num_syllables(); }
  bool HasWord(int n) const { return n >= 0 && n < num_words(); }

  // Going up; -1 for no item.
  int SyllableOfPhoneme(int phoneme) const;
  int WordOfSyllable(int syllable) const;
  int WordOfPhoneme(int phoneme) const { return WordOfSyllable(SyllableOfPhoneme(phoneme)); }

  // The children of an item, from first to last; -1 for no item.
  int FirstPhonemeOfSyllable(int syllable) const;
  int LastPhonemeOfSyllable(int syllable) const;
  int FirstSyllableOfWord(int word) const;
  int LastSyllableOfWord(int word) const;
  int FirstPhonemeOfWord(int word) const {
    return FirstPhonemeOfSyllable(FirstSyllableOfWord(word));
  }
  int LastPhonemeOfWord(int word) const { return LastPhonemeOfSyllable(LastSyllableOfWord(word)); }

  // The first phoneme of the syllable that the phonology calls a vowel, or -1.
  int FirstVowelOfSyllable(int syllable) const;

  bool IsSilencePhoneme(int phoneme) const;
  bool IsSilenceWord(int word) const;
  bool IsSilenceSyllable(int syllable) const { return IsSilenceWord(WordOfSyllable(syllable)); }

  // Stress values as the phonology's definitions list them.
  bool IsPrimaryStressed(int syllable) const;
  bool IsStressed(int syllable) const;
  // Primary-stressed in a prominent word.
  bool IsAccented(int syllable) const;
  bool IsProminentWord(int word) const;
  bool IsContentWord(int word) const;
  bool IsCategoryContentWord(int word) const;
  bool IsNucleusWord(int word) const;

  // Within the phrase of item `n`, from the item next to it in the direction `step` (1 or -1):
  // the distance to the first item that `wanted` accepts, or 0 when none does, and how many do.
  // A scan stops before the first item of a silence word and never reaches the first or the last
  // item of the utterance.
  template <typename Silence, typename Wanted>
  static int DistanceInPhrase(int n, int step, int size, Silence is_silence, Wanted wanted) {
    for (int i = n + step; step < 0 ? i >= 1 : i < size - 1; i += step) {
      if (is_silence(i)) return 0;
      if (wanted(i)) return step < 0 ? n - i : i - n;
    }
    return 0;
  }
  template <typename Silence, typename Wanted>
  static int CountInPhrase(int n, int step, int size, Silence is_silence, Wanted wanted) {
    int count = 0;
    for (int i = n + step; step < 0 ? i >= 1 : i < size - 1; i += step) {
      if (is_silence(i)) break;
      count += wanted(i);
    }
    return count;
  }

  // The label of a phoneme's place in its syllable and word, such as "#i13" or "v" or "f22#", or
  // "sil". Logs and returns false when its syllable has no vowel.
  bool PhonePosition(int phoneme, std::string* label) const;

 private:
  const PhonemeDefinition* DefinitionOf(int phoneme) const;

  const LinguisticStructure& structure_;
  const Phonology& phonology_;
};

}  // namespace speech::tts
