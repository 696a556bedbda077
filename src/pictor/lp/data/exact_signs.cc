#include "pictor/lp/data/exact_signs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "pictor/lp/data/exact_residues.h"
#include "pictor/lp/data/prime_modulus.h"

namespace optimization::trelp {
namespace exact_residues {

// The primes lie in [2^31 - kPrimeWindow, 2^31), so that each holds more than 30 bits of a
// determinant and a product of two residues fits 64 bits on every target.
constexpr uint32_t kPrimeCeiling = 1u << 31;
constexpr uint32_t kPrimeWindow = 1u << 17;

const std::vector<uint32_t>& Primes() {
  // A sieve of the window's odd numbers alone, a byte each: every composite below 2^31 has an odd
  // factor below 46341 but for the even ones. Made once a process, it is the first exact check's
  // fixed cost, so it marks no even number and no multiple of a composite factor.
  static const std::vector<uint32_t>* const primes = [] {
    constexpr uint32_t kLargestFactor = 46341;
    constexpr uint32_t low = kPrimeCeiling - kPrimeWindow;
    // small_composite[i] for the odd number 2 i + 1.
    std::vector<uint8_t> small_composite(kLargestFactor / 2 + 1, 0);
    // composite[i] for the odd number low + 2 i + 1.
    std::vector<uint8_t> composite(kPrimeWindow / 2, 0);
    for (uint32_t factor = 3; factor <= kLargestFactor; factor += 2) {
      if (small_composite[factor / 2]) continue;
      for (uint32_t multiple = factor * factor; multiple <= kLargestFactor;
           multiple += 2 * factor) {
        small_composite[multiple / 2] = 1;
      }
      // The first odd multiple above low; low is even.
      uint64_t first = (static_cast<uint64_t>(low) + factor - 1) / factor * factor;
      if (first % 2 == 0) first += factor;
      for (uint64_t multiple = first; multiple < kPrimeCeiling; multiple += 2 * factor) {
        composite[(multiple - low) / 2] = 1;
      }
    }
    auto* found = new std::vector<uint32_t>;
    for (uint32_t i = kPrimeWindow / 2; i-- > 0;) {
      if (!composite[i]) found->push_back(low + 2 * i + 1);
    }
    return found;
  }();
  return *primes;
}

uint64_t MulMod(uint64_t a, uint64_t b, uint64_t p) { return a * b % p; }

uint64_t PowMod(uint64_t base, uint64_t exponent, uint64_t p) {
  uint64_t result = 1 % p;
  base %= p;
  while (exponent > 0) {
    if (exponent & 1) result = MulMod(result, base, p);
    base = MulMod(base, base, p);
    exponent >>= 1;
  }
  return result;
}

uint64_t InverseMod(uint64_t value, uint64_t p) { return PowMod(value, p - 2, p); }

int BitLength(uint64_t value) {
  int bits = 0;
  while (value != 0) {
    ++bits;
    value >>= 1;
  }
  return bits;
}

// |value| = mantissa * 2^exponent with an odd mantissa below 2^53, for a finite value other
// than 0.
void Decompose(double value, uint64_t& mantissa, int& exponent) {
  // The fields of the double: 52 bits of fraction, 11 of biased exponent; a subnormal one has no
  // leading bit and the least exponent.
  constexpr int kFractionBits = 52;
  constexpr int kLeastExponent = -1074;
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const uint64_t fraction = bits & ((uint64_t{1} << kFractionBits) - 1);
  const int biased = static_cast<int>((bits >> kFractionBits) & 0x7ff);
  mantissa = biased == 0 ? fraction : fraction | (uint64_t{1} << kFractionBits);
  exponent = biased == 0 ? kLeastExponent : kLeastExponent + biased - 1;
  const int trailing_zeros = __builtin_ctzll(mantissa);
  mantissa >>= trailing_zeros;
  exponent += trailing_zeros;
}

// The sign of the integer whose residues modulo the first primes are `residues`, known to lie
// within half their product: its mixed-radix digits (Garner's), compared from the top with those
// of half the product, which are (p - 1) / 2 in every place.
int SignFromResidues(const std::vector<uint64_t>& residues, const std::vector<uint64_t>& primes,
                     const std::vector<uint64_t>& prefix_inverses) {
  const size_t count = residues.size();
  std::vector<uint64_t> digits(count);
  for (size_t k = 0; k < count; ++k) {
    const uint64_t p = primes[k];
    uint64_t prefix = 0;
    for (size_t i = k; i-- > 0;) prefix = (MulMod(prefix, primes[i] % p, p) + digits[i]) % p;
    digits[k] = MulMod((residues[k] % p + p - prefix) % p, prefix_inverses[k], p);
  }
  if (std::all_of(digits.begin(), digits.end(), [](uint64_t digit) { return digit == 0; })) {
    return 0;
  }
  for (size_t k = count; k-- > 0;) {
    const uint64_t half = (primes[k] - 1) / 2;
    if (digits[k] > half) return -1;
    if (digits[k] < half) return 1;
  }
  return 1;
}

// The bits of each entry of a system's terms, each shifted to its integer by `shifts`: of its
// largest term, and one more for each doubling of their count. Calls take(row, col, bits) once
// for each entry that has terms; `width` is the count of columns.
template <typename Term, typename Take>
void ForEachEntryBits(const std::vector<Term>& terms, const std::vector<int>& shifts, int width,
                      Take take) {
  std::vector<size_t> order(terms.size());
  std::iota(order.begin(), order.end(), 0);
  const auto key = [&](size_t index) {
    return static_cast<int64_t>(terms[index].row) * width + terms[index].col;
  };
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return key(x) < key(y); });
  for (size_t start = 0; start < order.size();) {
    size_t end = start;
    double bits = 0.0;
    while (end < order.size() && key(order[end]) == key(order[start])) {
      const Term& term = terms[order[end]];
      bits = std::max(bits, static_cast<double>(BitLength(term.mantissa_a) +
                                                BitLength(term.mantissa_b) + shifts[order[end]]));
      ++end;
    }
    bits += std::ceil(std::log2(static_cast<double>(end - start)));
    take(terms[order[start]].row, terms[order[start]].col, bits);
    start = end;
  }
}

