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

}  // namespace optimization::trelp::exact_residues
