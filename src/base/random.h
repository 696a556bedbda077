// Repeatable pseudo-random numbers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace base {

// A source of random bits, and the distributions built on them.
class RandomBase {
 public:
  virtual ~RandomBase() = default;

  // A generator that continues with the same sequence.
  virtual std::unique_ptr<RandomBase> Clone() const = 0;

  virtual uint8_t Rand8() = 0;
  virtual uint16_t Rand16() = 0;
  virtual uint32_t Rand32() = 0;
  virtual uint64_t Rand64() = 0;

  // A negative length is fatal.
  std::string RandString(int desired_len);

  // Uniform in [0, n), and 0 for n = 0. A negative n is fatal.
  int32_t Uniform(int32_t n);
  uint64_t Uniform64(uint64_t n);

  // One draw modulo n, which is slightly biased; 0 for n = 0.
  uint32_t ModuloDraw(uint32_t n);

  // Uniform in [0, 1).
  float RandFloat();
  double RandDouble();
};

// The Mersenne twister MT19937.
class MTRandom final : public RandomBase {
 public:
  // The text's bytes, as zero-padded little-endian words, are the key. An empty text is fatal.
  explicit MTRandom(std::string_view seed_str);

  // A key of no words is fatal.
  MTRandom(const uint32_t* seed, int seed_length);

  // Clears the state, so that the sequence cannot be read back from freed memory.
  ~MTRandom() override;

  // Starts anew from one number.
  void Reseed(int32_t seed);

  std::unique_ptr<RandomBase> Clone() const override;
  uint8_t Rand8() override;
  uint16_t Rand16() override;
  uint32_t Rand32() override;
  uint64_t Rand64() override;

 private:
  static constexpr int kStateSize = 624;

  void FillState(uint32_t seed, uint32_t multiplier);
  void SeedFromKey(const uint32_t* seed, int seed_length);
  void Twist();

  std::array<uint32_t, kStateSize> state_;
  int index_ = kStateSize;
  uint32_t buffered_word_ = 0;  // Rand8() hands out its bytes from the lowest up.
  int buffered_bytes_ = 0;
};

}  // namespace base