// The bits of the product of the lengths of the lines (rows or columns) that have entries, from
// the bits of each one's largest entry and their count.
double LengthBits(const std::vector<double>& line_bits, const std::vector<int>& line_entries) {
  double bits = 0.0;
  for (size_t line = 0; line < line_bits.size(); ++line) {
    if (line_entries[line] > 0) {
      bits += line_bits[line] + 0.5 * std::log2(line_entries[line]) + 1.0;
    }
  }
  return bits;
}

// How many primes hold an integer of at most that many bits with its sign: their product must
// pass twice its bound.
int PrimesFor(double bound_bits) {
  return static_cast<int>(std::ceil((bound_bits + 2.0) / kBitsPerPrime));
}

// A term's value shifted to its integer, modulo p.
template <typename Term>
uint64_t ShiftedResidue(const Term& term, int shift, uint64_t p) {
  uint64_t value = MulMod(term.mantissa_a % p, term.mantissa_b % p, p);
  value = MulMod(value, PowMod(2, shift, p), p);
  return term.negative ? (p - value) % p : value;
}

// The inverse modulo primes[k] of the product of the primes before it, for the mixed-radix
// digits of SignFromResidues().
uint64_t PrefixInverse(const std::vector<uint64_t>& primes, size_t k) {
  uint64_t prefix = 1;
  for (size_t i = 0; i < k; ++i) prefix = MulMod(prefix, primes[i] % primes[k], primes[k]);
  return InverseMod(prefix, primes[k]);
}

namespace {

// The low word of u x v + add + carry, for u below 2^32, leaving the high word in `carry`; in
// words alone, since 32-bit targets have no wider integer.
uint64_t MultiplyAdd(uint64_t u, uint64_t v, uint64_t add, uint64_t& carry) {
  const uint64_t low = u * (v & 0xffffffffu);
  const uint64_t high = u * (v >> 32);
  uint64_t word = low + (high << 32);
  uint64_t over = (high >> 32) + (word < low);
  word += add;
  over += word < add;
  word += carry;
  over += word < carry;
  carry = over;
  return word;
}

}  // namespace

