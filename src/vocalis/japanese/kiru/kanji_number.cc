#include "vocalis/japanese/kiru/kanji_number.h"

#include <algorithm>

namespace speech::kiru {
namespace {

// The byte of an entry at `depth`, 0 beyond its end.
uint8_t ByteAt(std::string_view entry, size_t depth) {
  return depth < entry.size() ? static_cast<uint8_t>(entry[depth]) : 0;
}

class Parser {
 public:
  Parser(const KanjiNumberModel& model, std::string_view text, Numeral* numeral)
      : model_(model), text_(text), numeral_(numeral) {}

  bool Parse() {
    if (!ParseNumeral(0, 0)) return false;
    const int counter = MatchTable(model_.counters, text_.substr(position_));
    if (counter >= 0) {
      Take(model_.counters[counter]);
      numeral_->has_counter = true;
    }
    ApplySoundChanges();
    for (NumeralPiece& piece : numeral_->pieces) {
      if (piece.id >= model_.readings.size()) return false;
      piece.reading = model_.readings[piece.id];
    }
    return true;
  }

 private:
  bool Continues(std::string_view unit) const {
    return !unit.empty() && text_.substr(position_).substr(0, unit.size()) == unit;
  }

  void Take(const std::pair<std::string_view, uint16_t>& entry) {
    numeral_->pieces.push_back({text_.substr(position_, entry.first.size()), entry.second, {}});
    position_ += entry.first.size();
  }

  // The index after `index`, skipping the next entry too when it has the same id.
  static size_t After(const StringIdTable& table, size_t index) {
    return index + 1 < table.size() && table[index + 1].second == table[index].second ? index + 2
                                                                                      : index + 1;
  }

  // A digit and small units such as 百 and 十; false when nothing was taken.
  bool ParseSmallNumber(size_t unit) {
    const size_t start = position_;
    const int digit = MatchTable(model_.digits, text_.substr(position_));
    if (digit >= 0) Take(model_.digits[digit]);
    for (size_t j = unit; j < model_.small_units.size(); ++j) {
      if (!Continues(model_.small_units[j].first)) continue;
      Take(model_.small_units[j]);
      ParseSmallNumber(After(model_.small_units, j));
      break;
    }
    return position_ > start;
  }

  // A small number and big units such as 万, each with a further numeral.
  bool ParseNumeral(size_t unit, size_t big_unit) {
    if (!ParseSmallNumber(unit)) return false;
    for (size_t v = big_unit; v < model_.big_units.size(); ++v) {
      if (!Continues(model_.big_units[v].first)) continue;
      Take(model_.big_units[v]);
      ParseNumeral(0, After(model_.big_units, v));
      break;
    }
    return true;
  }

  void ApplySoundChanges() {
    auto& pieces = numeral_->pieces;
    const auto& changes = model_.sound_changes;
    for (size_t i = 1; i < pieces.size(); ++i) {
      const uint32_t key = uint32_t{pieces[i - 1].id} << 16 | pieces[i].id;
      const auto found = std::lower_bound(
          changes.begin(), changes.end(), key,
          [](const std::pair<uint32_t, uint32_t>& change, uint32_t k) { return change.first < k; });
      if (found == changes.end() || found->first != key) continue;
      pieces[i - 1].id = found->second >> 16;
      pieces[i].id = found->second & 0xFFFF;
    }
  }

  const KanjiNumberModel& model_;
  std::string_view text_;
  Numeral* numeral_;
  size_t position_ = 0;
};

}  // namespace

size_t Numeral::length() const {
  size_t total = 0;
  for (const NumeralPiece& piece : pieces) total += piece.text.size();
  return total;
}

int MatchTable(const StringIdTable& table, std::string_view text) {
  size_t low = 0;
  size_t high = table.size();
  size_t depth = 0;
  while (low < high && depth < text.size()) {
    const uint8_t byte = static_cast<uint8_t>(text[depth]);
    size_t first = low;
    while (first < high && ByteAt(table[first].first, depth) != byte) ++first;
    size_t last = first;
    while (last < high && ByteAt(table[last].first, depth) == byte) ++last;
    if (first == last) break;
    low = first;
    high = last;
    ++depth;
  }
  if (low >= high || table[low].first.size() != depth || depth == 0) return -1;
  return static_cast<int>(low);
}

bool ParseKanjiNumeral(const KanjiNumberModel& model, std::string_view text, Numeral* numeral) {
  *numeral = Numeral();
  return Parser(model, text, numeral).Parse();
}

}  // namespace speech::kiru
