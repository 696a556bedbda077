// Several flexible lexicons from one text file, each for a language and region.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vocalis/lexicon/flexible_lexicon.h"

namespace speech::tts {

class MultiLexicon : public Lexicon {
 public:
  MultiLexicon() : Lexicon(kMulti) {}

  // Reads a MultiLexiconProto in text form, and logs when it cannot. A lexicon with a bad entry is
  // logged but kept, as far as it was read.
  bool Load(FileResource* fr);

  // What the lexicons of a locale such as "en-GB" have, in file order; when they have nothing, what
  // those of its language have. The empty locale asks them all.
  std::vector<LexicalWord> GetWord(const std::string& id, const std::string& locale) const;
  std::vector<LexicalWord> GetWordsFromSpelling(const std::string& spelling,
                                                const std::string& locale) const;

  // These ask all the lexicons. GetWord takes the first that has the id.
  bool GetWord(const std::string& id, LexicalWord* word) const override;
  bool GetWordsFromSpelling(const std::string& spelling,
                            std::vector<LexicalWord>* words) const override;
  bool HasWord(const std::string& id) const override;
  bool HasSpelling(const std::string& spelling) const override;
  int NumWords() const override;
  int LongestSpellingLength() const override { return longest_spelling_length_; }

 private:
  void Add(std::unique_ptr<FlexibleLexicon> lexicon);

  // Calls collect(lexicon, &words) for each lexicon that the locale selects.
  template <typename Collector>
  std::vector<LexicalWord> Collect(const std::string& locale, Collector collect) const;

  std::vector<std::unique_ptr<FlexibleLexicon>> lexicons_;  // Each has its CrossLingualInfo.
  int longest_spelling_length_ = 0;
};

}  // namespace speech::tts
