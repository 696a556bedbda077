// Bit streams, filled from each byte's least significant end, with Elias gamma codes.
//
// The gamma code of v, with n = floor(log2 v), is n ones, a zero, and the low n bits of v.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

class BitEncoder {
 public:
  // Writes the low `count` bits of the value; `count` is 0 to 32.
  void PutBits(uint32_t value, int count);

  // The value must be at least 1.
  void PutGamma(uint32_t value);

  // Pads up to the next byte boundary, after which bytes() holds all that was written.
  void Align(bool pad_bit = false);

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  uint64_t pending_ = 0;
  int pending_count_ = 0;
};

// Reads bytes that it does not own. Each read returns false when the input runs out.
class BitDecoder {
 public:
  explicit BitDecoder(std::string_view bytes) : bytes_(bytes) {}

  bool GetBits(int count, uint32_t* value);
  bool GetGamma(uint32_t* value);

 private:
  std::string_view bytes_;
  uint64_t position_ = 0;  // In bits.
};

}  // namespace base
