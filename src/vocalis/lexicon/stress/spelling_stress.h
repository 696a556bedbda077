// Stress that a spelling marks: a language's primary and secondary stress marks, each written
// directly after the vowel letter that it stresses, as in "ca'fe". Syllables are counted as vowel
// letters, from 0.
#pragma once

#include <string>
#include <vector>

#include "vocalis/lexicon/phonology/lexical_pronunciation.h"
#include "vocalis/schemas/phonology/phonology_defs.pb.h"

namespace speech::tts {

// The vowel letter before each occurrence of `mark`, and its syllable. False when there is none,
// when the language names no vowel letters, or when a mark comes before every vowel letter.
bool FindStressMarks(const PhonologyDefinitions& definitions, const std::string& spelling,
                     const std::string& mark, std::vector<std::string>* letters,
                     std::vector<int>* syllables);

// The letter and syllable of the first primary mark. False when the spelling has none.
bool GetStressedVowel(const PhonologyDefinitions& definitions, const std::string& spelling,
                      std::string* letter, int* syllable);

// Where the language reduces the letter's vowel when it is unstressed, gives the syllable back its
// stressed vowel. False when nothing was replaced.
bool ApplyVowelReduction(const PhonologyDefinitions& definitions, const std::string& letter,
                         int syllable, LexicalPronunciation* pronunciation);

// Gives each syllable named by `syllables` the stress, undoing the reduction of its vowel. False at
// a syllable that the pronunciation lacks; those before it keep their new stress.
bool ApplyStressMarks(const PhonologyDefinitions& definitions,
                      const std::vector<std::string>& letters, const std::vector<int>& syllables,
                      int stress, LexicalPronunciation* pronunciation);

// Makes the marked syllables primary and secondary and every other one unstressed. False, with the
// pronunciation untouched, when the spelling marks no primary stress or marks two; false also when
// a mark lies beyond the pronunciation's syllables, which are then left partly changed.
bool ApplySpellingStress(const PhonologyDefinitions& definitions, const std::string& spelling,
                         LexicalPronunciation* pronunciation);

// The spelling without the first occurrence of `primary` and without any of `secondary`; an empty
// mark removes nothing.
std::string RemoveSpellingStressMarks(const std::string& spelling, const std::string& primary,
                                      const std::string& secondary);

}  // namespace speech::tts
