#include "pictor/lp/data/prime_modulus.h"

#include "pictor/lp/data/exact_residues.h"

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

// Whether n has a factor below its square root, by trial division.
bool IsPrimeByDivision(uint32_t n) {
  if (n % 2 == 0) return n == 2;
  for (uint32_t f = 3; f <= n / f; f += 2) {
    if (n % f == 0) return false;
  }
  return n > 1;
}

TEST(ExactResidues, PrimesAreEveryPrimeOfTheirWindowLargestFirst) {
  constexpr uint32_t kCeiling = uint32_t{1} << 31;
  constexpr uint32_t kLow = kCeiling - (uint32_t{1} << 17);
  const std::vector<uint32_t>& primes = exact_residues::Primes();
  ASSERT_FALSE(primes.empty());
  EXPECT_EQ(primes.front(), exact_residues::kFirstPrime);
  size_t next = 0;
  for (uint32_t n = kCeiling - 1; n >= kLow; --n) {
    if (next < primes.size() && primes[next] == n) {
      ASSERT_TRUE(IsPrimeByDivision(n)) << n;
      ++next;
    } else {
      ASSERT_FALSE(IsPrimeByDivision(n)) << n << " is missing";
    }
  }
  EXPECT_EQ(next, primes.size());
}

// The edges of the residues, whose products come nearest a multiple of 2^31 or of the prime, and
// random ones.
std::vector<uint64_t> ResiduesOf(uint64_t p, uint64_t seed) {
  std::vector<uint64_t> residues = {0, 1, 2, 3, p - 1, p - 2, p / 2, p / 2 + 1, 1u << 16, 46341};
  std::mt19937_64 random(seed);
  for (int i = 0; i < 200; ++i) residues.push_back(random() % p);
  return residues;
}

TEST(PrimeModulus, AgreesWithDivisionOnEveryOperation) {
  // The first primes that the exact simplex takes, 2^31 - 1 the first of them, and the least.
  const std::vector<uint32_t>& primes = exact_residues::Primes();
  for (const uint64_t p : {uint64_t{primes[0]}, uint64_t{primes[1]}, uint64_t{primes.back()}}) {
    const PrimeModulus modulus(p);
    const std::vector<uint64_t> residues = ResiduesOf(p, p);
    for (const uint64_t a : residues) {
      for (const uint64_t b : residues) {
        ASSERT_EQ(modulus.Mul(a, b), a * b % p) << p << ": " << a << " " << b;
        // A residue plus a product of two, as the elimination adds them.
        ASSERT_EQ(modulus.Reduce(a + a * b), (a + a * b) % p) << p << ": " << a << " " << b;
      }
      const uint64_t inverse = modulus.Inverse(a);
      ASSERT_EQ(a == 0 ? 0 : inverse * a % p, a == 0 ? 0 : 1) << p << ": " << a;
      ASSERT_EQ(inverse, modulus.Pow(a, p - 2)) << p << ": " << a;
    }
    // Values up to 2^64 - 1, where the quotient taken in doubles rounds most.
    std::mt19937_64 random(p);
    for (uint64_t x : {~uint64_t{0}, ~uint64_t{0} - 1, uint64_t{1} << 63, (uint64_t{1} << 63) - 1,
                       p * (~uint64_t{0} / p), p * (~uint64_t{0} / p) - 1}) {
      ASSERT_EQ(modulus.Reduce(x), x % p) << p << ": " << x;
    }
    for (int i = 0; i < 10000; ++i) {
      const uint64_t x = random();
      ASSERT_EQ(modulus.Reduce(x), x % p) << p << ": " << x;
    }
  }
}

TEST(PrimeModulus, DotProductsAgreeWithTermByTermSums) {
  const uint64_t p = exact_residues::Primes()[1];
  const PrimeModulus modulus(p);
  std::mt19937_64 random(11);
  // Short and long runs, and terms at the top of the range, whose halves' sums grow fastest.
  for (const size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 33, 100, 1000}) {
    for (const bool largest : {true, false}) {
      std::vector<uint64_t> a(n);
      std::vector<uint64_t> b(n);
      uint64_t expected = 0;
      for (size_t i = 0; i < n; ++i) {
        a[i] = largest ? p - 1 - i : random() % p;
        b[i] = largest ? p - 1 : random() % p;
        expected = (expected + a[i] * b[i] % p) % p;
      }
      ASSERT_EQ(modulus.Dot(a.data(), b.data(), n), expected) << n;
    }
  }
}

}  // namespace
}  // namespace optimization::trelp
