#include "vocalis/japanese/kiru/bit_vector_index.h"

#include <algorithm>

#include "base/bytes.h"
#include "vocalis/japanese/kiru/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "ime/kiru/storage/louds/simple_succinct_bit_vector_index"

namespace speech::kiru {

void SimpleSuccinctBitVectorIndex::Init(const uint8_t* data, size_t byte_length) {
  KIRU_CHECK_EQ(byte_length % 4, 0u) << "bit vectors are whole 32-bit words";
  data_ = data;
  words_ = byte_length / 4;
  ones_before_.assign(words_ + 1, 0);
  for (size_t w = 0; w < words_; ++w) {
    ones_before_[w + 1] = ones_before_[w] + __builtin_popcount(Word(w));
  }
}

uint32_t SimpleSuccinctBitVectorIndex::Word(size_t w) const {
  return base::LoadLittleEndian<uint32_t>(data_ + 4 * w);
}

size_t SimpleSuccinctBitVectorIndex::Rank1(size_t n) const {
  const size_t w = n / 32;
  const size_t bits = n % 32;
  if (bits == 0) return ones_before_[w];
  return ones_before_[w] + __builtin_popcount(Word(w) & ((uint32_t{1} << bits) - 1));
}

template <bool kOnes>
size_t SimpleSuccinctBitVectorIndex::Select(size_t n) const {
  auto before = [this](size_t w) { return kOnes ? ones_before_[w] : 32 * w - ones_before_[w]; };
  if (n == 0 || before(words_) < n) return bit_count();
  // The last word with fewer than n such bits before it holds the n-th.
  size_t low = 0;
  size_t high = words_;
  while (high - low > 1) {
    const size_t middle = (low + high) / 2;
    (before(middle) < n ? low : high) = middle;
  }
  uint32_t word = kOnes ? Word(low) : ~Word(low);
  for (size_t left = n - before(low); left > 1; --left) word &= word - 1;
  return 32 * low + __builtin_ctz(word);
}

size_t SimpleSuccinctBitVectorIndex::Select0(size_t n) const { return Select<false>(n); }
size_t SimpleSuccinctBitVectorIndex::Select1(size_t n) const { return Select<true>(n); }

}  // namespace speech::kiru
