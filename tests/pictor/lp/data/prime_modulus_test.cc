#include "pictor/lp/data/prime_modulus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace optimization::trelp {
namespace {

TEST(MersennePrime, MultipliesAsTheDivisionDoes) {
  constexpr uint64_t p = MersennePrime::p;
  const MersennePrime folded;
  const AnyPrime divided{p};
  // The residues at the edges, whose products come nearest a multiple of 2^31 or of p.
  std::vector<uint64_t> residues = {0, 1, 2, 3, p - 1, p - 2, p / 2, p / 2 + 1, 1u << 16, 46341};
  std::mt19937_64 random(7);
  for (int i = 0; i < 200; ++i) residues.push_back(random() % p);
  for (const uint64_t a : residues) {
    for (const uint64_t b : residues)
      ASSERT_EQ(folded.Mul(a, b), divided.Mul(a, b)) << a << " " << b;
  }
}

}  // namespace
}  // namespace optimization::trelp
