// A lexicon in memory that can be edited. It takes no lock: an edit must not overlap a look-up.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vocalis/lexicon/lexicon.h"

namespace speech::tts {

class FlexibleLexicon : public Lexicon {
 public:
  using CrossLingualInfo = LexiconProto::CrossLingualInfo;

  FlexibleLexicon() : Lexicon(kCombined) {}

  // Adds the entries whose ids are new. The message needs `legal_vowels` unless an earlier one had
  // them. At an entry that does not parse it logs and fails; those before it are then found by id,
  // but not by spelling.
  bool LoadFromProto(const LexiconProto& proto);

  // Drops the entries and the legal vowels.
  void Clear();

  // Leaves the word alone for an unknown id.
  bool GetWord(const std::string& id, LexicalWord* word) const override;

  // In the order of their ids, and then those added since the last load in order of addition.
  bool GetWordsFromSpelling(const std::string& spelling,
                            std::vector<LexicalWord>* words) const override;
  bool HasWord(const std::string& id) const override { return FindWord(id) != nullptr; }
  bool HasSpelling(const std::string& spelling) const override {
    return FindSpelling(spelling) != nullptr;
  }
  int NumWords() const override { return words_.size(); }

  // At least 1.
  int LongestSpellingLength() const override;

  // The look-ups without a copy. Null when there is no entry.
  const LexicalWord* FindWord(const std::string& id) const;
  const std::vector<const LexicalWord*>* FindSpelling(const std::string& spelling) const;

  void AddOrReplaceWord(const LexicalWord& word);

  // Removes the pronunciations whose variant ids contain the filter, and the entry if none is left.
  void RemoveWord(const std::string& id, const std::string& pronunciation_filter = "");

  // The spellings of more than one entry, in order.
  std::vector<std::string> GetHomographSpellings() const;

  // The entries by id. They are held by value: a map never moves its elements, so the spelling
  // index can point at them, and no caller has to own or free one. There is no further query
  // that would always answer false: nothing would call it.
  const std::map<std::string, LexicalWord>& GetWords() const { return words_; }

  // The lexicon's language and region, or null.
  const CrossLingualInfo* GetCrossLingualInfo() const { return cross_lingual_.get(); }
  void SetCrossLingualInfo(std::unique_ptr<CrossLingualInfo> info) {
    cross_lingual_ = std::move(info);
  }

 private:
  void AddToIndex(const LexicalWord& word);
  void RemoveFromIndex(const LexicalWord& word);

  std::map<std::string, LexicalWord> words_;
  std::map<std::string, std::vector<const LexicalWord*>> spelling_index_;  // Points into `words_`.
  LegalVowels legal_vowels_;
  std::unique_ptr<CrossLingualInfo> cross_lingual_;
};

}  // namespace speech::tts