ResidueFraction::ResidueFraction(const std::vector<uint64_t>& primes, size_t words)
    : primes_(primes), words_(std::max<size_t>(words, 1)) {
  const size_t n = primes.size();
  const size_t kWords = words_;
  inverses_.resize(n);
  reciprocals_.resize(n * kWords);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t p = primes[i];
    uint64_t others = 1;
    for (size_t j = 0; j < n; ++j) {
      if (j != i) others = MulMod(others, primes[j] % p, p);
    }
    inverses_[i] = InverseMod(others, p);
    // 2^(64 words) / p by long division, the top word first, in halves of 32 bits (the primes lie
    // below 2^31, so a remainder shifted by a half still fits a word); 1 has no word of its own.
    uint64_t remainder = 1;
    for (size_t w = kWords; w-- > 0;) {
      uint64_t word = 0;
      for (int half = 0; half < 2; ++half) {
        const uint64_t dividend = remainder << 32;
        word = word << 32 | dividend / p;
        remainder = dividend % p;
      }
      reciprocals_[i * kWords + w] = word;
    }
  }
}

bool ResidueFraction::Read(const uint64_t* residues, int& sign, double& fraction,
                           int& exponent) const {
  constexpr double kHuge = 0x1p200;
  const size_t kWords = words_;
  const size_t n = primes_.size();
  // The sum modulo 1, in units of 2^(-64 words). Each reciprocal is rounded down by less than a
  // unit, so that the sum falls short of the exact one by less than `shortfall` units.
  std::vector<uint64_t> sum(kWords, 0);
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    if (residues[i] == 0) continue;
    any = true;
    const uint64_t u = MulMod(residues[i], inverses_[i], primes_[i]);
    const uint64_t* reciprocal = &reciprocals_[i * kWords];
    uint64_t carry = 0;
    for (size_t w = 0; w < kWords; ++w) sum[w] = MultiplyAdd(u, reciprocal[w], sum[w], carry);
  }
  if (!any) {
    sign = 0;
    fraction = 0.0;
    exponent = 0;
    return true;
  }
  double shortfall = 0.0;
  for (const uint64_t p : primes_) shortfall += static_cast<double>(p);
  // The share is told where it passes 2^56 times the shortfall, in units: then the shortfall and
  // the two roundings below leave a relative error under 2^-51.
  const double least = std::ldexp(shortfall, 56);
  const bool upper_half = (sum[kWords - 1] >> 63) != 0;
  if (upper_half) {
    // 1 - sum, in two's complement.
    bool borrow = true;
    for (size_t w = 0; w < kWords; ++w) {
      sum[w] = ~sum[w] + (borrow ? 1 : 0);
      borrow = borrow && sum[w] == 0;
    }
  }
  size_t top = kWords;
  while (top > 0 && sum[top - 1] == 0) --top;
  if (top == 0) return false;
  // The sum is lead * 2^(64 (top - 1)) units, within the words below the top two.
  double lead = static_cast<double>(sum[top - 1]);
  if (top >= 2) lead += std::ldexp(static_cast<double>(sum[top - 2]), -64);
  // Below 2^128 units it is weighed against the least in units; above, it passes it.
  const double units = top <= 2 ? std::ldexp(lead, 64 * (static_cast<int>(top) - 1)) : kHuge;
  if (!upper_half) {
    // Less than half: x lies in [sum, sum + shortfall) units, below half of M but where the
    // shortfall or the rounding may carry it there.
    if (units < least || (top == kWords && lead >= 0x1p63 - 0x1p14)) return false;
    sign = 1;
  } else {
    // At least half: |x| lies in (1 - sum - shortfall, 1 - sum].
    if (units < least + shortfall) return false;
    sign = -1;
  }
  fraction = std::frexp(lead, &exponent);
  exponent += 64 * (static_cast<int>(top) - 1 - static_cast<int>(kWords));
  return true;
}

}  // namespace exact_residues

