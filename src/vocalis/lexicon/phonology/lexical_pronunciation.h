// A pronunciation as syllables, and its text form: phonemes between single spaces, a stress digit
// after each vowel and a full stop between syllables, as in "k a1 . t e0 n".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace speech::tts {

// The phoneme, the syllable and the word id of a pause.
inline constexpr char kSilence[] = "sil";
inline constexpr char kSyllableBoundary[] = ".";

inline constexpr int kNoStress = -1;
inline constexpr int kUnstressed = 0;
inline constexpr int kPrimaryStress = 1;
inline constexpr int kSecondaryStress = 2;

using Phonemes = std::vector<std::string>;

// The vowels with their stress digits ("a1"), by which a parser knows a nucleus. The list must
// outlive every syllable, pronunciation and word that points to it.
using LegalVowels = std::vector<std::string>;

// The pieces of a text between its spaces, and the way back.
Phonemes SplitAtSpaces(std::string_view text);
std::string JoinPhonemes(const Phonemes& phonemes, std::string_view separator = " ");

class LexicalSyllable {
 public:
  explicit LexicalSyllable(const LegalVowels* legal_vowels = nullptr)
      : legal_vowels_(legal_vowels) {}

  const Phonemes& GetOnset() const { return onset_; }
  const std::string& GetNucleus() const { return nucleus_; }  // Without its stress digit.
  const Phonemes& GetCoda() const { return coda_; }
  int GetStress() const { return stress_; }

  void SetOnset(Phonemes onset) { onset_ = std::move(onset); }
  void SetNucleus(std::string nucleus) { nucleus_ = std::move(nucleus); }
  void SetCoda(Phonemes coda) { coda_ = std::move(coda); }
  void SetStress(int stress) { stress_ = stress; }
  void Clear() { *this = LexicalSyllable(legal_vowels_); }

  // Onset, nucleus and coda.
  Phonemes AllPhonemes() const;

  std::string ToString(bool with_stress) const;

  // The text holds exactly one legal vowel, or is "sil". Any other clears the syllable.
  bool FromString(std::string_view text, std::string* error);

  bool operator==(const LexicalSyllable& other) const;
  bool operator!=(const LexicalSyllable& other) const { return !(*this == other); }

 private:
  void SetNucleusAndStress(const std::string& legal_vowel);

  Phonemes onset_;
  std::string nucleus_;
  Phonemes coda_;
  int stress_ = kNoStress;
  const LegalVowels* legal_vowels_;
};

class LexicalPronunciation {
 public:
  explicit LexicalPronunciation(const LegalVowels* legal_vowels = nullptr)
      : legal_vowels_(legal_vowels) {}

  const std::vector<LexicalSyllable>& syllables() const { return syllables_; }
  int NumSyllables() const { return syllables_.size(); }
  const LexicalSyllable& GetSyllable(int i) const { return syllables_[i]; }
  LexicalSyllable& GetSyllable(int i) { return syllables_[i]; }

  // Each returns the new, empty syllable, which stays in place until the next one is added.
  LexicalSyllable& AddSyllable() { return syllables_.emplace_back(legal_vowels_); }
  LexicalSyllable& PrependSyllable() {
    return *syllables_.emplace(syllables_.begin(), legal_vowels_);
  }
  void Clear() { syllables_.clear(); }

  int GetSyllableStress(int i) const { return syllables_[i].GetStress(); }
  std::vector<int> GetSyllableStresses() const;

  // With stress, each nucleus is followed by its stress value, even when that is -1.
  Phonemes GetPhonemes(bool with_stress = false) const;

  std::string ToString() const;

  // A failure keeps the syllables before the bad one. Parse logs the error.
  bool FromString(std::string_view text, std::string* error);
  bool Parse(std::string_view text);

  bool operator==(const LexicalPronunciation& other) const {
    return syllables_ == other.syllables_;
  }
  bool operator!=(const LexicalPronunciation& other) const { return !(*this == other); }

 private:
  std::vector<LexicalSyllable> syllables_;
  const LegalVowels* legal_vowels_;
};

}  // namespace speech::tts
