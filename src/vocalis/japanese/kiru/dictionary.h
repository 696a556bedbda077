// The Japanese tokenizer's dictionary: every surface that begins a text, with its readings,
// costs, part-of-speech ids and accents. Read in place from a sectioned dictionary file holding a
// trie of surfaces ("key"), a trie of readings ("value"), the token lists of the surfaces
// ("tokens") and the frequent part-of-speech pairs ("freq_pos").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vocalis/japanese/kiru/bit_vector_based_array.h"
#include "vocalis/japanese/kiru/louds_trie.h"
#include "vocalis/japanese/kiru/reverse_codec.h"

namespace speech::kiru {

struct DictionaryToken {
  std::string_view key;  // the surface, inside the looked-up text
  std::string value;     // the reading, then "_" and the accent type when there is one
  int cost = 0;
  uint16_t lid = 0;  // seen by the word before
  uint16_t rid = 0;  // seen by the word after
};

class Dictionary {
 public:
  class Callback {
   public:
    enum ResultType { TRAVERSE_DONE = 0, TRAVERSE_NEXT_KEY = 1, TRAVERSE_CONTINUE = 2 };
    virtual ~Callback() = default;
    // For each surface: stop, skip it, or report its tokens.
    virtual ResultType OnKey(std::string_view surface, size_t length) { return TRAVERSE_CONTINUE; }
    // For each token: stop, go to the next surface, or go on.
    virtual ResultType OnToken(std::string_view surface, const DictionaryToken& token) = 0;
  };

  // `codec` and the image must outlive the dictionary. A missing or malformed section, or a
  // surface without its token list, is logged and fails.
  bool Open(const ReverseDictionaryCodec* codec, const char* image, size_t length);

  // Whether every surface is whole characters and every token list decodes, with part-of-speech
  // ids below `pos_count`: what a tokenizer needs so that no word of the dictionary is empty and
  // each one's connection costs exist. Logs the first failure. For an open dictionary.
  bool CheckEntries(size_t pos_count) const;

  // Reports every surface that is a prefix of `text`, shortest first, with its tokens in stored
  // order. Threads may look up at once.
  void LookupPrefix(std::string_view text, Callback* callback) const;

 private:
  bool ReportTokens(size_t key_id, std::string_view surface, Callback* callback) const;
  bool CheckTokens(size_t key_id, size_t pos_count) const;

  const ReverseDictionaryCodec* codec_ = nullptr;
  LoudsTrie key_trie_;
  LoudsTrie value_trie_;
  BitVectorBasedArray token_array_;
  std::string_view frequent_pos_;
};

}  // namespace speech::kiru
