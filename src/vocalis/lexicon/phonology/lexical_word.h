// One entry of a lexicon: a word id with its spellings, its pronunciations and its class.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vocalis/lexicon/phonology/lexical_pronunciation.h"
#include "vocalis/schemas/phonology/lexicon.pb.h"

namespace speech::tts {

// The variant id that stands for a word's first pronunciation.
inline constexpr char kDefaultVariant[] = "default";

class LexicalWord {
 public:
  using Syntax = LexiconProto::Entry::Syntax;

  // Only FromProto needs the vowels.
  LexicalWord() = default;
  explicit LexicalWord(const LegalVowels* legal_vowels)
      : empty_pronunciation_(legal_vowels), legal_vowels_(legal_vowels) {}

  // Drops the id, the spellings and the pronunciations, and keeps the rest.
  void Clear();

  const std::string& GetId() const { return id_; }
  void SetId(std::string id) { id_ = std::move(id); }

  // The entry's comment.
  const std::string& GetC() const { return c_; }
  void SetC(std::string c) { c_ = std::move(c); }

  Syntax GetSyntax() const { return syntax_; }
  void SetSyntax(Syntax syntax) { syntax_ = syntax; }
  const LexiconProto::Morphology& GetMorphology() const { return morphology_; }

  // By variant id and by spelling id.
  const std::map<std::string, LexicalPronunciation>& pronunciations() const {
    return pronunciations_;
  }
  const std::map<std::string, std::string>& spellings() const { return spellings_; }

  // Each replaces what the id had.
  void AddPronunciation(const std::string& variant, LexicalPronunciation pronunciation);
  void AddSpelling(const std::string& spelling_id, std::string text);

  bool HasPronunciation(const std::string& variant) const {
    return pronunciations_.count(variant) > 0;
  }

  // Both understand kDefaultVariant. For an absent variant the first gives null, and the second a
  // pronunciation that is no part of the word.
  const LexicalPronunciation* GetPronunciation(const std::string& variant) const;
  LexicalPronunciation* GetMutablePronunciation(const std::string& variant);

  std::vector<std::string> GetPronunciationIds() const;
  std::vector<std::string> GetSpellingIds() const;

  // The spelling with the smallest id, or the empty text.
  const std::string& GetSpelling() const;

  // Erases each pronunciation whose variant id contains the text.
  void RemovePronunciationsContaining(std::string_view text);

  bool IsFunctionWord() const;
  bool IsForeign() const;
  bool IsLetter() const;

  // Whether the class is none of those of function words, letters and silence.
  static bool IsContentSyntax(int syntax);

  // The name of the enum value, or the empty text.
  static const std::string& SyntaxName(int syntax);

  // Takes the entry's pronunciations and spellings whose ids start with the prefixes. Logs and
  // fails when one does not parse or none is taken; only "sil" may lack a spelling.
  bool FromProto(const LexiconProto::Entry& entry, std::string_view pronunciation_prefix = "",
                 std::string_view spelling_prefix = "");

  // For reports and log lines: nothing reads it back.
  std::string ToString() const;

 private:
  bool TakeSpellings(const LexiconProto::Entry& entry, std::string_view prefix);
  bool TakePronunciations(const LexiconProto::Entry& entry, std::string_view prefix);

  std::map<std::string, LexicalPronunciation> pronunciations_;
  std::map<std::string, std::string> spellings_;
  std::string id_;
  std::string c_;
  Syntax syntax_ = LexiconProto::Entry::UNSPECIFIED;
  LexicalPronunciation empty_pronunciation_;
  LexiconProto::Morphology morphology_;
  const LegalVowels* legal_vowels_ = nullptr;
};

}  // namespace speech::tts
