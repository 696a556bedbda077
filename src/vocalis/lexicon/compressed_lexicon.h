// The lexicon format "05". To save room most words have no id but their code number, written in
// decimal; only those that other data refers to, such as homographs, keep a fixed id.
//
// Its blocks are the three tries, the pronunciation coder, the removed spellings, the fixed ids
// and, optionally, the 32-bit length of the longest spelling.
#pragma once

#include <optional>

#include "vocalis/lexicon/coded_lexicon.h"
#include "vocalis/storage/marisa_dictionary.h"
#include "vocalis/storage/marisa_key_value_trie.h"

namespace speech::tts {

class CompressedLexicon : public CodedLexicon {
 public:
  explicit CompressedLexicon(const Phonology* phonology) : CodedLexicon(phonology) {}

  bool Load(FileResource* fr) override;

  // Empties `words` for an unknown spelling.
  bool GetWordsFromSpelling(const std::string& spelling,
                            std::vector<LexicalWord>* words) const override;
  bool HasWord(const std::string& id) const override;

  // Also true for a spelling whose entry was left out of the file.
  bool HasSpelling(const std::string& spelling) const override;
  int NumWords() const override;

 private:
  // The values of a spelling's keys in order. The first key may also be written S0.
  static std::vector<uint32_t> ValuesOfSpelling(const fenra::MarisaKeyValueTrie& trie,
                                                const std::string& spelling);

  bool GetStoredWord(const std::string& id, LexicalWord* word) const override;
  std::optional<uint32_t> CodeOf(const std::string& id) const;
  std::vector<std::string> WordIdsOf(const std::string& spelling) const;

  fenra::MarisaKeyValueTrie spell_trie_;               // Spelling key to code number.
  fenra::MarisaKeyValueTrie spell2fixed_wordid_trie_;  // Spelling key to id in `fixed_wordids_`.
  fenra::MarisaKeyValueTrie fixed_wordid2pron_trie_;   // Fixed word id to code number.
  fenra::MarisaDictionary removed_spell_;
  fenra::MarisaDictionary fixed_wordids_;
};

}  // namespace speech::tts