namespace {
using namespace exact_residues;

// The work of an elimination modulo one prime of a system of that size and count of terms, in
// multiplications.
double EliminationWork(int size, size_t terms) {
  const double n = size;
  return n * n * (n + 1) / 3.0 + n * 64.0 + static_cast<double>(terms) * 40.0;
}

// Solves the system of `size` rows of `size` + 1 entries each, the last one the right-hand
// side's, by Gaussian elimination modulo the prime, with the determinant of the matrix; false
// where the matrix is singular modulo the prime. `matrix` is used up.
template <typename Prime>
bool Eliminate(const Prime prime, int size, std::vector<uint64_t>& matrix, uint64_t& determinant,
               std::vector<uint64_t>& solution) {
  const uint64_t p = prime.p;
  const int width = size + 1;
  std::vector<uint64_t> pivot_inverses(size);
  // The entries of the pivot's row that are not 0, from its pivot on: only they change the rows
  // below it.
  std::vector<int> pivot_entries;
  pivot_entries.reserve(width);
  solution.assign(size, 0);
  determinant = 1;
  for (int col = 0; col < size; ++col) {
    int pivot_row = col;
    while (pivot_row < size && matrix[static_cast<size_t>(pivot_row) * width + col] == 0) {
      ++pivot_row;
    }
    // Singular modulo p: the matrix is singular, or p divides its determinant, which no
    // determinant of the size of a basis does but by a chance of about one in 2^31.
    if (pivot_row == size) return false;
    if (pivot_row != col) {
      for (int j = 0; j < width; ++j) {
        std::swap(matrix[static_cast<size_t>(pivot_row) * width + j],
                  matrix[static_cast<size_t>(col) * width + j]);
      }
      determinant = (p - determinant) % p;
    }
    const uint64_t* pivot_line = &matrix[static_cast<size_t>(col) * width];
    determinant = prime.Mul(determinant, pivot_line[col]);
    pivot_inverses[col] = InverseMod(pivot_line[col], p);
    pivot_entries.clear();
    for (int j = col; j < width; ++j) {
      if (pivot_line[j] != 0) pivot_entries.push_back(j);
    }
    for (int row = col + 1; row < size; ++row) {
      uint64_t* line = &matrix[static_cast<size_t>(row) * width];
      if (line[col] == 0) continue;
      const uint64_t factor = prime.Mul(line[col], pivot_inverses[col]);
      for (const int j : pivot_entries) {
        const uint64_t product = prime.Mul(factor, pivot_line[j]);
        line[j] = line[j] >= product ? line[j] - product : line[j] + p - product;
      }
    }
  }
  for (int row = size; row-- > 0;) {
    const uint64_t* line = &matrix[static_cast<size_t>(row) * width];
    uint64_t sum = line[size];
    for (int j = row + 1; j < size; ++j) {
      if (line[j] != 0) sum = (sum + p - prime.Mul(line[j], solution[j])) % p;
    }
    solution[row] = prime.Mul(sum, pivot_inverses[row]);
  }
  return true;
}

bool EliminateModulo(uint64_t p, int size, std::vector<uint64_t>& matrix, uint64_t& determinant,
                     std::vector<uint64_t>& solution) {
  if (p == MersennePrime::p) return Eliminate(MersennePrime{}, size, matrix, determinant, solution);
  return Eliminate(AnyPrime{p}, size, matrix, determinant, solution);
}

// The exponents that a product of two doubles' odd mantissas may carry: each double's lies
// within [-1074, 1023].
constexpr int kLeastProductExponent = -2 * 1074;
constexpr int kMostProductExponent = 2 * 1023;

// 2^exponent modulo the first prime, for any exponent of a product of two doubles. A power of
// two is invertible modulo an odd prime, so that a term need not be shifted to an integer.
uint64_t PowerOfTwoModuloFirstPrime(int exponent) {
  static const std::vector<uint64_t>* const powers = [] {
    const uint64_t p = kFirstPrime;
    const uint64_t half = InverseMod(2, p);
    auto* table = new std::vector<uint64_t>(kMostProductExponent - kLeastProductExponent + 1);
    const auto at = [&](int power) -> uint64_t& { return (*table)[power - kLeastProductExponent]; };
    at(0) = 1;
    for (int power = 1; power <= kMostProductExponent; ++power) at(power) = at(power - 1) * 2 % p;
    for (int power = -1; power >= kLeastProductExponent; --power) {
      at(power) = MulMod(at(power + 1), half, p);
    }
    return table;
  }();
  return (*powers)[exponent - kLeastProductExponent];
}

}  // namespace

ExactSystem::ExactSystem(int size) : size_(size) {}

void ExactSystem::AddProduct(int row, int col, double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) {
    finite_ = false;
    return;
  }
  if (a == 0.0 || b == 0.0) return;
  Term term{row, col, (a < 0.0) != (b < 0.0), 0, 0, 0};
  int exponent_a = 0;
  int exponent_b = 0;
  Decompose(a, term.mantissa_a, exponent_a);
  Decompose(b, term.mantissa_b, exponent_b);
  term.exponent = exponent_a + exponent_b;
  terms_.push_back(term);
}

