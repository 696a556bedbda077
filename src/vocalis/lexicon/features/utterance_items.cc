#include "vocalis/lexicon/features/utterance_items.h"

#include <algorithm>

#include "base/logging.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/lexicon/phonology/lexical_word.h"

namespace speech::tts {
namespace {

// Of a word's syntax, the categories that make a content word.
constexpr const char* kContentCategories[] = {"ADJ", "ADV", "NOUN", "VERB", "X"};

template <typename Item>
int ParentOf(const google::protobuf::RepeatedPtrField<Item>& items, int n) {
  return n >= 0 && n < items.size() ? items.Get(n).links().parent() : -1;
}

template <typename Item>
int FirstChildOf(const google::protobuf::RepeatedPtrField<Item>& items, int n) {
  return n >= 0 && n < items.size() ? items.Get(n).links().first_child() : -1;
}

template <typename Item>
int LastChildOf(const google::protobuf::RepeatedPtrField<Item>& items, int n) {
  return n >= 0 && n < items.size() ? items.Get(n).links().last_child() : -1;
}

}  // namespace

int UtteranceItems::SyllableOfPhoneme(int phoneme) const {
  return ParentOf(structure_.phonemes(), phoneme);
}

int UtteranceItems::WordOfSyllable(int syllable) const {
  return ParentOf(structure_.syllables(), syllable);
}

int UtteranceItems::FirstPhonemeOfSyllable(int syllable) const {
  return FirstChildOf(structure_.syllables(), syllable);
}

int UtteranceItems::LastPhonemeOfSyllable(int syllable) const {
  return LastChildOf(structure_.syllables(), syllable);
}

int UtteranceItems::FirstSyllableOfWord(int word) const {
  return FirstChildOf(structure_.words(), word);
}

int UtteranceItems::LastSyllableOfWord(int word) const {
  return LastChildOf(structure_.words(), word);
}

const PhonemeDefinition* UtteranceItems::DefinitionOf(int phoneme) const {
  return HasPhoneme(phoneme) ? phonology_.GetPhonemeDefinition(structure_.phonemes(phoneme).name())
                             : nullptr;
}

int UtteranceItems::FirstVowelOfSyllable(int syllable) const {
  if (!HasSyllable(syllable)) return -1;
  for (int i = FirstPhonemeOfSyllable(syllable); i <= LastPhonemeOfSyllable(syllable); ++i) {
    const PhonemeDefinition* definition = DefinitionOf(i);
    if (definition != nullptr && definition->vowel()) return i;
  }
  return -1;
}

bool UtteranceItems::IsSilencePhoneme(int phoneme) const {
  return HasPhoneme(phoneme) && structure_.phonemes(phoneme).name() == kSilence;
}

bool UtteranceItems::IsSilenceWord(int word) const {
  return HasWord(word) && structure_.words(word).id() == kSilence;
}

bool UtteranceItems::IsPrimaryStressed(int syllable) const {
  return HasSyllable(syllable) &&
         phonology_.IsPrimaryStress(structure_.syllables(syllable).stress());
}

bool UtteranceItems::IsStressed(int syllable) const {
  return HasSyllable(syllable) && phonology_.IsStressed(structure_.syllables(syllable).stress());
}

bool UtteranceItems::IsAccented(int syllable) const {
  return IsPrimaryStressed(syllable) && IsProminentWord(WordOfSyllable(syllable));
}

bool UtteranceItems::IsProminentWord(int word) const {
  return HasWord(word) && structure_.words(word).has_prominence() &&
         structure_.words(word).prominence().prominence_level() != NONE;
}

bool UtteranceItems::IsContentWord(int word) const {
  return HasWord(word) && LexicalWord::IsContentSyntax(structure_.words(word).lexical_syntax());
}

bool UtteranceItems::IsCategoryContentWord(int word) const {
  if (!HasWord(word) || !structure_.words(word).has_syntax()) return false;
  const std::string& category = structure_.words(word).syntax().category();
  return std::find(std::begin(kContentCategories), std::end(kContentCategories), category) !=
         std::end(kContentCategories);
}

bool UtteranceItems::IsNucleusWord(int word) const {
  return HasWord(word) && structure_.words(word).syntax().contains_nucleus();
}

bool UtteranceItems::PhonePosition(int phoneme, std::string* label) const {
  // Without phonemes there is nothing to clamp the index into, and no label.
  if (num_phonemes() == 0) return false;
  const int i = std::clamp(phoneme, 0, num_phonemes() - 1);
  if (IsSilencePhoneme(i)) {
    *label = kSilence;
    return true;
  }
  const int syllable = SyllableOfPhoneme(i);
  const int first = FirstPhonemeOfSyllable(syllable);
  const int last = LastPhonemeOfSyllable(syllable);
  int nucleus = -1;
  for (int j = first; j <= last; ++j) {
    const PhonemeDefinition* definition = DefinitionOf(j);
    if (definition != nullptr && definition->vowel()) nucleus = j;
  }
  if (nucleus < 0) {
    const int word = WordOfSyllable(syllable);
    LOG(ERROR) << "Couldn't find vowel in phon_pos for word: "
               << (HasWord(word) ? ProtoToTextString(structure_.words(word)) : "") << "\n"
               << "Probable cause is an illegal or corrupt"
               << " pronunciation for this word";
    return false;
  }
  std::string middle;
  if (i < nucleus) {
    middle = "i" + std::to_string(i - first + 1) + std::to_string(nucleus - first);
  } else if (i == nucleus) {
    middle = "v";
  } else {
    middle = "f" + std::to_string(i - nucleus) + std::to_string(last - nucleus);
  }
  const int word = WordOfSyllable(syllable);
  *label = (i == FirstPhonemeOfWord(word) ? "#" : "") + middle +
           (i == LastPhonemeOfWord(word) ? "#" : "");
  return true;
}

}  // namespace speech::tts
