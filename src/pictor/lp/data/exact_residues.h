// The modular arithmetic that the exact signs and the exact simplex share: the primes below 2^31
// that integers are held modulo, the split of a double into an odd integer and a power of two, and
// the sign of an integer read from its residues.
#pragma once

#include <cstdint>
#include <vector>

namespace optimization::trelp::exact_residues {

// Each prime holds more than this many bits of an integer.
constexpr double kBitsPerPrime = 30.0;

// The primes in [2^31 - 2^17, 2^31), largest first.
const std::vector<uint32_t>& Primes();

// The first of them, 2^31 - 1, which the checks that take one prime alone use without sieving
// the others.
constexpr uint32_t kFirstPrime = (uint32_t{1} << 31) - 1;

uint64_t MulMod(uint64_t a, uint64_t b, uint64_t p);
uint64_t PowMod(uint64_t base, uint64_t exponent, uint64_t p);
uint64_t InverseMod(uint64_t value, uint64_t p);
int BitLength(uint64_t value);

// |value| = mantissa * 2^exponent with an odd mantissa below 2^53, for a finite value other
// than 0.
void Decompose(double value, uint64_t& mantissa, int& exponent);

// The sign of the integer whose residues modulo the first primes are `residues`, known to lie
// within half their product, with PrefixInverse() of each prime.
int SignFromResidues(const std::vector<uint64_t>& residues, const std::vector<uint64_t>& primes,
                     const std::vector<uint64_t>& prefix_inverses);

// The bits of the product of the lengths of the lines that have entries, from the bits of each
// one's largest entry and their count.
double LengthBits(const std::vector<double>& line_bits, const std::vector<int>& line_entries);

// How many primes hold an integer of at most that many bits with its sign.
int PrimesFor(double bound_bits);

// The inverse modulo primes[k] of the product of the primes before it.
uint64_t PrefixInverse(const std::vector<uint64_t>& primes, size_t k);

// Reads an integer held by its residues modulo some primes as the share of their product M that it
// is: x / M is the sum of each residue times the inverse of M / p modulo p, over p, modulo 1. Held
// in fixed point of some words of 64 bits, that takes a multiplication a word and prime, where the
// mixed-radix digits take one for every pair of primes. It tells the sign and size of an integer
// that lies within half of M, but for one too near 0 for the fixed point to tell apart: one whose
// share is below about 2^(96 - 64 words) for a few hundred primes.
class ResidueFraction {
 public:
  ResidueFraction() = default;
  ResidueFraction(const std::vector<uint64_t>& primes, size_t words);

  size_t size() const { return primes_.size(); }
  size_t words() const { return words_; }

  // The integer's sign and |x| / M = fraction * 2^exponent, the fraction in [0.5, 1), within a
  // relative error of kShareError, from its residues modulo each of the primes (each below its
  // prime); false where |x| / M is too small to tell so. An integer of residues 0 has sign 0 and
  // fraction 0.
  bool Read(const uint64_t* residues, int& sign, double& fraction, int& exponent) const;

  static constexpr double kShareError = 0x1p-51;

 private:
  std::vector<uint64_t> primes_;
  size_t words_ = 0;
  // The inverse of M / p modulo each p, and 2^(64 words) / p rounded down, least significant word
  // first.
  std::vector<uint64_t> inverses_;
  std::vector<uint64_t> reciprocals_;
};

}  // namespace optimization::trelp::exact_residues
