// The synthesis engine's lexicon interface: pronunciations and spellings of words, addressed by
// word id. A pronunciation is a text of blank-separated phones, addressed by its position (its
// variant number) or by its own id. Failed look-ups give empty results.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/schemas/phonology/lexicon.pb.h"

namespace speech::fenra {

// No operation of the engine reads a lexicon's own lists of numbers or texts, or asks it a
// further text or list query, so the interface has none.
class Lexicon {
 public:
  // The type code of the lexicons that the engine itself reads and writes.
  static constexpr int kCombined = 0;
  // The type code of the base, and of lexicons whose spellings cannot be compared.
  static constexpr int kUntyped = 5;

  virtual ~Lexicon() = default;

  int type() const { return type_; }

  // Forgets every entry.
  virtual void Clear() = 0;

  virtual bool Contains(const std::string& word_id) const = 0;

  // Whether `text` occurs inside the id of one of the word's pronunciations.
  virtual bool ContainsPron(const std::string& word_id, const std::string& text) const;

  virtual std::vector<std::string> GetPronunciations(const std::string& word_id) const = 0;
  // Pronunciation id -> pronunciation.
  virtual std::map<std::string, std::string> GetPronunciationMap(const std::string& word_id) const;
  virtual int NumPronunciations(const std::string& word_id) const = 0;
  // The n-th pronunciation; for n beyond the last, an error line and an empty text.
  virtual std::string GetPronunciation(const std::string& word_id, int n) const = 0;
  virtual std::string GetPronunciationById(const std::string& word_id,
                                           const std::string& pronunciation_id) const;
  // The n-th pronunciation's phones.
  virtual std::vector<std::string> GetPronunciationPhones(const std::string& word_id,
                                                          int n) const = 0;

  virtual std::vector<std::string> GetSpellings(const std::string& word_id) const = 0;
  // Spelling id -> spelling.
  virtual std::map<std::string, std::string> GetSpellingMap(const std::string& word_id) const;
  virtual int GetSyntax(const std::string& word_id) const;
  virtual std::string GetComment(const std::string& word_id) const;

  // The words that have the spelling, sorted and without repeats.
  virtual std::vector<std::string> GetWordIds(const std::string& spelling) const = 0;
  // Every word id, in entry order.
  virtual std::vector<std::string> GetAllWordIds() const = 0;
  // Every spelling of every word, sorted and without repeats.
  virtual std::vector<std::string> GetAllSpellings() const = 0;
  virtual bool ContainsSpelling(const std::string& spelling) const;
  // Spelling -> word ids, for every spelling that more than one word has.
  virtual std::map<std::string, std::vector<std::string>> FindHomographs() const;
  virtual int NumEntries() const = 0;

  virtual bool Load(tts::FileResource& file) = 0;
  virtual bool Save(tts::FileResource& file) const = 0;

  // The word's entry as one line of text; empty when it is absent.
  virtual std::string EntryToString(const std::string& word_id) const = 0;
  virtual bool GetMorphology(const std::string& word_id,
                             tts::LexiconProto::Morphology* morphology) const = 0;

  // Whether both lexicons hold the same words with the same first pronunciations and, when both
  // can say, the same spellings. Logs the first difference.
  virtual bool Compare(const Lexicon& other) const;

 protected:
  explicit Lexicon(int type = kUntyped) : type_(type) {}

 private:
  int type_;
};

}  // namespace speech::fenra