void ExactSystem::Shifts(std::vector<int>& shifts) const {
  // Each row, then each column, is divided by the least power of two of its terms, which leaves
  // every entry an integer and as few bits as that allows.
  constexpr int kNone = std::numeric_limits<int>::max();
  std::vector<int> row_least(size_, kNone);
  std::vector<int> col_least(size_ + 1, kNone);
  for (const Term& term : terms_) {
    row_least[term.row] = std::min(row_least[term.row], term.exponent);
  }
  for (const Term& term : terms_) {
    col_least[term.col] = std::min(col_least[term.col], term.exponent - row_least[term.row]);
  }
  shifts.resize(terms_.size());
  for (size_t index = 0; index < terms_.size(); ++index) {
    const Term& term = terms_[index];
    shifts[index] = term.exponent - row_least[term.row] - col_least[term.col];
  }
}

int ExactSystem::PrimesNeeded(std::vector<int>& shifts) const {
  Shifts(shifts);
  std::vector<double> row_bits(size_, 0.0);
  std::vector<double> col_bits(size_ + 1, 0.0);
  std::vector<int> row_entries(size_, 0);
  std::vector<int> col_entries(size_ + 1, 0);
  ForEachEntryBits(terms_, shifts, size_ + 1, [&](int row, int col, double bits) {
    row_bits[row] = std::max(row_bits[row], bits);
    col_bits[col] = std::max(col_bits[col], bits);
    ++row_entries[row];
    ++col_entries[col];
  });
  // Hadamard's bound: a determinant of any `size_` of the columns is at most the product of the
  // rows' lengths, and at most the product of the lengths of all columns that are not 0.
  const double by_rows = LengthBits(row_bits, row_entries);
  const double by_cols = LengthBits(col_bits, col_entries);
  return PrimesFor(std::min(by_rows, by_cols));
}

double ExactSystem::WorkFor(int unknowns) const {
  std::vector<int> shifts;
  return WorkWith(PrimesNeeded(shifts), unknowns);
}

double ExactSystem::WorkWith(int prime_count, int unknowns) const {
  const double primes = prime_count;
  return primes * EliminationWork(size_, terms_.size()) + primes * primes * (1 + unknowns);
}

bool ExactSystem::SolveModulo(uint64_t p, const std::vector<int>& shifts, uint64_t& determinant,
                              std::vector<uint64_t>& solution) const {
  const int width = size_ + 1;
  std::vector<uint64_t> matrix(static_cast<size_t>(size_) * width, 0);
  for (size_t index = 0; index < terms_.size(); ++index) {
    const Term& term = terms_[index];
    uint64_t& entry = matrix[static_cast<size_t>(term.row) * width + term.col];
    entry = (entry + ShiftedResidue(term, shifts[index], p)) % p;
  }
  return EliminateModulo(p, size_, matrix, determinant, solution);
}

bool ExactSystem::MayDifferFromZero(int unknown) const {
  if (!finite_ || size_ == 0) return true;
  std::vector<int> shifts;
  Shifts(shifts);
  uint64_t determinant = 0;
  std::vector<uint64_t> solution;
  if (!SolveModulo(kFirstPrime, shifts, determinant, solution)) return true;
  return solution[unknown] != 0;
}

bool ExactSystem::SolutionSigns(const std::vector<int>& unknowns, double max_work,
                                std::vector<int>& signs) const {
  if (!finite_ || size_ == 0) return false;
  const double n = size_;
  if (n * n * n / 3.0 > max_work) return false;
  std::vector<int> shifts;
  const int prime_count = PrimesNeeded(shifts);
  if (prime_count > static_cast<int>(Primes().size()) ||
      WorkWith(prime_count, static_cast<int>(unknowns.size())) > max_work) {
    return false;
  }
  std::vector<uint64_t> primes(Primes().begin(), Primes().begin() + prime_count);
  // The residues of the determinant, and of each asked-for unknown times it (the determinant of
  // the matrix with that unknown's column replaced by the right-hand side).
  std::vector<uint64_t> determinant_residues(prime_count);
  std::vector<std::vector<uint64_t>> numerator_residues(unknowns.size(),
                                                        std::vector<uint64_t>(prime_count));
  std::vector<uint64_t> solution;
  for (int k = 0; k < prime_count; ++k) {
    const uint64_t p = primes[k];
    uint64_t determinant = 0;
    if (!SolveModulo(p, shifts, determinant, solution)) return false;
    determinant_residues[k] = determinant;
    for (size_t u = 0; u < unknowns.size(); ++u) {
      numerator_residues[u][k] = MulMod(determinant, solution[unknowns[u]], p);
    }
  }
  std::vector<uint64_t> prefix_inverses(prime_count);
  for (int k = 0; k < prime_count; ++k) prefix_inverses[k] = PrefixInverse(primes, k);
  const int determinant_sign = SignFromResidues(determinant_residues, primes, prefix_inverses);
  if (determinant_sign == 0) return false;
  signs.resize(unknowns.size());
  for (size_t u = 0; u < unknowns.size(); ++u) {
    signs[u] = determinant_sign * SignFromResidues(numerator_residues[u], primes, prefix_inverses);
  }
  return true;
}

