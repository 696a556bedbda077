// Chooses how a ShrunkArray is encoded. The analysis is exact: it counts every distinct value and
// then compares layouts on histograms over bit lengths, never on the values again.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vocalis/storage/packed/shrunk_array_layout.h"

namespace speech::shrunk_array {

// The number of bits up to and including the highest set one; 0 for 0.
inline int BitLength(uint64_t value) { return value == 0 ? 0 : 64 - __builtin_clzll(value); }

// Which values occur, and how often.
struct ValueCensus {
  struct Repeated {
    uint32_t value;
    int64_t count;
  };

  ValueCensus() = default;
  explicit ValueCensus(std::vector<uint32_t> values);

  int64_t positions = 0;
  int width_min = 0;
  int width_max = 0;
  std::vector<Repeated> repeated;  // By rank: the most frequent first, then by rising value.
  std::vector<uint32_t> singles;   // The values that occur once.
};

// Profiles come in this order: those with a lex table, those that hold values directly (of growing
// width), and the sublex. The lex tables take the repeated values in order of rank. If there is a
// sublex, it takes the other repeated values and the singles that no direct profile can hold.
struct EncodingPlan {
  // Every value in `width` bits.
  static EncodingPlan Plain(int64_t positions, int width);

  int64_t total_bits() const { return payload_bits + table_bits; }
  int first_direct_profile() const { return layout.blocked ? num_lex_tables : kSublexProfile; }
  int direct_profiles_end() const { return layout.has_sublex() ? kSublexProfile : kNumProfiles; }

  Layout layout;  // All but `offset_base`.
  int num_lex_tables = 0;
  int64_t payload_bits = 0;
  int64_t table_bits = 0;
};

// The number of elements that the directory of `positions` (at least 1) elements has codes for.
int64_t PaddedCount(int64_t positions);
int64_t DirectoryBits(int64_t positions);

// The number of values that field `field` of a sublex of `size` values holds.
inline int64_t SublexFieldSize(int64_t size, int field) {
  return (size - field + kSublexFields - 1) / kSublexFields;
}

// The cheapest of the plain, dictionary and blocked encodings. Blocked encodings with tables, the
// costly part of the search, are only tried when `with_lex_tables` is set.
EncodingPlan ChooseEncoding(const ValueCensus& census, bool with_lex_tables);

}  // namespace speech::shrunk_array
