// The cost of one word following another, from a sparse square matrix inside a tokenizer image.
//
// Image, 16-bit little-endian fields: magic 0xCDAB, resolution, row count, column count (equal),
// a default cost per row (padded to an even count), then per row: the byte count F of its compact
// bits, the byte count V of its values (both multiples of 4), a chunk bit per group of 8 columns
// in whole words, F bytes with a bit per column of every chunk that is present, and V bytes of
// values: one byte each (255 standing for 30000) unless the resolution is 1, when they are 16-bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vocalis/japanese/kiru/bit_vector_index.h"

namespace speech::kiru {

class Connector {
 public:
  static constexpr uint16_t kConnectorMagicNumber = 0xCDAB;
  static constexpr int kDefaultCacheSize = 1024;
  static constexpr int kInvalidCost = 30000;

  // The image must outlive the connector; `cache_size` is a power of 2. An image that breaks the
  // form is logged and fails.
  bool Open(const uint8_t* image, size_t size, int cache_size = kDefaultCacheSize);

  // `rid` is the right id of the left word, `lid` the left id of the right word, both below
  // size(): any other is fatal, so a reader checks the ids of its data once against size(). Not
  // for several threads at once: it caches what it finds.
  int GetTransitionCost(uint16_t rid, uint16_t lid) const;

  int resolution() const { return resolution_; }
  // The number of ids on each side of the square matrix.
  size_t size() const { return size_; }

 private:
  struct Row {
    SimpleSuccinctBitVectorIndex chunk_bits;
    SimpleSuccinctBitVectorIndex compact_bits;
    const uint8_t* values = nullptr;
    size_t value_count = 0;
  };

  int LookUp(uint16_t rid, uint16_t lid) const;
  static bool RunsPast();

  int resolution_ = 0;
  size_t size_ = 0;
  const uint8_t* default_costs_ = nullptr;
  std::vector<Row> rows_;
  mutable std::vector<uint32_t> cache_keys_;
  mutable std::vector<int> cache_values_;
};

}  // namespace speech::kiru
