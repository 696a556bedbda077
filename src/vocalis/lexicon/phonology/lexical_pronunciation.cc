#include "vocalis/lexicon/phonology/lexical_pronunciation.h"

#include <algorithm>
#include <tuple>

#include "base/logging.h"
#include "base/split.h"
#include "base/strings.h"

namespace speech::tts {
namespace {

bool CanParseWith(const LegalVowels* legal_vowels, std::string* error) {
  if (legal_vowels != nullptr && !legal_vowels->empty()) return true;
  *error = "Cannot call FromString() unless legal_vowels are defined";
  return false;
}

std::string_view Trimmed(std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
  return text.substr(0, text.find_last_not_of(" \t\r\n") + 1);
}

}  // namespace

Phonemes SplitAtSpaces(std::string_view text) {
  return base::Split(text, base::ByChar{' '}, base::kSkipEmpty);
}

std::string JoinPhonemes(const Phonemes& phonemes, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < phonemes.size(); ++i) {
    if (i > 0) text += separator;
    text += phonemes[i];
  }
  return text;
}

Phonemes LexicalSyllable::AllPhonemes() const {
  Phonemes phonemes = onset_;
  phonemes.push_back(nucleus_);
  phonemes.insert(phonemes.end(), coda_.begin(), coda_.end());
  return phonemes;
}

std::string LexicalSyllable::ToString(bool with_stress) const {
  std::string text = JoinPhonemes(onset_);
  if (!text.empty()) text += ' ';
  text += nucleus_;
  if (with_stress && nucleus_ != kSilence && stress_ != kNoStress) text += std::to_string(stress_);
  if (!coda_.empty()) base::StrAppend(&text, " ", JoinPhonemes(coda_));
  return text;
}

bool LexicalSyllable::FromString(std::string_view untrimmed, std::string* error) {
  if (!CanParseWith(legal_vowels_, error)) return false;
  const std::string text(Trimmed(untrimmed));
  Clear();
  if (text == kSilence) {
    nucleus_ = kSilence;
    return true;
  }

  const auto fail = [&](std::string reason) {
    *error = std::move(reason);
    Clear();
    return false;
  };
  bool has_vowel = false;
  for (std::string& token : SplitAtSpaces(text)) {
    if (token == kSyllableBoundary) {
      return fail("Extra syllable boundary marker '.' found in syllable");
    }
    if (std::find(legal_vowels_->begin(), legal_vowels_->end(), token) == legal_vowels_->end()) {
      (has_vowel ? coda_ : onset_).push_back(std::move(token));
      continue;
    }
    if (has_vowel) return fail("Second vowel found in syllable: " + text);
    SetNucleusAndStress(token);
    has_vowel = true;
  }
  return has_vowel || fail("Syllable is missing a vowel: " + text);
}

void LexicalSyllable::SetNucleusAndStress(const std::string& legal_vowel) {
  // No language has a stress of 9, which leaves that digit free for the names of vowels.
  for (char digit = '0'; digit <= '8'; ++digit) {
    if (const size_t position = legal_vowel.find(digit); position != std::string::npos) {
      nucleus_ = legal_vowel.substr(0, position);
      stress_ = digit - '0';
      return;
    }
  }
  nucleus_ = legal_vowel;
}

bool LexicalSyllable::operator==(const LexicalSyllable& other) const {
  return std::tie(onset_, nucleus_, coda_, stress_) ==
         std::tie(other.onset_, other.nucleus_, other.coda_, other.stress_);
}

std::vector<int> LexicalPronunciation::GetSyllableStresses() const {
  std::vector<int> stresses;
  for (const LexicalSyllable& syllable : syllables_) stresses.push_back(syllable.GetStress());
  return stresses;
}

Phonemes LexicalPronunciation::GetPhonemes(bool with_stress) const {
  Phonemes phonemes;
  for (const LexicalSyllable& syllable : syllables_) {
    Phonemes own = syllable.AllPhonemes();
    if (with_stress) own[syllable.GetOnset().size()] += std::to_string(syllable.GetStress());
    phonemes.insert(phonemes.end(), own.begin(), own.end());
  }
  return phonemes;
}

std::string LexicalPronunciation::ToString() const {
  std::vector<std::string> texts;
  for (const LexicalSyllable& syllable : syllables_) texts.push_back(syllable.ToString(true));
  return JoinPhonemes(texts, " . ");
}

bool LexicalPronunciation::FromString(std::string_view text, std::string* error) {
  if (!CanParseWith(legal_vowels_, error)) return false;
  std::vector<std::string> tokens = base::Split(text, base::ByChar{' '});
  tokens.push_back(kSyllableBoundary);
  Clear();
  std::string syllable_text;
  for (const std::string& token : tokens) {
    if (token != kSyllableBoundary) {
      base::StrAppend(&syllable_text, token, " ");
      continue;
    }
    if (syllable_text.empty()) {
      *error = base::StrCat("Trailing syllable marker: ", text);
      return false;
    }
    if (!AddSyllable().FromString(syllable_text, error)) return false;
    syllable_text.clear();
  }
  return true;
}

bool LexicalPronunciation::Parse(std::string_view text) {
  std::string error;
  if (FromString(text, &error)) return true;
  LOG(ERROR) << error;
  return false;
}

}  // namespace speech::tts
