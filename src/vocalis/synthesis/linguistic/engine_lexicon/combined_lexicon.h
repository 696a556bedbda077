// The engine's own lexicon: a LexiconProto with an index from word id to entry and one from
// spelling to word ids. Its file is the message's text form, one entry to a line, after the line
// header: "CombinedLexicon".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vocalis/synthesis/linguistic/engine_lexicon/lexicon.h"

namespace speech::fenra {

class CombinedLexicon : public Lexicon {
 public:
  using Entry = tts::LexiconProto::Entry;

  CombinedLexicon() : Lexicon(kCombined) {}

  // The id index must be rebuilt with MakeWordIdIndex before the next look-up by word id.
  void Clear() override;

  bool Contains(const std::string& word_id) const override;
  bool ContainsPron(const std::string& word_id, const std::string& text) const override;
  std::vector<std::string> GetPronunciations(const std::string& word_id) const override;
  std::map<std::string, std::string> GetPronunciationMap(const std::string& word_id) const override;
  int NumPronunciations(const std::string& word_id) const override;
  std::string GetPronunciation(const std::string& word_id, int n) const override;
  std::string GetPronunciationById(const std::string& word_id,
                                   const std::string& pronunciation_id) const override;
  std::vector<std::string> GetPronunciationPhones(const std::string& word_id, int n) const override;
  std::vector<std::string> GetSpellings(const std::string& word_id) const override;
  std::map<std::string, std::string> GetSpellingMap(const std::string& word_id) const override;
  int GetSyntax(const std::string& word_id) const override;
  std::string GetComment(const std::string& word_id) const override;
  std::vector<std::string> GetWordIds(const std::string& spelling) const override;
  std::vector<std::string> GetAllWordIds() const override;
  std::vector<std::string> GetAllSpellings() const override;
  std::map<std::string, std::vector<std::string>> FindHomographs() const override;
  int NumEntries() const override { return message_.w_size(); }

  // Reads the whole file, builds both indexes, and refuses repeated ids. A refused file stays
  // loaded.
  bool Load(tts::FileResource& file) override;
  bool Save(tts::FileResource& file) const override;

  std::string EntryToString(const std::string& word_id) const override;
  bool GetMorphology(const std::string& word_id,
                     tts::LexiconProto::Morphology* morphology) const override;

  // The entry of the word id; null when it is absent, or after an error line when the index is
  // stale.
  const Entry* FindEntry(const std::string& word_id) const;

  // For a lexicon filled through mutable_message(). The id index also normalises the blanks in
  // every pronunciation. The spelling index only grows.
  void MakeWordIdIndex();
  void MakeSpellingIndex();

  // False, after an error line, at the first repeated word id, or pronunciation or spelling id
  // within a word.
  bool CheckUniqueIds() const;

  const tts::LexiconProto& message() const { return message_; }
  tts::LexiconProto* mutable_message() { return &message_; }

 private:
  tts::LexiconProto message_;
  std::map<std::string, std::vector<std::string>> spelling_index_;
  std::map<std::string, const Entry*> word_id_index_;
  bool index_valid_ = true;
};

}  // namespace speech::fenra
