// Products of residues modulo a prime below 2^31, for the eliminations that the exact signs run:
// modulo any such prime, and modulo 2^31 - 1, whose remainder takes a fold of the bits above the
// 31st in place of a division. Both take residues below the prime and give one. And the whole
// arithmetic modulo such a prime that the exact simplex runs, with quotients taken in doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace optimization::trelp {

struct AnyPrime {
  uint64_t p;
  uint64_t Mul(uint64_t a, uint64_t b) const { return a * b % p; }
};

struct MersennePrime {
  static constexpr uint64_t p = (uint64_t{1} << 31) - 1;
  uint64_t Mul(uint64_t a, uint64_t b) const {
    // a * b = high * 2^31 + low, and 2^31 is 1 modulo p. For residues below p, high lies below
    // p and low at most p, so that high + low lies below 2 p.
    const uint64_t product = a * b;
    const uint64_t folded = (product & p) + (product >> 31);
    return folded >= p ? folded - p : folded;
  }
};

// Arithmetic modulo a prime below 2^31, the quotient of a product taken in doubles: it is off by
// at most one, which one correction mends.
struct PrimeModulus {
  explicit PrimeModulus(uint64_t prime)
      : p(prime),
        inverse(1.0 / static_cast<double>(prime)),
        twice_inverse(2.0 / static_cast<double>(prime)) {}
  uint64_t Mul(uint64_t a, uint64_t b) const {
    // Residues lie below 2^31, so that their product and the quotient's fit a signed integer.
    const auto x = static_cast<int64_t>(a);
    const auto y = static_cast<int64_t>(b);
    const auto quotient =
        static_cast<int64_t>(static_cast<double>(x) * static_cast<double>(y) * inverse);
    int64_t remainder = x * y - quotient * static_cast<int64_t>(p);
    if (remainder < 0) remainder += static_cast<int64_t>(p);
    if (remainder >= static_cast<int64_t>(p)) remainder -= static_cast<int64_t>(p);
    return static_cast<uint64_t>(remainder);
  }
  // Any 64-bit value modulo p. Its quotient taken in doubles (from half the value, which a signed
  // conversion takes) lies within 2^-18 of the true one, below 2^34, so that the remainder lies in
  // [-p, 2 p) once the product wraps back.
  uint64_t Reduce(uint64_t x) const {
    const auto half = static_cast<int64_t>(x >> 1);
    const auto quotient =
        static_cast<uint64_t>(static_cast<int64_t>(static_cast<double>(half) * twice_inverse));
    const auto remainder = static_cast<int64_t>(x - quotient * p);
    const auto prime = static_cast<int64_t>(p);
    if (remainder < 0) return static_cast<uint64_t>(remainder + prime);
    if (remainder >= prime) return static_cast<uint64_t>(remainder - prime);
    return static_cast<uint64_t>(remainder);
  }
  // The sum of a[i] b[i] over n terms modulo p, for numbers below 2^31 and fewer than 2^32 terms.
  // Four products stay below 2^64 and take one reduction. Past them, each product, below 2^62,
  // splits into its low 32 bits and the rest, and the two halves are summed apart, which no run
  // of terms carries past 2^64: only the two sums are reduced, the high one shifted back up.
  uint64_t Dot(const uint64_t* a, const uint64_t* b, size_t n) const {
    if (n <= 4) {
      uint64_t sum = 0;
      for (size_t i = 0; i < n; ++i) sum += a[i] * b[i];
      return Reduce(sum);
    }
    constexpr uint64_t kLow = (uint64_t{1} << 32) - 1;
    uint64_t low = 0;
    uint64_t high = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint64_t product = a[i] * b[i];
      low += product & kLow;
      high += product >> 32;
    }
    // Both residues lie below 2^31, so that the sum lies below 2^64.
    return Reduce((Reduce(high) << 32) + Reduce(low));
  }
  uint64_t Add(uint64_t a, uint64_t b) const {
    const uint64_t sum = a + b;
    return sum >= p ? sum - p : sum;
  }
  uint64_t Sub(uint64_t a, uint64_t b) const { return a >= b ? a - b : a + p - b; }
  uint64_t Neg(uint64_t a) const { return a == 0 ? 0 : p - a; }
  uint64_t Pow(uint64_t base, uint64_t exponent) const {
    uint64_t result = 1;
    base %= p;
    for (; exponent > 0; exponent >>= 1) {
      if (exponent & 1) result = Mul(result, base);
      base = Mul(base, base);
    }
    return result;
  }
  // By Euclid's algorithm, which takes far fewer steps than the power p - 2; 0 has none, and
  // gives 0.
  uint64_t Inverse(uint64_t value) const {
    uint32_t remainder = static_cast<uint32_t>(p);
    uint32_t next_remainder = static_cast<uint32_t>(value % p);
    // Coefficients of value that give each remainder modulo p, within p in size.
    int64_t coefficient = 0;
    int64_t next_coefficient = 1;
    while (next_remainder != 0) {
      const uint32_t quotient = remainder / next_remainder;
      remainder -= quotient * next_remainder;
      std::swap(remainder, next_remainder);
      coefficient -= static_cast<int64_t>(quotient) * next_coefficient;
      std::swap(coefficient, next_coefficient);
    }
    if (remainder != 1) return 0;
    return static_cast<uint64_t>(coefficient < 0 ? coefficient + static_cast<int64_t>(p)
                                                 : coefficient);
  }

  uint64_t p;
  double inverse;
  double twice_inverse;
};

}  // namespace optimization::trelp