ModularUnknown::ModularUnknown(const ExactSystem& matrix, int unknown) {
  const int size = matrix.size_;
  if (!matrix.finite_ || size == 0) return;
  const uint64_t p = kFirstPrime;
  // The unknown is w . b for the right-hand side b, where w solves M^T w = e_unknown.
  const int width = size + 1;
  std::vector<uint64_t> transposed(static_cast<size_t>(size) * width, 0);
  for (const ExactSystem::Term& term : matrix.terms_) {
    if (term.col == size) continue;
    uint64_t& entry = transposed[static_cast<size_t>(term.col) * width + term.row];
    entry = (entry + Residue(term)) % p;
  }
  transposed[static_cast<size_t>(unknown) * width + size] = 1;
  uint64_t determinant = 0;
  decidable_ = EliminateModulo(p, size, transposed, determinant, row_of_inverse_);
}

bool ModularUnknown::MayDifferFromZero(const ExactSystem& right_hand_side) const {
  if (!decidable_ || !right_hand_side.finite_) return true;
  const uint64_t p = kFirstPrime;
  const int size = static_cast<int>(row_of_inverse_.size());
  uint64_t unknown = 0;
  for (const ExactSystem::Term& term : right_hand_side.terms_) {
    if (term.col != size) continue;
    unknown = (unknown + MulMod(row_of_inverse_[term.row], Residue(term), p)) % p;
  }
  return unknown != 0;
}

uint64_t ModularUnknown::Residue(const ExactSystem::Term& term) {
  const uint64_t p = kFirstPrime;
  const uint64_t value = MulMod(MulMod(term.mantissa_a % p, term.mantissa_b % p, p),
                                PowerOfTwoModuloFirstPrime(term.exponent), p);
  return term.negative ? (p - value) % p : value;
}

ExactUnknown::ExactUnknown(const ExactSystem& matrix, int unknown)
    : size_(matrix.size_), unknown_(unknown) {
  if (!matrix.finite_ || size_ == 0) return;
  constexpr int kNone = std::numeric_limits<int>::max();
  for (const ExactSystem::Term& term : matrix.terms_) {
    if (term.col < size_) terms_.push_back(term);
  }
  // Scaled as ExactSystem scales a system, but by the matrix's terms alone, so that every
  // right-hand side meets the same integers: the right-hand side takes its own column's shift.
  row_least_.assign(size_, kNone);
  std::vector<int> col_least(size_, kNone);
  for (const ExactSystem::Term& term : terms_) {
    row_least_[term.row] = std::min(row_least_[term.row], term.exponent);
  }
  for (const ExactSystem::Term& term : terms_) {
    col_least[term.col] = std::min(col_least[term.col], term.exponent - row_least_[term.row]);
  }
  shifts_.resize(terms_.size());
  for (size_t index = 0; index < terms_.size(); ++index) {
    const ExactSystem::Term& term = terms_[index];
    shifts_[index] = term.exponent - row_least_[term.row] - col_least[term.col];
  }
  std::vector<double> col_bits(size_, 0.0);
  std::vector<int> col_entries(size_, 0);
  ForEachEntryBits(terms_, shifts_, size_, [&](int, int col, double bits) {
    col_bits[col] = std::max(col_bits[col], bits);
    ++col_entries[col];
  });
  column_bits_ = LengthBits(col_bits, col_entries);
  decidable_ = true;
}

