#include "vocalis/japanese/kiru/connector.h"

#include "base/bytes.h"
#include "vocalis/japanese/kiru/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "ime/kiru/converter/connector"

namespace speech::kiru {
namespace {

constexpr uint8_t kInvalidByteCost = 255;

uint16_t ReadUint16(const uint8_t* bytes) { return base::LoadLittleEndian<uint16_t>(bytes); }

}  // namespace

bool Connector::Open(const uint8_t* image, size_t size, int cache_size) {
  KIRU_CHECK(cache_size > 0 && (cache_size & (cache_size - 1)) == 0);
  size_ = 0;
  rows_.clear();
  if (size < 8 || ReadUint16(image) != kConnectorMagicNumber) {
    KIRU_LOG(ERROR) << "the connector image has no magic number";
    return false;
  }
  resolution_ = ReadUint16(image + 2);
  const size_t rsize = ReadUint16(image + 4);
  const size_t lsize = ReadUint16(image + 6);
  if (rsize != lsize) {
    KIRU_LOG(ERROR) << "The connector matrix should be square.";
    return false;
  }
  const size_t value_width = resolution_ == 1 ? 2 : 1;
  const size_t chunk_bits_size = ((lsize + 7) / 8 + 31) / 32 * 4;

  size_t offset = 8;
  default_costs_ = image + offset;
  offset += 2 * (rsize + rsize % 2);
  if (offset > size) return RunsPast();
  std::vector<Row> rows(rsize);
  for (Row& row : rows) {
    if (offset + 4 > size) return RunsPast();
    const size_t compact_bits_size = ReadUint16(image + offset);
    const size_t values_size = ReadUint16(image + offset + 2);
    if (compact_bits_size % 4 != 0 || values_size % 4 != 0) {
      KIRU_LOG(ERROR) << "a connector row's bits or values are not whole 32-bit words";
      return false;
    }
    offset += 4;
    if (offset + chunk_bits_size + compact_bits_size + values_size > size) return RunsPast();
    row.chunk_bits.Init(image + offset, chunk_bits_size);
    offset += chunk_bits_size;
    row.compact_bits.Init(image + offset, compact_bits_size);
    offset += compact_bits_size;
    row.values = image + offset;
    row.value_count = values_size / value_width;
    offset += values_size;
    // Every bit must find what it stands for.
    if (row.chunk_bits.Rank1(row.chunk_bits.bit_count()) * 8 > row.compact_bits.bit_count() ||
        row.compact_bits.Rank1(row.compact_bits.bit_count()) > row.value_count) {
      KIRU_LOG(ERROR) << "a connector row has more bits than it has values";
      return false;
    }
  }
  rows_ = std::move(rows);
  size_ = rsize;
  cache_keys_.assign(cache_size, ~uint32_t{0});
  cache_values_.assign(cache_size, 0);
  return true;
}

bool Connector::RunsPast() {
  KIRU_LOG(ERROR) << "the connector runs past its image";
  return false;
}

int Connector::GetTransitionCost(uint16_t rid, uint16_t lid) const {
  const uint32_t key = lid | (uint32_t{rid} << 16);
  const size_t slot = (lid + 3 * uint32_t{rid}) & (cache_keys_.size() - 1);
  if (cache_keys_[slot] == key) return cache_values_[slot];
  const int cost = LookUp(rid, lid);
  cache_keys_[slot] = key;
  cache_values_[slot] = cost;
  return cost;
}

int Connector::LookUp(uint16_t rid, uint16_t lid) const {
  KIRU_CHECK(rid < size_ && lid < size_) << "no connection " << rid << " " << lid;
  const int default_cost = ReadUint16(default_costs_ + 2 * rid);
  const Row& row = rows_[rid];
  const size_t chunk = lid / 8;
  if (!row.chunk_bits.Get(chunk)) return default_cost;
  const size_t bit = 8 * row.chunk_bits.Rank1(chunk) + lid % 8;
  if (!row.compact_bits.Get(bit)) return default_cost;
  const size_t value = row.compact_bits.Rank1(bit);
  if (resolution_ == 1) return ReadUint16(row.values + 2 * value);
  const uint8_t stored = row.values[value];
  return (stored == kInvalidByteCost ? kInvalidCost : stored) * resolution_;
}

}  // namespace speech::kiru
