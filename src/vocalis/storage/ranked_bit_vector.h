// A BitVector that counts the set bits before any position in constant time. Stored as the
// BitVector; a 32-bit count and the 32-bit rank of every 256th bit; a 32-bit count and, in a byte
// each, the rank of every word within its block of 256 bits; and zeros up to a multiple of 4.
#pragma once

#include <cstdint>
#include <vector>

#include "vocalis/storage/bit_vector.h"

namespace speech::fenra {

class RankedBitVector {
 public:
  const BitVector& bits() const { return bits_; }
  uint32_t size() const { return bits_.size(); }
  bool Get(uint32_t index) const { return bits_.Get(index); }

  // After these two, call BuildRanks before ranking or writing.
  void Resize(uint32_t size, bool fill);
  void Set(uint32_t index) { bits_.Set(index); }
  void BuildRanks();

  // The number of set bits before `index`, which is at most the size of a vector that has been
  // sized.
  uint32_t Rank(uint32_t index) const {
    const uint32_t below = bits_.word(index / 32) & ((uint32_t{1} << index % 32) - 1);
    return block_ranks_[index / kBlockBits] + word_ranks_[index / 32] + __builtin_popcount(below);
  }

  // As BitVector::ReadMapped. It also fails when the stored ranks are not those of the bits, so
  // that a rank can serve as an index unchecked.
  bool ReadMapped(tts::FileResource& file);
  bool Write(tts::FileResource& file) const;
  uint32_t SerializedSize() const;

 private:
  static constexpr uint32_t kBlockBits = 256;
  static constexpr uint32_t kBlockWords = kBlockBits / 32;

  void ResetRanks();

  BitVector bits_;
  std::vector<uint32_t> block_ranks_;
  std::vector<uint8_t> word_ranks_;
};

}  // namespace speech::fenra