bool ExactUnknown::AddPrime() {
  const size_t k = primes_.size();
  if (k >= Primes().size()) return false;
  const uint64_t p = Primes()[k];
  // The unknown is w . b for the right-hand side b, where w solves M^T w = e_unknown.
  const int width = size_ + 1;
  std::vector<uint64_t> transposed(static_cast<size_t>(size_) * width, 0);
  for (size_t index = 0; index < terms_.size(); ++index) {
    const ExactSystem::Term& term = terms_[index];
    uint64_t& entry = transposed[static_cast<size_t>(term.col) * width + term.row];
    entry = (entry + ShiftedResidue(term, shifts_[index], p)) % p;
  }
  transposed[static_cast<size_t>(unknown_) * width + size_] = 1;
  uint64_t determinant = 0;
  std::vector<uint64_t> row_of_inverse;
  if (!EliminateModulo(p, size_, transposed, determinant, row_of_inverse)) return false;
  primes_.push_back(p);
  determinants_.push_back(determinant);
  rows_of_inverse_.push_back(std::move(row_of_inverse));
  prefix_inverses_.push_back(PrefixInverse(primes_, k));
  return true;
}

bool ExactUnknown::Sign(const ExactSystem& right_hand_side, double max_work, double& work,
                        int& sign) {
  if (!decidable_ || !right_hand_side.finite_ || right_hand_side.size_ != size_) return false;
  constexpr int kNone = std::numeric_limits<int>::max();
  std::vector<ExactSystem::Term> terms;
  int least = kNone;
  for (const ExactSystem::Term& term : right_hand_side.terms_) {
    if (term.col != size_) continue;
    // A row without terms of the matrix leaves it singular.
    if (row_least_[term.row] == kNone) return false;
    terms.push_back(term);
    least = std::min(least, term.exponent - row_least_[term.row]);
  }
  std::vector<int> shifts(terms.size());
  for (size_t index = 0; index < terms.size(); ++index) {
    shifts[index] = terms[index].exponent - row_least_[terms[index].row] - least;
  }
  std::vector<double> row_bits(size_, 0.0);
  std::vector<int> row_entries(size_, 0);
  ForEachEntryBits(terms, shifts, size_ + 1, [&](int row, int, double bits) {
    row_bits[row] = bits;
    ++row_entries[row];
  });
  // Bounded by Hadamard's bound on the columns of the matrix with the right-hand side, a column
  // of which has length 1 at least: both the determinant and the unknown times it.
  double right_hand_side_bits = 0.0;
  double entries = 0.0;
  for (int row = 0; row < size_; ++row) {
    if (row_entries[row] == 0) continue;
    right_hand_side_bits = std::max(right_hand_side_bits, row_bits[row]);
    ++entries;
  }
  if (entries > 0) right_hand_side_bits += 0.5 * std::log2(entries) + 1.0;
  const int needed = PrimesFor(column_bits_ + right_hand_side_bits);
  if (needed > static_cast<int>(Primes().size())) return false;
  const int new_primes = std::max(0, needed - static_cast<int>(primes_.size()));
  const double cost = new_primes * EliminationWork(size_, terms_.size()) +
                      static_cast<double>(needed) * (static_cast<double>(terms.size()) * 40.0) +
                      2.0 * needed * needed;
  if (!(work + cost <= max_work)) return false;
  work += cost;
  while (static_cast<int>(primes_.size()) < needed) {
    if (!AddPrime()) {
      decidable_ = false;
      return false;
    }
  }
  if (determinant_sign_ == 0) {
    determinant_sign_ = SignFromResidues(determinants_, primes_, prefix_inverses_);
    if (determinant_sign_ == 0) {
      decidable_ = false;
      return false;
    }
  }
  std::vector<uint64_t> residues(needed);
  for (int k = 0; k < needed; ++k) {
    const uint64_t p = primes_[k];
    uint64_t unknown = 0;
    for (size_t index = 0; index < terms.size(); ++index) {
      const uint64_t value = ShiftedResidue(terms[index], shifts[index], p);
      unknown = (unknown + MulMod(rows_of_inverse_[k][terms[index].row], value, p)) % p;
    }
    residues[k] = MulMod(determinants_[k], unknown, p);
  }
  sign = determinant_sign_ * SignFromResidues(residues, primes_, prefix_inverses_);
  return true;
}

}  // namespace optimization::trelp
