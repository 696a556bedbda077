// Parses a kanji numeral, with the counter word after it, into pieces that each have a reading:
// "三百二十円" is 三, 百, 二, 十 and 円, their readings changed where sounds meet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "vocalis/japanese/kiru/dataset_reader.h"

namespace speech::kiru {

struct NumeralPiece {
  std::string_view text;
  uint16_t id = 0;
  std::string_view reading;
};

struct Numeral {
  std::vector<NumeralPiece> pieces;
  bool has_counter = false;
  size_t length() const;
};

// The numeral at the start of `text`; false when none begins there or a piece's id has no reading.
bool ParseKanjiNumeral(const KanjiNumberModel& model, std::string_view text, Numeral* numeral);

// The entry of a table sorted by text that the start of `text` matches, as the tokenizer's
// narrowing search finds it; -1 for none.
int MatchTable(const StringIdTable& table, std::string_view text);

}  // namespace speech::kiru
