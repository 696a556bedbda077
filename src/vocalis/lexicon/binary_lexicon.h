// The lexicon format "06". Its blocks are the pronunciation coder, one dictionary of word ids and
// spelling keys, a packed array with a value for each of those, and the 32-bit length of the
// longest spelling.
#pragma once

#include "vocalis/lexicon/coded_lexicon.h"
#include "vocalis/storage/marisa_dictionary.h"
#include "vocalis/storage/shrunk_array_storage.h"

namespace speech::tts {

class BinaryLexicon : public CodedLexicon {
 public:
  explicit BinaryLexicon(const Phonology* phonology) : CodedLexicon(phonology) {}

  bool Load(FileResource* fr) override;

  // Leaves `words` alone for an unknown spelling.
  bool GetWordsFromSpelling(const std::string& spelling,
                            std::vector<LexicalWord>* words) const override;
  bool HasWord(const std::string& id) const override;
  bool HasSpelling(const std::string& spelling) const override;
  int NumWords() const override;

 private:
  bool GetStoredWord(const std::string& id, LexicalWord* word) const override;
  bool FetchWord(uint32_t key_id, LexicalWord* word) const;

  fenra::MarisaDictionary dict_;  // A spelling key ends in "?".

  // By key id: the code number of a word id, or the key id of a spelling key's word id.
  fenra::ShrunkArrayStorage ids_;
};

}  // namespace speech::tts
