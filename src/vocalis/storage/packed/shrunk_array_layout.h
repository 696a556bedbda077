// The stored form of a ShrunkArray, shared by its builder and its reader.
//
// The words form one bit stream, least significant bit first:
//
//   padding | sublex | lex table 2 | lex table 1 | lex table 0 | directory | payload
//                                                              ^ offset_base
//
// Every element has a profile and a raw field of that profile's width. The raw field is the value
// itself or, when the profile has a table, an index into it. Profiles 0 to 2 may have a "lex table"
// of frequent values. Profile 3 may have the "sublex", whose records hold four values in fields of
// growing width; reference r is field r % 4 of record r / 4. Tables grow downwards: entry 0 is the
// highest.
//
// An array that is not blocked has no padding and no directory, and uses profile 3 throughout. A
// blocked array has five directory words for every 128 elements: the 2-bit profile codes of
// quarters 0 and 1, an anchor word, and the codes of quarters 2 and 3. The anchor word gives the
// payload positions of elements 32 and 96, so at most 32 widths lie between an element and an
// anchor. The last block is cut short, and the payload follows its last code at once.
#pragma once

#include <array>
#include <cstdint>

#include "vocalis/storage/packed/shrunk_array.h"

namespace speech::shrunk_array {

inline constexpr int kProfileBits = 2;
inline constexpr int kNumProfiles = 4;
inline constexpr int kNumLexTables = 3;
inline constexpr int kSublexProfile = 3;
inline constexpr int kSublexFields = 4;

inline constexpr int kQuarterSize = 32;
inline constexpr int kBlockSize = 128;
inline constexpr int kWordsPerBlock = 5;
inline constexpr int kAnchorWord = 2;

// Bit positions take the high 51 bits of a word. In an anchor word the low 13 bits are the
// distance from the first anchor to the second.
inline constexpr int kOffsetShift = 13;
inline constexpr uint64_t kOffsetMax = (uint64_t{1} << (64 - kOffsetShift)) - 1;

// The fields of the header. All widths are in bits.
struct Layout {
  static Layout FromHeader(const ShrunkArray::Header& header);
  ShrunkArray::Header ToHeader() const;

  bool has_sublex() const { return sublex_widths[0] != 0; }

  std::array<int, kNumProfiles> raw_widths = {};
  std::array<int, kNumLexTables> lex_widths = {};               // 0: no table.
  std::array<int, kSublexFields> sublex_widths = {0, 1, 1, 1};  // Field 0 of width 0: no sublex.
  uint64_t offset_base = 0;
  bool blocked = false;
};

}  // namespace speech::shrunk_array
