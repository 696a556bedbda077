// The byte encodings of the Japanese tokenizer's dictionary, which is keyed by surface text with
// the readings as values: surfaces (EncodeValue, one byte per kana and two per common kanji),
// readings (EncodeKey, its own inverse) and the token list of a surface.
//
// A token: a flags byte (bit 7 last token; bit 6 value id of 2 bytes, else 3; bits 5-4 the POS
// form; bits 3-0 8 for no accent, else the accent type 0 to 7), the cost (one byte, times 256,
// when its bit 7 is set; else two bytes, big-endian), the POS (a frequent-POS index byte, 3 bytes
// of two 12-bit ids, 2 bytes of one id for both, or nothing for those of the previous token) and
// the little-endian id of the reading in the value trie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace speech::kiru {

struct TokenInfo {
  enum PosType { kDefaultPos, kFrequentPos, kSameAsPrevPos };

  int value_id = 0;
  // What the dictionary's builder chose; with kDefaultPos the encoder picks one id or two.
  PosType pos_type = kDefaultPos;
  int id_in_frequent_pos_map = -1;
  bool has_accent = false;
  int accent_type = 0;
  int cost = 0;
  bool crammed_cost = false;  // the builder accepts the cost rounded down to a multiple of 256
  uint16_t lid = 0;
  uint16_t rid = 0;
};

// The one codec that the dictionary reads, so no abstract codec interface stands over it.
class ReverseDictionaryCodec {
 public:
  static constexpr int kCostMax = 0x7FFF;
  static constexpr int kCrammedAccentMax = 7;
  static constexpr int kPosMax = 4095;
  static constexpr int kValueIdMax = 0xFFFFFF;
  static constexpr uint8_t kTokensTerminationFlag = 0xFF;

  const char* GetSectionNameForKey() const { return "key"; }
  const char* GetSectionNameForValue() const { return "value"; }
  const char* GetSectionNameForTokens() const { return "tokens"; }
  const char* GetSectionNameForPos() const { return "freq_pos"; }

  // Maps readings into the value trie's bytes and back: applying it twice gives the input.
  void EncodeKey(std::string_view text, std::string* out) const;
  void DecodeKey(std::string_view text, std::string* out) const { EncodeKey(text, out); }

  // Surfaces into the key trie's bytes and back; decoding stops at a zero or cut-short byte.
  void EncodeValue(std::string_view text, std::string* out) const;
  void DecodeValue(std::string_view bytes, std::string* out) const;
  size_t EncodedValueLength(std::string_view text) const;
  size_t DecodedValueLength(std::string_view bytes) const;
  // Whether the bytes are one or more whole characters, so that they decode to a surface of the
  // same extent.
  bool DecodesWhole(std::string_view bytes) const;

  // Appends a token list. Ids, costs or accents beyond the form are fatal.
  void EncodeTokens(const std::vector<TokenInfo>& tokens, std::string* output) const;

  // Decodes the token at `bytes`; `more` says whether another follows. The POS of a frequent or
  // same-as-previous token is left for the caller. False when the bytes end inside the token.
  bool DecodeToken(std::string_view bytes, TokenInfo* token, bool* more, size_t* read) const;
  // Every token of one surface's list, in order, as a list rather than through an iterator.
  bool DecodeTokens(std::string_view bytes, std::vector<TokenInfo>* tokens) const;

  // Not supported: logs an error and returns false.
  bool ReadTokenForReverseLookup(std::string_view bytes, int* value_id, size_t* read) const;

  uint8_t GetTokensTerminationFlag() const { return kTokensTerminationFlag; }
};

}  // namespace speech::kiru
