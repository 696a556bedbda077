// What the two binary lexicon formats share. Each is a header such as
// "QUINTELO_VESK lexicon Format 06\n" and then blocks of src/vocalis/storage, end to end.
//
// The entries that are spelled S lie under the keys S, S1, S2 and so on, up to the first that is
// missing. No spelling is stored with an entry, so a word that is looked up has its id as spelling.
#pragma once

#include <cstdint>
#include <string>

#include "vocalis/lexicon/lexicon.h"
#include "vocalis/lexicon/pronunciation_coder.h"

namespace speech::tts {

class CodedLexicon : public Lexicon {
 public:
  // Called once. Logs a failure. A memory-backed file must outlive the lexicon.
  virtual bool Load(FileResource* fr) = 0;

  // Clears the word first. "sil" is always a word.
  bool GetWord(const std::string& id, LexicalWord* word) const final;

  int LongestSpellingLength() const final { return longest_spelling_len_; }

 protected:
  // The phonology must outlive the lexicon and the words that it gives.
  explicit CodedLexicon(const Phonology* phonology) : phonology_(phonology) {}

  // The key of the entry at `index` among those of a spelling.
  static std::string SpellingKey(const std::string& spelling, int index);
  static void LogBrokenSpelling(const std::string& spelling);

  // GetWord for an id that is neither empty nor "sil", into a cleared word.
  virtual bool GetStoredWord(const std::string& id, LexicalWord* word) const = 0;

  bool ReadHeader(FileResource* fr, Type own_type);

  // Fills a cleared word from its code number.
  bool DecodeWord(const std::string& id, uint32_t code, LexicalWord* word) const;

  MarisaPronunciationCoder pron_coder_;
  int32_t longest_spelling_len_ = 0;

 private:
  const Phonology* const phonology_;
};

}  // namespace speech::tts
