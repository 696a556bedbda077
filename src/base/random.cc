#include "base/random.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "base/logging.h"
#include "base/numeric.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/random/random_base"

namespace base {
namespace {

constexpr uint32_t kKeyBaseSeed = 19650218;
constexpr uint32_t kFillMultiplier = 1812433253;
constexpr uint32_t kKeyMultiplier = 1664525;
constexpr uint32_t kFinalMultiplier = 1566083941;

constexpr int kTwistOffset = 397;
constexpr uint32_t kTwistMatrix = 0x9908B0DF;
constexpr uint32_t kTopBit = 0x80000000;

// Volatile stores, which the compiler keeps although the words are not read again.
void ClearWords(uint32_t* words, size_t count) {
  volatile uint32_t* const cleared = words;
  for (size_t i = 0; i < count; ++i) cleared[i] = 0;
}

uint32_t Scramble(uint32_t word, uint32_t multiplier) { return (word ^ word >> 30) * multiplier; }

template <typename Word, typename Draw>
Word UnbiasedBelow(Word n, Draw draw) {
  Word value = draw();
  if (n == 0) return 0;
  if ((n & (n - 1)) == 0) return value & (n - 1);
  // Without its lowest values, the range of a word is a multiple of n.
  const Word lowest_accepted = std::numeric_limits<Word>::max() % n + 1;
  while (value < lowest_accepted) value = draw();
  return value % n;
}

}  // namespace

std::string RandomBase::RandString(int desired_len) {
  CHECK(desired_len >= 0);
  std::string text(desired_len, '\0');
  for (char& c : text) c = static_cast<char>(Rand8());
  return text;
}

int32_t RandomBase::Uniform(int32_t n) {
  CHECK(0 <= n);
  return UnbiasedBelow<uint32_t>(n, [this] { return Rand32(); });
}

uint64_t RandomBase::Uniform64(uint64_t n) {
  return UnbiasedBelow(n, [this] { return Rand64(); });
}

uint32_t RandomBase::ModuloDraw(uint32_t n) {
  const uint32_t value = Rand32();
  return n == 0 ? 0 : value % n;
}

// Both put random bits into the mantissa of 1.0, which gives a number in [1, 2).
float RandomBase::RandFloat() {
  return BitCast<float>(BitCast<uint32_t>(1.0f) | (Rand32() & 0x7FFFFF)) - 1.0f;
}

double RandomBase::RandDouble() {
  const uint64_t high = Rand32() & 0xFFFFF;
  return BitCast<double>(BitCast<uint64_t>(1.0) | high << 32 | Rand32()) - 1.0;
}

// The generator's lines name a source of their own.
#undef LOG_SOURCE
#define LOG_SOURCE "util/random/mt_random"

MTRandom::MTRandom(std::string_view seed_str) {
  CHECK(seed_str.length() > 0) << ": MTRandom can not be initialized with an empty string";
  std::vector<uint32_t> key((seed_str.size() + 3) / 4);
  std::memcpy(key.data(), seed_str.data(), seed_str.size());
  SeedFromKey(key.data(), key.size());
  ClearWords(key.data(), key.size());
}

MTRandom::MTRandom(const uint32_t* seed, int seed_length) { SeedFromKey(seed, seed_length); }

MTRandom::~MTRandom() {
  ClearWords(state_.data(), state_.size());
  ClearWords(&buffered_word_, 1);
}

void MTRandom::Reseed(int32_t seed) { FillState(seed, kKeyMultiplier); }

void MTRandom::FillState(uint32_t seed, uint32_t multiplier) {
  state_[0] = seed;
  for (int i = 1; i < kStateSize; ++i) state_[i] = Scramble(state_[i - 1], multiplier) + i;
  index_ = kStateSize;
  buffered_bytes_ = 0;
}

void MTRandom::SeedFromKey(const uint32_t* seed, int seed_length) {
  CHECK(seed_length > 0);
  FillState(kKeyBaseSeed, kFillMultiplier);

  int i = 1;
  const auto mix_next_word = [&](uint32_t multiplier, uint32_t addend) {
    state_[i] = (state_[i] ^ Scramble(state_[i - 1], multiplier)) + addend;
    if (++i == kStateSize) {
      state_[0] = state_[kStateSize - 1];
      i = 1;
    }
  };
  for (int step = 0; step < std::max(kStateSize, seed_length); ++step) {
    const int key_index = step % seed_length;
    mix_next_word(kKeyMultiplier, seed[key_index] + key_index);
  }
  for (int step = 1; step < kStateSize; ++step) mix_next_word(kFinalMultiplier, -i);
  state_[0] = kTopBit;
}

// In place, word by word: the words past the offset, and the next one of the last word, are those
// already twisted. The three ranges spare every index its wrap around the state.
void MTRandom::Twist() {
  const auto twist = [this](int i, int next, int far) {
    const uint32_t joined = (state_[i] & kTopBit) | (state_[next] & ~kTopBit);
    state_[i] = state_[far] ^ joined >> 1 ^ (joined & 1 ? kTwistMatrix : 0);
  };
  int i = 0;
  for (; i < kStateSize - kTwistOffset; ++i) twist(i, i + 1, i + kTwistOffset);
  for (; i < kStateSize - 1; ++i) twist(i, i + 1, i + kTwistOffset - kStateSize);
  twist(kStateSize - 1, 0, kTwistOffset - 1);
  index_ = 0;
}

std::unique_ptr<RandomBase> MTRandom::Clone() const { return std::make_unique<MTRandom>(*this); }

uint8_t MTRandom::Rand8() {
  if (buffered_bytes_ > 0) {
    buffered_word_ >>= 8;
    --buffered_bytes_;
  } else {
    buffered_word_ = Rand32();
    buffered_bytes_ = 3;
  }
  return static_cast<uint8_t>(buffered_word_);
}

uint16_t MTRandom::Rand16() {
  const uint16_t high = Rand8();
  return high << 8 | Rand8();
}

uint32_t MTRandom::Rand32() {
  if (index_ == kStateSize) Twist();
  uint32_t word = state_[index_++];
  word ^= word >> 11;
  word ^= word << 7 & 0x9D2C5680;
  word ^= word << 15 & 0xEFC60000;
  return word ^ word >> 18;
}

uint64_t MTRandom::Rand64() {
  const uint64_t high = Rand32();
  return high << 32 | Rand32();
}

}  // namespace base
