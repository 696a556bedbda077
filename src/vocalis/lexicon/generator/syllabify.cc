#include "vocalis/lexicon/generator/syllabify.h"

#include <algorithm>

namespace speech::tts {

// The scan runs backwards: a coda is gathered up to its vowel, then the onset before the vowel is
// made as long as the language allows, and what comes before it belongs to the syllable before.
bool Syllabify::SyllabifyPhonemes(const Phonemes& phonemes, bool allow_foreign,
                                  LexicalPronunciation* pronunciation) const {
  bool complete = true;
  LexicalSyllable* syllable = &pronunciation->AddSyllable();
  Phonemes coda;
  int i = static_cast<int>(phonemes.size()) - 1;
  while (i >= 0) {
    std::string vowel = phonemes[i];
    int stress;
    SplitStress(&vowel, &stress);
    if (!IsVowel(vowel)) {
      coda.insert(coda.begin(), phonemes[i--]);
      continue;
    }
    syllable->SetNucleus(vowel);
    syllable->SetStress(stress);
    syllable->SetCoda(std::exchange(coda, {}));
    if (--i < 0) break;

    // The longest legal onset that ends at i.
    Phonemes candidate;
    int onset_start = -1;
    int j = i;
    for (; j >= 0 && !IsVowelToken(phonemes[j]); --j) {
      candidate.insert(candidate.begin(), RemoveDigits(phonemes[j]));
      if (IsLegalOnset(candidate, allow_foreign)) onset_start = j;
    }
    const bool reached_vowel = j >= 0;
    if (onset_start >= 0) {
      syllable->SetOnset({phonemes.begin() + onset_start, phonemes.begin() + i + 1});
      if (onset_start == 0) break;
      i = onset_start - 1;
    } else if (!reached_vowel) {
      // Nothing before the first vowel can begin it: the consonants there are lost.
      break;
    }
    // With no legal onset, the consonant at i closes the syllable before.
    complete &= !syllable->GetNucleus().empty();
    syllable = &pronunciation->PrependSyllable();
  }
  return complete && !pronunciation->GetSyllable(0).GetNucleus().empty();
}

Phonemes Syllabify::LegalizePhonemes(const Phonemes& phonemes, bool allow_foreign) const {
  const std::string& vowel = GetLegalizingVowel();
  const PhonologyDefinitions& definitions = GetDefinitions();
  // A negative order admits no cluster, as 0 does, since no cluster is empty when it is measured;
  // the clamp only keeps the comparison in unsigned sizes right.
  const size_t max_onset = std::max(definitions.max_onset_order(), 0);
  const size_t max_coda = std::max(definitions.max_coda_order(), 0);

  // Built backwards, as the scan goes.
  Phonemes reversed;
  Phonemes onset;
  Phonemes coda;
  bool in_coda = true;
  for (auto element = phonemes.rbegin(); element != phonemes.rend(); ++element) {
    if (IsVowelToken(*element)) {
      onset.clear();
      coda.clear();
      in_coda = false;
      reversed.push_back(*element);
      continue;
    }
    if (!in_coda) {
      onset.insert(onset.begin(), *element);
      if (onset.size() > max_onset || !IsLegalOnset(onset, allow_foreign)) {
        // The consonant closes the syllable before instead. It is not tested as a coda here: a
        // consonant the language allows in neither place is left to the caller's check.
        onset.clear();
        coda = {*element};
        in_coda = true;
      }
    } else {
      coda.insert(coda.begin(), *element);
      if (coda.size() > max_coda || !IsLegalCoda(coda, allow_foreign)) {
        // The consonant begins a syllable of its own, on the inserted vowel.
        reversed.push_back(vowel);
        onset = {*element};
        coda.clear();
        in_coda = false;
      }
    }
    reversed.push_back(*element);
  }
  if (in_coda) reversed.push_back(vowel);
  return {reversed.rbegin(), reversed.rend()};
}

}  // namespace speech::tts
