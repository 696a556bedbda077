// The morphological lexicon of a morphology pack. It proposes the analyses of any word by looking
// the word up backwards, first among whole words and then among word endings; each hit names a set
// of analyses, and each analysis carries an "edit" script that turns the word into its base form.
//
// Stored, with no padding: the language code (int32 length and bytes), two int32 digit settings
// (the second unused), a one-byte case flag, the MarisaKeyValueTrie of reversed whole words and
// that of reversed endings (each value a 16-bit set number, 0xFFFF for none), the uint32 number of
// sets N, a ShrunkArrayStorage of the sets, and a MarisaDictionary of attribute names and values.
//
// The sets' storage begins with an index of N entries: set 0 starts at entry N, set s > 0 at entry
// s - 1 of the index, and runs to where the next one starts; the last entry of the index holds the
// size of the last set instead. A set's entries are name key number * 65536 + value key number,
// with 0xFFFFFFFF between analyses. Name keys end in a marker byte that is not part of the name,
// and the value "+++" is the empty value.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/rune.h"
#include "vocalis/framework/file/file_resource.h"
#include "vocalis/morphology/config/components.h"
#include "vocalis/storage/marisa_dictionary.h"
#include "vocalis/storage/marisa_key_value_trie.h"
#include "vocalis/storage/shrunk_array_storage.h"

namespace speech::tts::nlp::morphology {

using ::nlp::morphology::Analysis;

// A lexicon that is read from and written to a file.
class MorphologicalLexicon : public ::nlp::morphology::Lexicon {
 public:
  // Both log why they fail. A lexicon that was read may borrow the file's memory.
  virtual bool Load(FileResource& file) = 0;
  virtual bool Save(FileResource& file) const = 0;
};

class SuffixLexicon : public MorphologicalLexicon {
 public:
  // Gives every analysis a "BASE_FORM" made by its edit, unless it has its own. An analysis whose
  // edit does not fit the word is left out; one without an edit ends the look-up with false. A word
  // that is not found, or found without a set, has no analyses. Damaged data fails with a message.
  bool Lookup(const std::string& word, const Analysis& constraints,
              std::vector<Analysis>* analyses) const override;

  bool Load(FileResource& file) override;
  bool Save(FileResource& file) const override;

  // The base form that `edit` makes of `word`; empty when the edit does not fit it.
  std::string ApplyEdit(const std::string& word, const std::string& edit) const;

 private:
  bool FindSet(const std::string& word, uint16_t* set) const;
  bool DecodeSet(uint32_t set, std::set<Analysis>* analyses) const;
  bool SetEntry(uint64_t position, uint32_t* entry) const;
  std::string ApplySevenFieldEdit(const std::string& word,
                                  const std::vector<std::string>& fields) const;

  std::string language_;
  int32_t digit_normalization_ = 0;
  int32_t unused_digit_normalization_ = 0;
  bool case_insensitive_ = false;
  speech::fenra::MarisaKeyValueTrie explicit_trie_;
  speech::fenra::MarisaKeyValueTrie suffix_trie_;
  uint32_t attribute_set_count_ = 0;
  speech::fenra::ShrunkArrayStorage attribute_sets_;
  speech::fenra::MarisaDictionary attribute_dictionary_;
};

// The text with the case pattern of `word`: all upper, capitalised, or character by character.
std::string MatchCase(const std::string& word, const std::string& text);

}  // namespace speech::tts::nlp::morphology
