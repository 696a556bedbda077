#include "vocalis/lexicon/stress/spelling_stress.h"

#include <algorithm>

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/lexicon/unicode/characters.h"

namespace speech::tts {

bool FindStressMarks(const PhonologyDefinitions& definitions, const std::string& spelling,
                     const std::string& mark, std::vector<std::string>* letters,
                     std::vector<int>* syllables) {
  letters->clear();
  syllables->clear();
  if (spelling.empty() || mark.empty() || spelling.find(mark) == std::string::npos ||
      definitions.vowel_letters().empty()) {
    return false;
  }
  const Phonemes vowel_letters = SplitAtSpaces(definitions.vowel_letters());
  int syllable = -1;
  std::string last_vowel_letter;
  for (const std::string& character : Utf8ToCharacters(spelling)) {
    if (character == mark) {
      if (syllable < 0) return false;
      letters->push_back(last_vowel_letter);
      syllables->push_back(syllable);
    }
    if (std::find(vowel_letters.begin(), vowel_letters.end(), character) != vowel_letters.end()) {
      ++syllable;
      last_vowel_letter = character;
    }
  }
  return !letters->empty();
}

bool GetStressedVowel(const PhonologyDefinitions& definitions, const std::string& spelling,
                      std::string* letter, int* syllable) {
  std::vector<std::string> letters;
  std::vector<int> syllables;
  if (!FindStressMarks(definitions, spelling, definitions.spelling_stress_mark(), &letters,
                       &syllables)) {
    return false;
  }
  *letter = letters.front();
  *syllable = syllables.front();
  return true;
}

bool ApplyVowelReduction(const PhonologyDefinitions& definitions, const std::string& letter,
                         int syllable, LexicalPronunciation* pronunciation) {
  const auto& reductions = definitions.vowel_phoneme_reduction();
  // The last entry for a letter is the one that counts.
  const auto reduction =
      std::find_if(reductions.rbegin(), reductions.rend(),
                   [&](const auto& entry) { return entry.vowel_letter() == letter; });
  // A syllable that the pronunciation lacks is refused rather than read past its end.
  if (reduction == reductions.rend() || syllable < 0 || syllable >= pronunciation->NumSyllables()) {
    return false;
  }
  LexicalSyllable& stressed = pronunciation->GetSyllable(syllable);
  if (stressed.GetNucleus().empty() || stressed.GetNucleus() != reduction->unstressed_phoneme()) {
    return false;
  }
  stressed.SetNucleus(reduction->stressed_phoneme());
  return true;
}

bool ApplyStressMarks(const PhonologyDefinitions& definitions,
                      const std::vector<std::string>& letters, const std::vector<int>& syllables,
                      int stress, LexicalPronunciation* pronunciation) {
  // The marks found come in pairs of a letter and a syllable index counted from 0; a caller's lists
  // of other lengths or a negative index must not read or write outside them.
  for (size_t i = 0; i < letters.size() && i < syllables.size(); ++i) {
    if (syllables[i] < 0 || syllables[i] >= pronunciation->NumSyllables()) return false;
    ApplyVowelReduction(definitions, letters[i], syllables[i], pronunciation);
    pronunciation->GetSyllable(syllables[i]).SetStress(stress);
  }
  return true;
}

bool ApplySpellingStress(const PhonologyDefinitions& definitions, const std::string& spelling,
                         LexicalPronunciation* pronunciation) {
  std::vector<std::string> primary_letters;
  std::vector<int> primary_syllables;
  if (!FindStressMarks(definitions, spelling, definitions.spelling_stress_mark(), &primary_letters,
                       &primary_syllables)) {
    return false;
  }
  if (primary_letters.size() > 1) {
    LOG(ERROR) << "Only one primary stress is allowed while spelling " << spelling
               << " contains two.";
    return false;
  }
  std::vector<std::string> secondary_letters;
  std::vector<int> secondary_syllables;
  FindStressMarks(definitions, spelling, definitions.spelling_secondary_stress_mark(),
                  &secondary_letters, &secondary_syllables);

  for (int i = 0; i < pronunciation->NumSyllables(); ++i) {
    pronunciation->GetSyllable(i).SetStress(kUnstressed);
  }
  if (!ApplyStressMarks(definitions, primary_letters, primary_syllables, kPrimaryStress,
                        pronunciation)) {
    return false;
  }
  ApplyStressMarks(definitions, secondary_letters, secondary_syllables, kSecondaryStress,
                   pronunciation);
  return true;
}

std::string RemoveSpellingStressMarks(const std::string& spelling, const std::string& primary,
                                      const std::string& secondary) {
  std::string text = spelling;
  if (!primary.empty()) {
    const size_t at = text.find(primary);
    if (at != std::string::npos) text.erase(at, primary.size());
  }
  if (!secondary.empty()) text = base::ReplaceSubstrings(text, secondary, "", true);
  return text;
}

}  // namespace speech::tts
