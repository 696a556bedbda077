// A read-only array of unsigned integers, packed into 64-bit words with as few bits as the values
// allow and read in place at any index.
//
// An array is a 16-byte header plus its data words. It does not store its element count: the
// owner keeps that. shrunk_array_layout.h describes the bits.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace speech {

struct ShrunkArray {
  using Header = std::array<uint64_t, 2>;

  class Builder;
  class Reader;

  // Packs `count` values into `holder`, in the encoding that takes the fewest bits. Equal inputs
  // give equal words. A negative count is fatal.
  static void Build(ShrunkArray* holder, const uint8_t* values, int64_t count);
  static void Build(ShrunkArray* holder, const uint16_t* values, int64_t count);
  static void Build(ShrunkArray* holder, const uint32_t* values, int64_t count);

  // A reader on the heap. Readers are plain values, so most callers keep one as a member instead.
  static std::unique_ptr<Reader> NewReader();

  Header header = {};
  std::vector<uint64_t> words;
};

// Decodes the elements of one array. It borrows the words, which may lie at any address, and never
// touches memory outside them, whatever they hold. A reader without an array reads 0 everywhere.
class ShrunkArray::Reader {
  static constexpr uint64_t kNoIndex = ~uint64_t{0};

  // Where an element's raw field lies, and the codes from the element's own onwards.
  struct Place {
    uint64_t position = 0;
    uint64_t code_word_index = 0;
    uint64_t codes = 0;
  };

 public:
  // Where a scan stands: what makes reading the next index cheap.
  class Scan {
    friend class Reader;
    uint64_t next_index_ = kNoIndex;
    Place last_place_;
  };

  // Points the reader at an array. Returns false, and leaves the reader without an array, when
  // the header holds an impossible width or describes tables that do not fit in the words.
  bool Init(const void* words, uint64_t num_words, const Header& header);
  bool Init(const ShrunkArray& array) {
    return Init(array.words.data(), array.words.size(), array.header);
  }

  // Element `index`, or 0 when the words do not hold it. Remembers the place, which makes a scan
  // in rising order cheaper but ties the reader to one thread.
  uint64_t Get(uint32_t index) { return Get(index, &scan_); }

  // The same, remembering the place in `scan`: several scans, each on one thread, may share the
  // reader.
  uint64_t Get(uint32_t index, Scan* scan) const;

  // The same value; any number of threads may call this on one reader.
  uint64_t GetUncached(uint32_t index) const;

  // As GetUncached, but returns false and leaves `value` alone when the words do not hold the
  // element.
  bool TryGet(uint32_t index, uint64_t* value) const;

  // Whether the words are long enough for an array of `count` elements.
  bool Holds(uint64_t count) const;

 private:
  // Entry i of a table starts at bit `first_entry - i * stride`. A profile without a table is a
  // table of width 0 whose raw field passes through `raw_mask`, so decoding needs no branch.
  struct Table {
    uint64_t first_entry = 0;
    uint64_t raw_mask = ~uint64_t{0};
    uint32_t stride = 0;
    uint8_t width = 0;
    uint8_t index_shift = 0;
  };

  uint64_t Word(uint64_t index) const;
  bool Extract(uint64_t position, unsigned width, uint64_t* field) const;
  bool ExtractWordwise(uint64_t position, unsigned width, uint64_t* field) const;
  uint32_t SumWidths(uint64_t codes, uint32_t num_masked) const;
  bool Locate(uint32_t index, Place* place) const;
  bool Advance(uint32_t index, Place* place) const;
  bool Decode(const Place& place, uint64_t* value) const;

  const uint8_t* data_ = nullptr;
  uint64_t num_bits_ = 0;
  uint64_t single_load_end_ = 0;  // One 8-byte load covers any field that starts below this bit.
  uint64_t offset_base_ = 0;
  bool has_tables_ = false;
  bool blocked_ = false;
  std::array<uint8_t, 4> widths_ = {};  // Of the raw fields, by code.
  std::array<Table, 7> tables_ = {};    // Lex tables 0 to 2, then sublex fields 0 to 3.

  Scan scan_;
};

}  // namespace speech
