// Rank and select over a bit vector inside a tokenizer image, used in place. Bit k of the vector
// is bit k mod 8 of byte k / 8; the vector is a whole number of 32-bit words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace speech::kiru {

class SimpleSuccinctBitVectorIndex {
 public:
  // `data` must outlive the index. A length that is not a whole number of words is fatal.
  void Init(const uint8_t* data, size_t byte_length);

  size_t bit_count() const { return words_ * 32; }
  bool Get(size_t k) const { return (data_[k / 8] >> (k % 8)) & 1; }

  // The number of 1 bits below position n (n at most bit_count()).
  size_t Rank1(size_t n) const;
  size_t Rank0(size_t n) const { return n - Rank1(n); }

  // The position of the n-th 0 or 1 bit, counting n from 1; bit_count() when there is none.
  size_t Select0(size_t n) const;
  size_t Select1(size_t n) const;

 private:
  uint32_t Word(size_t w) const;
  template <bool kOnes>
  size_t Select(size_t n) const;

  const uint8_t* data_ = nullptr;
  size_t words_ = 0;
  std::vector<uint32_t> ones_before_;  // per word, and the total at the end
};

}  // namespace speech::kiru
