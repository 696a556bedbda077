// An array of byte strings whose lengths are a base plus a whole number of steps, used in place.
//
// Image, little-endian: int32 byte length of the index bits, int32 base length b, int32 step
// length s, int32 0, the index bits, the element data. For each element the index bits hold a 0
// and then a 1 per extra step; element i starts at i * b + s * (1s before its 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vocalis/japanese/kiru/bit_vector_index.h"

namespace speech::kiru {

class BitVectorBasedArray {
 public:
  // The image must outlive the array. A header that breaks the form is logged and fails.
  bool Open(const uint8_t* image, size_t size);

  // Whether elements 0 to count - 1 are all in the image, which a reader checks once so that it
  // may then get any of them.
  bool Holds(size_t count) const;

  // Element i. An element that the image does not hold is fatal.
  std::string_view Get(size_t i) const;

 private:
  SimpleSuccinctBitVectorIndex index_;
  size_t base_length_ = 0;
  size_t step_length_ = 0;
  const uint8_t* data_ = nullptr;
  size_t data_size_ = 0;
};

}  // namespace speech::kiru
