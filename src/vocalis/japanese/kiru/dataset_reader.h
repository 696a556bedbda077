// Reads the dataset image that the text normaliser hands to the Japanese tokenizer. Nothing is
// copied but the few tables that need terminators in memory: the views point into the image, which
// must stay alive and unchanged.
//
// Chunks in this order, counts and ids big-endian: the dictionary (uint32 n, n bytes, padding to a
// multiple of 4), the connection data (uint32 n, n bytes), the part-of-speech strings (uint32
// count, NUL-terminated strings), the rule ids (uint32 count, uint16 each), the part-of-speech
// ranges (uint32 count of lists, each a uint32 count of (uint16 lower, uint16 upper)), the counter
// suffix pronunciation types (uint32 count, pairs of strings) and the kanji number model. The
// tables that are searched by halving must be stored in ascending order of their keys.
//
// The structures inside the chunks (dictionary file, tries, arrays, connection matrix) log a
// header that breaks their form, a wrong magic number included, and refuse it, where a failed
// check would end the process: the image is voice data from outside, and a refused one leaves
// the tokenizer unusable while the host application goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace speech::kiru {

struct PosRange {
  uint16_t lower;
  uint16_t upper;
};

// Strings with a 16-bit id, such as the kanji digits.
using StringIdTable = std::vector<std::pair<std::string_view, uint16_t>>;

struct KanjiNumberModel {
  std::vector<std::string_view> readings;
  StringIdTable big_units;
  StringIdTable small_units;
  std::vector<std::pair<uint32_t, uint32_t>> sound_changes;
  StringIdTable digits;
  StringIdTable counters;
};

struct DatasetImage {
  static constexpr uint16_t kTerminator = 0xFFFF;

  std::string_view dictionary;  // 4-aligned
  std::string_view connection;  // 4-aligned
  std::vector<std::string_view> pos_strings;
  std::vector<uint16_t> rule_ids;  // then kTerminator
  // Every list of ranges, each followed by (kTerminator, kTerminator).
  std::vector<PosRange> ranges;
  // Where each list starts in `ranges`; a null entry ends it.
  std::vector<const PosRange*> range_lists;
  std::vector<std::pair<std::string_view, std::string_view>> counter_suffixes;
  KanjiNumberModel kanji_numbers;
};

// False, with one ERROR line for what failed and one for its chunk, on a short or misaligned image
// or bytes after the last chunk.
bool ReadDatasetImage(const char* image, size_t size, DatasetImage* dataset);

}  // namespace speech::kiru
