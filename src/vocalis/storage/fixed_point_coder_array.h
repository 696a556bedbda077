// A packed array of signed fixed-point numbers, decoded on access: the weights of the statistical
// models. Stored as three 32-bit numbers (integer bits, fraction bits, count) and a
// ShrunkArrayStorage. Each element is a two's-complement number of a sign bit, the integer bits and
// the fraction bits, 8, 16 or 32 in all, with its bytes in reverse order.
#pragma once

#include <cstdint>
#include <vector>

#include "vocalis/storage/shrunk_array_storage.h"

namespace speech::fenra {

class FixedPointDecoder;

class FixedPointCoderArray {
 public:
  // Fails on a short file, keeping the header numbers read before its end; fails, leaving the array
  // empty, on a negative number, more than 64 bits per value or a count that the words cannot
  // hold. Only the storage logs; the caller reports the failure.
  bool Read(tts::FileResource& file);

  int32_t num_values() const { return num_values_; }

  // Both log an ERROR line and return false when a value is missing or the width is unusable.
  bool Get(int index, float* value) const;
  bool GetAll(std::vector<float>* values) const;

 private:
  bool CheckEncoding() const;
  bool Decode(const FixedPointDecoder& decoder, int index, float* value) const;

  int32_t integer_bits_ = 0;
  int32_t fraction_bits_ = 0;
  int32_t num_values_ = 0;
  // The width of a value, the three above and a sign bit: set when a header is read whole, 0 until
  // then.
  int32_t encoding_bits_ = 0;
  ShrunkArrayStorage storage_;
};

}  // namespace speech::fenra
