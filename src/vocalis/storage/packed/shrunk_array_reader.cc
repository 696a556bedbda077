#include <algorithm>
#include <limits>
#include <numeric>

#include "base/bytes.h"
#include "vocalis/storage/packed/shrunk_array.h"
#include "vocalis/storage/packed/shrunk_array_layout.h"

namespace speech {

using namespace shrunk_array;

namespace {

// For each byte of codes, four 8-bit counters: how many of its codes are 0, 1, 2 and 3.
constexpr std::array<uint32_t, 256> kCodeCounts = [] {
  std::array<uint32_t, 256> counts = {};
  for (int byte = 0; byte < 256; ++byte) {
    for (int shift = 0; shift < 8; shift += kProfileBits) {
      counts[byte] += uint32_t{1} << (8 * ((byte >> shift) & 3));
    }
  }
  return counts;
}();

constexpr std::array<uint64_t, 65> kLowBits = [] {
  std::array<uint64_t, 65> masks = {};
  for (int width = 1; width <= 64; ++width) masks[width] = masks[width - 1] << 1 | 1;
  return masks;
}();

// The widest field that one 8-byte load covers wherever in a byte it starts.
constexpr int kSingleLoadWidth = 57;

int WidestField(const Layout& layout) {
  const auto widest = [](const auto& all) { return *std::max_element(all.begin(), all.end()); };
  return std::max(
      {widest(layout.raw_widths), widest(layout.lex_widths), widest(layout.sublex_widths)});
}

}  // namespace

std::unique_ptr<ShrunkArray::Reader> ShrunkArray::NewReader() { return std::make_unique<Reader>(); }

bool ShrunkArray::Reader::Init(const void* words, uint64_t num_words, const Header& header) {
  *this = Reader();
  const Layout layout = Layout::FromHeader(header);
  if (WidestField(layout) > 64 || num_words > kOffsetMax / 64 ||
      layout.offset_base > num_words * 64 || (layout.blocked && layout.offset_base % 64 != 0)) {
    return false;
  }

  decltype(tables_) tables = {};
  uint64_t top = layout.offset_base;
  for (int profile = 0; profile < kNumLexTables; ++profile) {
    const uint8_t width = layout.lex_widths[profile];
    const int index_width = layout.raw_widths[profile];
    if (width == 0) continue;
    if (!layout.blocked || index_width == 64 || width > top >> index_width) return false;
    tables[profile] = {top - width, 0, width, width, 0};
    top -= uint64_t{width} << index_width;
  }
  if (layout.has_sublex()) {
    const auto& widths = layout.sublex_widths;
    if (top < static_cast<uint64_t>(widths[0])) return false;
    const uint32_t stride = std::accumulate(widths.begin(), widths.end(), 0);
    for (int field = 0; field < kSublexFields; ++field) {
      // This wraps below 0 for the fields that a lone partial record lacks; Extract refuses those.
      top -= widths[field];
      tables[kSublexProfile + field] = {top, 0, stride, static_cast<uint8_t>(widths[field]), 2};
    }
  }

  data_ = static_cast<const uint8_t*>(words);
  num_bits_ = num_words * 64;
  if (num_words > 0 && WidestField(layout) <= kSingleLoadWidth) single_load_end_ = num_bits_ - 64;
  has_tables_ = layout.has_sublex() || top != layout.offset_base;
  offset_base_ = layout.offset_base;
  blocked_ = layout.blocked;
  std::copy(layout.raw_widths.begin(), layout.raw_widths.end(), widths_.begin());
  tables_ = tables;
  return true;
}

inline uint64_t ShrunkArray::Reader::Word(uint64_t index) const {
  return base::LoadLittleEndian<uint64_t>(data_ + index * 8);
}

[[gnu::always_inline]] inline bool ShrunkArray::Reader::Extract(uint64_t position, unsigned width,
                                                                uint64_t* field) const {
  if (__builtin_expect(position >= single_load_end_, 0)) {
    return ExtractWordwise(position, width, field);
  }
  const auto bits = base::LoadLittleEndian<uint64_t>(data_ + position / 8);
  *field = (bits >> (position % 8)) & kLowBits[width];
  return true;
}

inline bool ShrunkArray::Reader::ExtractWordwise(uint64_t position, unsigned width,
                                                 uint64_t* field) const {
  if (width == 0) {
    *field = 0;
    return true;
  }
  if (position > num_bits_ || num_bits_ - position < width) return false;
  const unsigned shift = position % 64;
  uint64_t bits = Word(position / 64) >> shift;
  if (shift + width > 64) bits |= Word(position / 64 + 1) << (64 - shift);
  *field = bits & kLowBits[width];
  return true;
}

// The total width of the 32 codes in `codes`, less the `num_masked` that were cleared to code 0.
inline uint32_t ShrunkArray::Reader::SumWidths(uint64_t codes, uint32_t num_masked) const {
  uint32_t counts = 0;
#pragma GCC unroll 8
  for (int shift = 0; shift < 64; shift += 8) counts += kCodeCounts[(codes >> shift) & 0xff];
  counts -= num_masked;
  return (counts & 0xff) * widths_[0] + ((counts >> 8) & 0xff) * widths_[1] +
         ((counts >> 16) & 0xff) * widths_[2] + (counts >> 24) * widths_[3];
}

[[gnu::always_inline]] inline bool ShrunkArray::Reader::Locate(uint32_t index, Place* place) const {
  if (!blocked_) {
    *place = {offset_base_ + uint64_t{index} * widths_[kSublexProfile], 0, kSublexProfile};
    return true;
  }
  const uint64_t block = offset_base_ / 64 + uint64_t{index / kBlockSize} * kWordsPerBlock;
  const uint32_t quarter = index / kQuarterSize % 4;
  const uint32_t half = quarter / 2;
  const uint32_t slot = index % kQuarterSize;
  const uint64_t code_word_index = block + quarter + half;
  if (std::max(code_word_index, block + kAnchorWord) >= num_bits_ / 64) return false;

  const uint64_t anchors = Word(block + kAnchorWord);
  const uint64_t anchor = (anchors >> kOffsetShift) + half * (anchors & kLowBits[kOffsetShift]);
  const uint64_t codes = Word(code_word_index);

  // An odd quarter starts at its anchor, so the codes before the element are added; an even one
  // ends at it, so the others are subtracted. Masks stand in for a branch that no processor could
  // predict: `even` is all ones or zero.
  const uint64_t even = uint64_t{quarter % 2} - 1;
  const uint64_t counted = kLowBits[kProfileBits * slot] ^ even;
  const uint32_t num_masked = kQuarterSize - slot + (even & (2 * slot - kQuarterSize));
  const uint64_t distance = SumWidths(codes & counted, num_masked);
  *place = {anchor + ((distance ^ even) - even), code_word_index, codes >> (kProfileBits * slot)};
  return true;
}

// Moves `place` from element `index - 1` of a blocked array to element `index`.
[[gnu::always_inline]] inline bool ShrunkArray::Reader::Advance(uint32_t index,
                                                                Place* place) const {
  place->position += widths_[place->codes & 3];
  if (index % kQuarterSize != 0) {
    place->codes >>= kProfileBits;
    return true;
  }
  const bool passes_anchor_word = index % kBlockSize == kBlockSize / 2;
  place->code_word_index += passes_anchor_word ? 2 : 1;
  if (place->code_word_index >= num_bits_ / 64) return false;
  place->codes = Word(place->code_word_index);
  return true;
}

[[gnu::always_inline]] inline bool ShrunkArray::Reader::Decode(const Place& place,
                                                               uint64_t* value) const {
  const unsigned profile = place.codes & 3;
  uint64_t raw;
  if (!Extract(place.position, widths_[profile], &raw)) return false;
  if (!has_tables_) {
    *value = raw;
    return true;
  }

  const unsigned field_mask = (1u << tables_[profile].index_shift) - 1;
  const Table& table = tables_[profile + (raw & field_mask)];
  const uint64_t position = table.first_entry - (raw >> table.index_shift) * table.stride;
  uint64_t entry;
  if (!Extract(position, table.width, &entry)) return false;
  *value = entry | (raw & table.raw_mask);
  return true;
}

bool ShrunkArray::Reader::TryGet(uint32_t index, uint64_t* value) const {
  Place place;
  return Locate(index, &place) && Decode(place, value);
}

uint64_t ShrunkArray::Reader::GetUncached(uint32_t index) const {
  uint64_t value;
  return TryGet(index, &value) ? value : 0;
}

uint64_t ShrunkArray::Reader::Get(uint32_t index, Scan* scan) const {
  if (!blocked_) return GetUncached(index);
  Place& place = scan->last_place_;
  const uint64_t next = uint64_t{index} + 1;
  // Iterators often read an element twice, so the last place is kept as well as passed on.
  const bool found = next == scan->next_index_ ||
                     (index == scan->next_index_ ? Advance(index, &place) : Locate(index, &place));
  scan->next_index_ = found ? next : kNoIndex;
  uint64_t value;
  return found && Decode(place, &value) ? value : 0;
}

bool ShrunkArray::Reader::Holds(uint64_t count) const {
  if (count == 0) return true;
  uint64_t last;
  return count - 1 <= std::numeric_limits<uint32_t>::max() && TryGet(count - 1, &last);
}

}  // namespace speech
