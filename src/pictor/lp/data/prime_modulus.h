// Products of residues modulo a prime below 2^31, for the eliminations that the exact signs run:
// modulo any such prime, and modulo 2^31 - 1, whose remainder takes a fold of the bits above the
// 31st in place of a division. Both take residues below the prime and give one.
#pragma once

#include <cstdint>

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

}  // namespace optimization::trelp
