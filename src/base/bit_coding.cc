#include "base/bit_coding.h"

#include <array>

#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/coding/bitcoding"

namespace base {
namespace {

constexpr int kWordBits = 32;

constexpr int FloorLog2(uint32_t value) { return kWordBits - 1 - __builtin_clz(value); }

constexpr uint64_t LowBits(int count) { return (uint64_t{1} << count) - 1; }

struct GammaCode {
  uint16_t bits;
  uint8_t length;
};

// The codes of 1 to 255, which are written in one step.
constexpr auto kSmallGammaCodes = [] {
  std::array<GammaCode, 256> codes{};
  for (uint32_t value = 1; value < codes.size(); ++value) {
    const int n = FloorLog2(value);
    codes[value].bits = LowBits(n) | (value & LowBits(n)) << (n + 1);
    codes[value].length = 2 * n + 1;
  }
  return codes;
}();

// Each code with its length must pack into one word: 24 bits of code, then the length.
constexpr bool CodesFitTwentyFourBits() {
  for (const GammaCode& code : kSmallGammaCodes) {
    if (code.length > 24) return false;
  }
  return true;
}
static_assert(CodesFitTwentyFourBits());

}  // namespace

// Each byte is stored once it is complete, rather than a 32-bit word at a time: the stored bytes
// are the little-endian bytes of those words either way, and after Align() they are the same.
void BitEncoder::PutBits(uint32_t value, int count) {
  pending_ |= (value & LowBits(count)) << pending_count_;
  for (pending_count_ += count; pending_count_ >= 8; pending_count_ -= 8) {
    bytes_ += static_cast<char>(pending_);
    pending_ >>= 8;
  }
}

void BitEncoder::PutGamma(uint32_t value) {
  // 0 has no code, and its logarithm would be undefined.
  CHECK(value >= 1);
  if (value < kSmallGammaCodes.size()) {
    PutBits(kSmallGammaCodes[value].bits, kSmallGammaCodes[value].length);
    return;
  }
  const int n = FloorLog2(value);
  PutBits(LowBits(n), n + 1);
  PutBits(value, n);
}

void BitEncoder::Align(bool pad_bit) { PutBits(pad_bit ? 0xFF : 0, (8 - pending_count_) % 8); }

bool BitDecoder::GetBits(int count, uint32_t* value) {
  if (position_ + count > bytes_.size() * uint64_t{8}) return false;
  *value = 0;
  for (int i = 0; i < count; ++i, ++position_) {
    const uint32_t byte = static_cast<uint8_t>(bytes_[position_ / 8]);
    *value |= (byte >> position_ % 8 & 1) << i;
  }
  return true;
}

bool BitDecoder::GetGamma(uint32_t* value) {
  // A run of 32 ones or more is refused: its value would not fit the word.
  uint32_t bit;
  for (int n = 0; n < kWordBits && GetBits(1, &bit); ++n) {
    if (bit == 1) continue;
    if (!GetBits(n, value)) return false;
    *value |= uint32_t{1} << n;
    return true;
  }
  return false;
}

namespace {

// The table is checked once, at load: its codes of 1 to 255, written one after another, must read
// back as those values.
bool CheckSmallGammaCodes() {
  BitEncoder be;
  for (uint32_t i = 1; i < kSmallGammaCodes.size(); ++i) be.PutGamma(i);
  be.Align();
  BitDecoder bd(be.bytes());
  for (uint32_t i = 1; i < kSmallGammaCodes.size(); ++i) {
    uint32_t v = 0;
    CHECK(bd.GetGamma(&v));
    CHECK(v == i);
  }
  return true;
}

[[maybe_unused]] const bool kSmallGammaCodesChecked = CheckSmallGammaCodes();

}  // namespace

}  // namespace base
