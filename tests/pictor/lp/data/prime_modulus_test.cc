#include "pictor/lp/data/prime_modulus.h"

#include "pictor/lp/data/exact_residues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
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

namespace fraction_test {

using exact_residues::ResidueFraction;

// The residues of sign * (base + offset) modulo each prime, base given by its residues.
std::vector<uint64_t> Shifted(const std::vector<uint64_t>& primes,
                              const std::vector<uint64_t>& base, int64_t offset, int sign) {
  std::vector<uint64_t> residues(primes.size());
  for (size_t i = 0; i < primes.size(); ++i) {
    const uint64_t p = primes[i];
    const int64_t reduced = offset % static_cast<int64_t>(p);
    const uint64_t value =
        (base[i] + p + static_cast<uint64_t>(reduced + static_cast<int64_t>(p)) % p) % p;
    residues[i] = sign < 0 ? (p - value) % p : value;
  }
  return residues;
}

// The fast read tells the sign exactly where it tells one, and tells it wherever the integer is not
// too near 0 for its words; nearer 0 it declines, and the digits read it.
TEST(ResidueFraction, ReadsTheSignAndShareOfTheWholeReadOrDeclines) {
  std::mt19937_64 random(11);
  const std::vector<std::pair<size_t, size_t>> cases = {
      {1, 4}, {2, 4}, {3, 4}, {17, 4}, {17, 8}, {120, 4}, {120, 60}, {370, 4}, {370, 185}};
  for (const auto& counts : cases) {
    // Named apart: a lambda takes no structured binding in C++17.
    const size_t count = counts.first;
    const size_t words = counts.second;
    const std::vector<uint32_t>& all = exact_residues::Primes();
    ASSERT_GE(all.size(), count);
    std::vector<uint64_t> primes(all.begin(), all.begin() + count);
    std::vector<uint64_t> prefix_inverses(count);
    for (size_t k = 0; k < count; ++k) {
      prefix_inverses[k] = exact_residues::PrefixInverse(primes, k);
    }
    double product_bits = 0.0;
    for (const uint64_t p : primes) product_bits += std::log2(static_cast<double>(p));
    // Below this share (in bits) it may decline, and below the second it must.
    const double told_above = 110.0 - 64.0 * words;
    const double declined_below = 90.0 - 64.0 * words;
    const ResidueFraction fraction(primes, words);
    // The sign, and the bits of the share where told.
    int sign = 0;
    double share_bits = 0.0;
    const auto read = [&](const std::vector<uint64_t>& residues) {
      const int whole = exact_residues::SignFromResidues(residues, primes, prefix_inverses);
      double share = 0.0;
      int exponent = 0;
      const bool told = fraction.Read(residues.data(), sign, share, exponent);
      if (told) {
        EXPECT_EQ(sign, whole) << count << " " << words;
        share_bits = std::log2(share) + exponent;
      }
      return told;
    };
    const std::vector<uint64_t> zero(count, 0);
    ASSERT_TRUE(read(zero));
    EXPECT_EQ(sign, 0);
    for (const int s : {1, -1}) {
      // Powers of two from 1 to the edge of half the product, told with their share beyond the
      // words' reach and declined below it.
      for (int e = 0; e + 1.0 < product_bits; e += 7) {
        std::vector<uint64_t> power(count);
        for (size_t i = 0; i < count; ++i) power[i] = exact_residues::PowMod(2, e, primes[i]);
        const bool told = read(Shifted(primes, power, 0, s));
        const double bits = e - product_bits;
        if (bits > told_above) {
          ASSERT_TRUE(told) << count << " " << words << " " << e;
        }
        if (bits < declined_below) {
          EXPECT_FALSE(told) << count << " " << words << " " << e;
        }
        if (told) {
          EXPECT_EQ(sign, s);
          EXPECT_NEAR(share_bits, bits, 1e-9) << count << " " << words << " " << e;
        }
      }
      // The least integers other than 0.
      for (const int64_t small : {int64_t{1}, int64_t{2}, int64_t{1} << 40}) {
        if (std::log2(static_cast<double>(small)) - product_bits < declined_below) {
          EXPECT_FALSE(read(Shifted(primes, zero, small, s))) << count << " " << small;
        }
      }
    }
    // Near half of the product, on both sides of the integers that lie within it.
    std::vector<uint64_t> half(count);
    for (size_t i = 0; i < count; ++i) half[i] = (primes[i] - 1) / 2;
    for (const int64_t below : {int64_t{0}, int64_t{1}, int64_t{3}, int64_t{1} << 20}) {
      for (const int s : {1, -1}) {
        if (read(Shifted(primes, half, -below, s)) && product_bits > 60.0) {
          EXPECT_NEAR(share_bits, -1.0, 1e-9);
        }
      }
    }
    // At random: told nearly always, and as the digits tell it.
    int told = 0;
    for (int trial = 0; trial < 200; ++trial) {
      std::vector<uint64_t> residues(count);
      for (size_t i = 0; i < count; ++i) residues[i] = random() % primes[i];
      told += read(residues) ? 1 : 0;
    }
    EXPECT_GE(told, 195) << count;
  }
}

}  // namespace fraction_test

}  // namespace
}  // namespace optimization::trelp
