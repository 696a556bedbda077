// The pronunciations of the binary lexicons. All those of one word are one key of a dictionary,
// whose id is the word's code number. Each byte of the key is a phone symbol's id in a second
// dictionary, of N symbols, and the symbol "|" parts two pronunciations. A last byte above N is no
// phone: it is N + 1 plus the word's syntax class.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vocalis/lexicon/phonology/lexical_word.h"
#include "vocalis/storage/marisa_dictionary.h"

namespace speech::tts {

class PronunciationCharMapping {
 public:
  bool Load(FileResource* fr) { return symbols_.Read(*fr); }
  int Size() const { return symbols_.Size(); }

  // Appends the symbol of each byte. Logs and returns false at a byte that has none.
  bool Decode(std::string_view bytes, Phonemes* symbols) const;

 private:
  fenra::MarisaDictionary symbols_;
};

class MarisaPronunciationCoder {
 public:
  static constexpr char kSeparator[] = "|";

  bool Load(FileResource* fr);

  // Gives at least one pronunciation, as symbols. Logs and returns false for an unknown number or
  // a key that is damaged.
  bool Decode(uint32_t code, std::vector<Phonemes>* pronunciations,
              LexicalWord::Syntax* syntax) const;

 private:
  fenra::MarisaDictionary keys_;
  PronunciationCharMapping mapping_;
};

}  // namespace speech::tts
