#include "pictor/lp/data/exact_descent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "pictor/lp/data/exact_residues.h"
#include "pictor/lp/data/modular_lu.h"
#include "pictor/lp/data/prime_modulus.h"

namespace optimization::trelp {
namespace {

using exact_residues::BitLength;
using exact_residues::Decompose;
using exact_residues::PrimesFor;

// A double as sign, odd mantissa and power of two; 0 has mantissa 0.
struct Dyadic {
  bool negative = false;
  uint64_t mantissa = 0;
  int exponent = 0;
};

Dyadic Split(double value) {
  Dyadic split;
  if (value == 0.0) return split;
  split.negative = value < 0.0;
  Decompose(value, split.mantissa, split.exponent);
  return split;
}

// The bits of the integer that the value is once shifted up by `shift`.
double BitsOf(const Dyadic& value, int shift) {
  return value.mantissa == 0 ? 0.0 : BitLength(value.mantissa) + value.exponent + shift;
}

// The value shifted up by `shift` to an integer, modulo the prime.
uint64_t ResidueOf(const PrimeModulus& modulus, const Dyadic& value, int shift) {
  if (value.mantissa == 0) return 0;
  const uint64_t magnitude =
      modulus.Mul(modulus.Reduce(value.mantissa), modulus.Pow(2, value.exponent + shift));
  return value.negative ? modulus.Neg(magnitude) : magnitude;
}

// Bases of at most this many rows have their turns counted as dense factorisations.
constexpr int kMostRowsCountedDense = 32;

// Past this many steps of length 0 in a row, the search for no point enters by Bland's rule
// until a step gains: the steepest choice alone may cycle.
constexpr int kMostStepsOfLengthZero = 30;

// The most residues that the factors of a turn's basis hold over all its primes (64 MiB).
constexpr double kMostFactorSlots = 1 << 24;

// Residues of one integer modulo each prime of a turn.
using Residues = std::vector<uint64_t>;

// A number below any prime of the list modulo another: every prime lies within 2^17 of 2^31, less
// than twice any other.
uint64_t Below(uint64_t value, uint64_t p) { return value >= p ? value - p : value; }

// For the first primes of the list, the inverse of the product of those before each, modulo it,
// for the mixed-radix digits.
const std::vector<uint64_t>& FirstPrefixInverses() {
  static const std::vector<uint64_t>* const inverses = [] {
    // As many as a turn of a few thousand bits takes.
    constexpr size_t kCount = 256;
    const std::vector<uint32_t>& primes = exact_residues::Primes();
    auto* found = new std::vector<uint64_t>;
    for (size_t k = 0; k < std::min(kCount, primes.size()); ++k) {
      const PrimeModulus modulus(primes[k]);
      uint64_t prefix = 1;
      for (size_t i = 0; i < k; ++i) prefix = modulus.Mul(prefix, Below(primes[i], modulus.p));
      found->push_back(modulus.Inverse(prefix));
    }
    return found;
  }();
  return *inverses;
}

bool IsZero(const Residues& residues) {
  return std::all_of(residues.begin(), residues.end(), [](uint64_t r) { return r == 0; });
}

// A magnitude in base 2^32, least significant digit first.
using Magnitude = std::vector<uint32_t>;

Magnitude Times(const Magnitude& a, const Magnitude& b) {
  Magnitude product(a.size() + b.size(), 0);
  for (size_t i = 0; i < a.size(); ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < b.size(); ++j) {
      const uint64_t sum = static_cast<uint64_t>(a[i]) * b[j] + product[i + j] + carry;
      product[i + j] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    for (size_t k = i + b.size(); carry != 0; ++k) {
      const uint64_t sum = static_cast<uint64_t>(product[k]) + carry;
      product[k] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
  }
  while (!product.empty() && product.back() == 0) product.pop_back();
  return product;
}

int Compare(const Magnitude& a, const Magnitude& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t k = a.size(); k-- > 0;) {
    if (a[k] != b[k]) return a[k] < b[k] ? -1 : 1;
  }
  return 0;
}

enum class Place { kBasic, kLower, kUpper, kFixed, kFree };

// A column, or a row's activity, whose column is -1 in its row: the rows say that their columns'
// terms less their activities are 0.
struct Variable {
  double lower = 0.0;
  double upper = 0.0;
  Dyadic lower_split;
  Dyadic upper_split;
  Dyadic cost;  // In minimising form; 0 for a row's activity.
  std::vector<std::pair<int, Dyadic>> entries;
  // The same as doubles, unscaled.
  double plain_cost = 0.0;
  std::vector<double> plain_entries;
  Place place = Place::kBasic;
  bool HasLower() const { return std::isfinite(lower); }
  bool HasUpper() const { return std::isfinite(upper); }
};

// The residues of the program's numbers, scaled to integers, modulo one prime.
struct PrimeResidues {
  bool ready = false;
  std::vector<uint64_t> entries;  // By variable, from its offset, in the order of its entries.
  std::vector<uint64_t> lowers;
  std::vector<uint64_t> uppers;
  std::vector<uint64_t> costs;
};

// The program scaled to integers: each row's entries by a power of two of its own, every bound
// by one more, every cost by a third, all shifts upwards. Each turn holds the basis's LU factors
// modulo as many primes as its Hadamard bound asks, and reads every sign from the residues.
class ExactDescent {
 public:
  ExactDescent(const LinearProgram& lp, const std::vector<VariableStatus>& column_statuses,
               const std::vector<ConstraintStatus>& row_statuses);

  // Where the exact optimum plus the program's offset lies beside [claimed - allowance,
  // claimed + allowance], each end summed exactly.
  // Where `seeking_ray`, no vertex on the way counts as lying beside the range: only the end of
  // the simplex, at an optimum or along a ray, decides.
  ExactOptimumVerdict Run(double claimed, double allowance, double max_work, int max_turns,
                          double ray_rate, bool seeking_ray = false,
                          const std::function<bool()>& must_stop = nullptr);
  // Makes Run choose the steepest of the entering variables whose gains the estimates tell, and
  // count each read of an integer as it is made.
  void EnterSteepest() { entering_steepest_ = true; }
  // Makes Run stop at the first point of the program it meets, entering the steepest.
  void SeekNoPoint() {
    seeking_no_point_ = true;
    entering_steepest_ = true;
  }

 private:
  // False where the statuses make no basis, or a number is not finite.
  bool Prepare();
  // Where the basis is singular modulo the first prime, each basic variable that depends on
  // those before it leaves the basis for a bound of its own, and the activities of rows that
  // the rest leave uncovered take its place; false where every one was independent, or where
  // that elimination would take the work past `max_work`.
  bool CompleteBasis(double max_work);
  const PrimeResidues& ResiduesFor(size_t prime_index);
  // Makes the factors hold this turn's basis modulo `count` primes: those of the turns before,
  // through the changes of their basis since, or else a new factorisation; false where it is
  // singular.
  bool FactorsFor(int count);
  // Picks `count` primes for this turn's basis and factorises it modulo each; false where it is
  // singular.
  bool Factorize(int count);
  // Keeps the first `count` of the primes held.
  void KeepPrimes(int count);
  // Factorises the basis modulo further primes, past those held, until it holds `count`; false
  // where it is singular.
  bool AddPrimes(int count);
  // What reading the integers of the primes held takes: the mixed-radix constants, the primes'
  // products and the estimates' error, and the determinant's sign; false where that is 0.
  bool PrepareDigits();
  // The basis with the entering variable in `position`, whose column solved through the basis
  // modulo each of the turn's primes is `entering_columns`: the factors keep the change where
  // no prime divides the new determinant.
  void ReplaceColumn(int position, std::vector<std::vector<uint64_t>>& entering_columns);
  // Solves B z = b (transposed: B^T z = b) modulo the turn's prime k, in place.
  void Solve(size_t k, std::vector<uint64_t>& b, bool transposed) const;
  // The sign of the integer of these residues, and its magnitude where asked.
  // Both read the first read_primes_ of the residues, whose product bounds the integer.
  int Sign(const Residues& residues, Magnitude* magnitude = nullptr) const;
  // The integer of these residues as sign * fraction * 2^exponent, the fraction in [0.5, 1)
  // within a relative error of estimate_error_ (0 has sign 0).
  struct Estimate {
    int sign = 0;
    double fraction = 0.0;
    int exponent = 0;
  };
  Estimate EstimateOf(const Residues& residues) const;
  // The ratio of two estimates, times 2^shift, as a double; NaN where it lies so far out of the
  // normal doubles that it would lose digits.
  static double Ratio(const Estimate& numerator, const Estimate& denominator, int shift);
  // Garner's mixed-radix digits of the integer of these residues, into `digits`.
  void Digits(const Residues& residues, size_t count, std::vector<uint64_t>& digits) const;
  // The sign of the integer of the first `count` residues, and its magnitude where asked.
  int SignOf(const Residues& residues, size_t count, Magnitude* magnitude) const;
  size_t ReadCount(const Residues& residues) const {
    return std::min(residues.size(), read_primes_);
  }
  // The reader of shares of the product of the first `count` primes, where that is the count of
  // the turn's reads; null otherwise.
  const exact_residues::ResidueFraction* FractionFor(size_t count) const;
  // The digits of the primes' product less the value of these digits, for a value other than 0.
  void Complement(std::vector<uint64_t>& digits) const;
  uint64_t NonBasicResidue(int variable, size_t k) const;
  // The sign of sign_ (z - t), where z = numerator / (determinant 2^(bound_shift_ + cost_shift_))
  // and t is the exact sum of the terms.
  int CompareObjective(const Residues& numerator, const std::vector<double>& t) const;
  // The least exponent that a threshold's terms take once scaled like the objective, at most 0.
  int ThresholdExponent(const std::vector<double>& t) const;
  // Whether the exact reduced cost of the entering variable, whose move in `direction` gains,
  // exceeds `rate` in size (1), or not (-1), from the costs' prices of the turn's first primes and
  // those of further primes solved afresh; 0 where the basis cannot be factorised modulo as many
  // primes as the comparison of a reduced cost of `reduced_bits` at most, beside a determinant of
  // `basis_bits`, takes, or where doing so would pass `max_work`.
  int ExactGainBeyondRate(int entering, int direction, double rate,
                          const std::vector<Residues>& prices, double reduced_bits,
                          double basis_bits, double max_work);

  const LinearProgram& lp_;
  int num_rows_ = 0;
  std::vector<Variable> variables_;
  std::vector<size_t> offsets_;  // Of each variable's entries in PrimeResidues::entries.
  std::vector<int> heads_;       // The basic variable of each position of the basis.
  std::vector<int> row_shifts_;
  int bound_shift_ = 0;
  int cost_shift_ = 0;
  int largest_exponent_ = 0;  // Of the powers of two that the shifted numbers take.
  int sign_ = 1;              // The direction of the given objective.
  double work_ = 0.0;
  // Bits of the length of each variable's column, and of the largest right-hand side, bound,
  // column and cost, scaled to integers.
  std::vector<double> column_length_bits_;
  double rhs_bits_ = 0.0;
  double bound_bits_ = 0.0;
  double column_bits_ = 0.0;
  double cost_bits_ = 0.0;
  std::vector<PrimeResidues> residues_;  // By index in the list of primes, as far as used.

  // Of this turn, by prime: the prime's index in the list, its modulus, and the basis's sparse
  // LU factors, their pivots and pattern shared by the primes factorised on the same basis.
  std::vector<size_t> prime_indices_;
  std::vector<PrimeModulus> moduli_;
  std::vector<std::shared_ptr<const ModularLu>> lus_;
  std::vector<ModularFactors> factors_;
  std::vector<uint64_t> prefix_inverses_;
  // How many of the turn's primes hold every integer whose sign or estimate it reads but the
  // objective's beside a threshold, which takes them all.
  size_t read_primes_ = 0;
  // For the mixed-radix digits: modulo the turn's prime k, the product of the primes before each
  // prime i < k, at k (k - 1) / 2 + i.
  std::vector<uint64_t> radix_products_;
  // The product of the turn's primes below each, as fraction * 2^exponent, and the relative
  // error of an estimate made with them.
  std::vector<double> product_fractions_;
  std::vector<int> product_exponents_;
  double estimate_error_ = 0.0;
  Residues determinant_;
  int determinant_sign_ = 0;
  // The digits of the last integer whose sign or estimate was read, kept for their memory.
  mutable std::vector<uint64_t> digits_;
  // The reader of the shares of the product of the turn's first read_primes_ primes, made anew
  // where the primes changed; and the work of the reads that took the digits since it was last
  // counted, or made a reader.
  mutable exact_residues::ResidueFraction fraction_;
  mutable bool fraction_holds_primes_ = false;
  // The words of its fixed point: raised past the share of each integer that the digits had to
  // read, so that the next one of that size is told.
  mutable size_t fraction_words_ = 4;
  mutable double read_work_ = 0.0;
  // The changes of the basis since its factorisation, by prime, first to last: each replaced the
  // column in `position` with one that solves to `column` through the basis before it, whose
  // entry there has the inverse `pivot_inverse`. Past kMostChanges the basis is factorised anew.
  struct Change {
    int position = 0;
    std::vector<uint64_t> column;
    uint64_t pivot_inverse = 0;
  };
  static constexpr size_t kMostChanges = 16;
  std::vector<std::vector<Change>> changes_;
  bool factors_hold_basis_ = false;
  bool seeking_no_point_ = false;
  bool entering_steepest_ = false;
};

ExactDescent::ExactDescent(const LinearProgram& lp,
                           const std::vector<VariableStatus>& column_statuses,
                           const std::vector<ConstraintStatus>& row_statuses)
    : lp_(lp), num_rows_(lp.num_rows()) {
  const int num_cols = lp.num_cols();
  sign_ = lp.maximize() ? -1 : 1;
  variables_.resize(num_cols + num_rows_);
  const auto place_of = [](int status) {
    // The statuses of columns and of rows share their order.
    switch (status) {
      case static_cast<int>(VariableStatus::BASIC):
        return Place::kBasic;
      case static_cast<int>(VariableStatus::FIXED_VALUE):
        return Place::kFixed;
      case static_cast<int>(VariableStatus::AT_LOWER_BOUND):
        return Place::kLower;
      case static_cast<int>(VariableStatus::AT_UPPER_BOUND):
        return Place::kUpper;
      default:
        return Place::kFree;
    }
  };
  for (int col = 0; col < num_cols; ++col) {
    Variable& variable = variables_[col];
    const Bounds bounds = lp.VariableBounds(col);
    variable.lower = bounds.lower;
    variable.upper = bounds.upper;
    variable.plain_cost = sign_ * lp.Cost(col);
    variable.cost = Split(variable.plain_cost);
    for (const auto [row, a] : lp.Column(col)) {
      variable.entries.emplace_back(row, Split(a));
      variable.plain_entries.push_back(a);
    }
    variable.place = place_of(static_cast<int>(column_statuses[col]));
  }
  for (int row = 0; row < num_rows_; ++row) {
    Variable& variable = variables_[num_cols + row];
    const Bounds bounds = lp.ConstraintBounds(row);
    variable.lower = bounds.lower;
    variable.upper = bounds.upper;
    variable.entries.emplace_back(row, Split(-1.0));
    variable.plain_entries.push_back(-1.0);
    variable.place = place_of(static_cast<int>(row_statuses[row]));
  }
}

bool ExactDescent::Prepare() {
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (!std::isfinite(lp_.Cost(col))) return false;
    for (const auto [row, a] : lp_.Column(col)) {
      if (!std::isfinite(a)) return false;
    }
  }
  int least_bound = 0;
  int least_cost = 0;
  row_shifts_.assign(num_rows_, 0);
  const int count = static_cast<int>(variables_.size());
  offsets_.assign(count + 1, 0);
  for (int k = 0; k < count; ++k) {
    Variable& variable = variables_[k];
    if (std::isnan(variable.lower) || std::isnan(variable.upper)) return false;
    switch (variable.place) {
      case Place::kBasic:
        heads_.push_back(k);
        break;
      case Place::kLower:
        if (!variable.HasLower()) return false;
        break;
      case Place::kUpper:
        if (!variable.HasUpper()) return false;
        break;
      case Place::kFixed:
        if (!variable.HasLower() || variable.lower != variable.upper) return false;
        break;
      case Place::kFree:
        if (variable.HasLower() || variable.HasUpper()) return false;
        break;
    }
    if (variable.HasLower()) {
      variable.lower_split = Split(variable.lower);
      if (variable.lower != 0.0) least_bound = std::min(least_bound, variable.lower_split.exponent);
    }
    if (variable.HasUpper()) {
      variable.upper_split = Split(variable.upper);
      if (variable.upper != 0.0) least_bound = std::min(least_bound, variable.upper_split.exponent);
    }
    if (variable.cost.mantissa != 0) least_cost = std::min(least_cost, variable.cost.exponent);
    for (const auto& [row, entry] : variable.entries) {
      row_shifts_[row] = std::max(row_shifts_[row], -entry.exponent);
    }
    offsets_[k + 1] = offsets_[k] + variable.entries.size();
  }
  if (static_cast<int>(heads_.size()) != num_rows_) return false;
  bound_shift_ = -least_bound;
  cost_shift_ = -least_cost;

  // Hadamard's bound on a minor is the product of its columns' lengths, each at least 1 here.
  column_length_bits_.assign(count, 0.0);
  for (int k = 0; k < count; ++k) {
    const Variable& variable = variables_[k];
    double bits = 0.0;
    for (const auto& [row, entry] : variable.entries) {
      bits = std::max(bits, BitsOf(entry, row_shifts_[row]));
    }
    bits += 0.5 * std::log2(static_cast<double>(variable.entries.size()) + 1.0);
    column_bits_ = std::max(column_bits_, bits);
    const double cost = BitsOf(variable.cost, cost_shift_);
    cost_bits_ = std::max(cost_bits_, cost);
    column_length_bits_[k] = bits;
    if (variable.HasLower()) {
      bound_bits_ = std::max(bound_bits_, BitsOf(variable.lower_split, bound_shift_));
    }
    if (variable.HasUpper()) {
      bound_bits_ = std::max(bound_bits_, BitsOf(variable.upper_split, bound_shift_));
    }
  }
  for (const Variable& variable : variables_) {
    for (const auto& [row, entry] : variable.entries) {
      largest_exponent_ = std::max(largest_exponent_, entry.exponent + row_shifts_[row]);
    }
    if (variable.HasLower()) {
      largest_exponent_ = std::max(largest_exponent_, variable.lower_split.exponent + bound_shift_);
    }
    if (variable.HasUpper()) {
      largest_exponent_ = std::max(largest_exponent_, variable.upper_split.exponent + bound_shift_);
    }
    largest_exponent_ = std::max(largest_exponent_, variable.cost.exponent + cost_shift_);
  }
  // A right-hand side sums a term of each column at its bound.
  rhs_bits_ = column_bits_ + bound_bits_ + std::log2(count + 1.0);
  return true;
}

const PrimeResidues& ExactDescent::ResiduesFor(size_t prime_index) {
  if (prime_index >= residues_.size()) residues_.resize(prime_index + 1);
  PrimeResidues& residues = residues_[prime_index];
  if (residues.ready) return residues;
  const PrimeModulus modulus(exact_residues::Primes()[prime_index]);
  const int count = static_cast<int>(variables_.size());
  // The powers of two that the shifted numbers take, modulo the prime.
  std::vector<uint64_t> powers(largest_exponent_ + 1);
  powers[0] = 1;
  for (int e = 1; e <= largest_exponent_; ++e)
    powers[e] = modulus.Add(powers[e - 1], powers[e - 1]);
  const auto residue = [&](const Dyadic& value, int shift) -> uint64_t {
    if (value.mantissa == 0) return 0;
    const uint64_t magnitude =
        modulus.Mul(modulus.Reduce(value.mantissa), powers[value.exponent + shift]);
    return value.negative ? modulus.Neg(magnitude) : magnitude;
  };
  residues.entries.resize(offsets_[count]);
  residues.lowers.assign(count, 0);
  residues.uppers.assign(count, 0);
  residues.costs.assign(count, 0);
  for (int k = 0; k < count; ++k) {
    const Variable& variable = variables_[k];
    size_t at = offsets_[k];
    for (const auto& [row, entry] : variable.entries) {
      residues.entries[at++] = residue(entry, row_shifts_[row]);
    }
    if (variable.HasLower()) residues.lowers[k] = residue(variable.lower_split, bound_shift_);
    if (variable.HasUpper()) residues.uppers[k] = residue(variable.upper_split, bound_shift_);
    residues.costs[k] = residue(variable.cost, cost_shift_);
  }
  work_ += largest_exponent_ + 4.0 * (offsets_[count] + 3.0 * count);
  residues.ready = true;
  return residues;
}

bool ExactDescent::CompleteBasis(double max_work) {
  const int m = num_rows_;
  // Each of at most 2m columns is reduced against at most m others of m residues.
  const double elimination_work = 2.0 * m * m * static_cast<double>(m);
  if (work_ + elimination_work > max_work) return false;
  const PrimeResidues& residues = ResiduesFor(0);
  const PrimeModulus modulus(exact_residues::Primes()[0]);
  // The independent columns met so far, each reduced against those before it, with 1 in its
  // pivot's row and 0 in the earlier pivots' rows.
  std::vector<std::vector<uint64_t>> reduced;
  std::vector<int> pivot_rows;
  const auto add_if_independent = [&](int variable) {
    std::vector<uint64_t> column(m, 0);
    size_t at = offsets_[variable];
    for (const auto& entry : variables_[variable].entries)
      column[entry.first] = residues.entries[at++];
    for (size_t t = 0; t < reduced.size(); ++t) {
      const uint64_t factor = column[pivot_rows[t]];
      if (factor == 0) continue;
      for (int i = 0; i < m; ++i) {
        column[i] = modulus.Sub(column[i], modulus.Mul(factor, reduced[t][i]));
      }
    }
    const int pivot = static_cast<int>(
        std::find_if(column.begin(), column.end(), [](uint64_t r) { return r != 0; }) -
        column.begin());
    if (pivot == m) return false;
    const uint64_t inverse = modulus.Inverse(column[pivot]);
    for (uint64_t& r : column) r = modulus.Mul(r, inverse);
    reduced.push_back(std::move(column));
    pivot_rows.push_back(pivot);
    return true;
  };
  std::vector<int> heads;
  for (const int head : heads_) {
    if (add_if_independent(head)) {
      heads.push_back(head);
      continue;
    }
    Variable& variable = variables_[head];
    variable.place = variable.HasLower() && variable.lower == variable.upper ? Place::kFixed
                     : variable.HasLower()                                   ? Place::kLower
                     : variable.HasUpper()                                   ? Place::kUpper
                                                                             : Place::kFree;
  }
  work_ += elimination_work;
  if (static_cast<int>(heads.size()) == m) return false;
  const int num_cols = lp_.num_cols();
  for (int row = 0; row < m && static_cast<int>(heads.size()) < m; ++row) {
    const int activity = num_cols + row;
    if (variables_[activity].place == Place::kBasic) continue;
    if (add_if_independent(activity)) {
      heads.push_back(activity);
      variables_[activity].place = Place::kBasic;
    }
  }
  heads_ = std::move(heads);
  factors_hold_basis_ = false;
  return true;
}

bool ExactDescent::FactorsFor(int count) {
  const int held = static_cast<int>(moduli_.size());
  // The first prime has been held the longest, through the most changes.
  if (!factors_hold_basis_ || changes_.front().size() >= kMostChanges) {
    factors_hold_basis_ = Factorize(count);
  } else if (held > count) {
    KeepPrimes(count);
  } else if (held < count) {
    factors_hold_basis_ = AddPrimes(count);
  }
  return factors_hold_basis_;
}

void ExactDescent::ReplaceColumn(int position,
                                 std::vector<std::vector<uint64_t>>& entering_columns) {
  const size_t primes = moduli_.size();
  // The new determinant is the old one times the entering column's entry in that position.
  for (size_t k = 0; k < primes; ++k) {
    if (entering_columns[k][position] == 0) {
      factors_hold_basis_ = false;
      return;
    }
  }
  for (size_t k = 0; k < primes; ++k) {
    const uint64_t pivot = entering_columns[k][position];
    determinant_[k] = moduli_[k].Mul(determinant_[k], pivot);
    changes_[k].push_back({position, std::move(entering_columns[k]), moduli_[k].Inverse(pivot)});
  }
  determinant_sign_ = SignOf(determinant_, determinant_.size(), nullptr);
}

bool ExactDescent::Factorize(int count) {
  KeepPrimes(0);
  return AddPrimes(count);
}

void ExactDescent::KeepPrimes(int count) {
  fraction_holds_primes_ = false;
  prime_indices_.resize(count);
  moduli_.erase(moduli_.begin() + count, moduli_.end());
  lus_.resize(count);
  factors_.resize(count);
  determinant_.resize(count);
  changes_.resize(count);
  if (count > 0) PrepareDigits();
}

bool ExactDescent::AddPrimes(int count) {
  fraction_holds_primes_ = false;
  const size_t available = exact_residues::Primes().size();
  ModularColumns basis;
  basis.size = num_rows_;
  basis.starts.push_back(0);
  for (const int head : heads_) {
    for (const auto& entry : variables_[head].entries) basis.rows.push_back(entry.first);
    basis.starts.push_back(static_cast<int>(basis.rows.size()));
  }
  std::vector<uint64_t> values(basis.rows.size());
  // The primes added here factorise this basis through one choice of pivots.
  std::shared_ptr<ModularLu> lu;
  int singular = 0;
  for (size_t next = prime_indices_.empty() ? 0 : prime_indices_.back() + 1;
       static_cast<int>(prime_indices_.size()) < count; ++next) {
    // A determinant other than 0 is a multiple of fewer of the primes than the turn takes.
    if (next >= available || singular >= count) return false;
    const PrimeResidues& residues = ResiduesFor(next);
    const PrimeModulus modulus(exact_residues::Primes()[next]);
    size_t e = 0;
    for (const int head : heads_) {
      for (size_t at = offsets_[head]; at < offsets_[head + 1]; ++at) {
        values[e++] = residues.entries[at];
      }
    }
    ModularFactors factors;
    if (lu == nullptr) {
      auto analyzed = std::make_shared<ModularLu>();
      if (!analyzed->Analyze(basis, values, modulus, factors)) {
        ++singular;
        continue;
      }
      lu = std::move(analyzed);
      if (static_cast<double>(count) * lu->num_slots() > kMostFactorSlots) return false;
    } else if (!lu->Factorize(values, modulus, factors)) {
      ++singular;
      continue;
    }
    prime_indices_.push_back(next);
    moduli_.push_back(modulus);
    lus_.push_back(lu);
    determinant_.push_back(factors.determinant);
    factors_.push_back(std::move(factors));
    changes_.emplace_back();
  }
  return PrepareDigits();
}

bool ExactDescent::PrepareDigits() {
  const size_t primes = moduli_.size();
  // The first primes of the list, the turn's unless one divided the determinant, have theirs
  // worked out once.
  const std::vector<uint64_t>& first = FirstPrefixInverses();
  const bool first_primes = prime_indices_.back() + 1 == primes && primes <= first.size();
  prefix_inverses_.resize(primes);
  for (size_t k = 0; k < primes; ++k) {
    if (first_primes) {
      prefix_inverses_[k] = first[k];
      continue;
    }
    uint64_t prefix = 1;
    for (size_t i = 0; i < k; ++i)
      prefix = moduli_[k].Mul(prefix, Below(moduli_[i].p, moduli_[k].p));
    prefix_inverses_[k] = moduli_[k].Inverse(prefix);
  }
  radix_products_.resize(primes * (primes - 1) / 2);
  for (size_t k = 1; k < primes; ++k) {
    uint64_t* products = &radix_products_[k * (k - 1) / 2];
    products[0] = 1;
    for (size_t i = 1; i < k; ++i) {
      products[i] = moduli_[k].Mul(products[i - 1], Below(moduli_[i - 1].p, moduli_[k].p));
    }
  }
  product_fractions_.assign(primes + 1, 0.5);
  product_exponents_.assign(primes + 1, 1);
  for (size_t k = 0; k < primes; ++k) {
    product_fractions_[k + 1] = std::frexp(
        product_fractions_[k] * static_cast<double>(moduli_[k].p), &product_exponents_[k + 1]);
    product_exponents_[k + 1] += product_exponents_[k];
  }
  // Each product rounds once; the three top digits leave out less than 2^-60 of the value, and a
  // share of the product is read within 2^-51 of its own, rounded once more times the product.
  estimate_error_ = (static_cast<double>(primes) + 12.0) * std::ldexp(1.0, -52);
  fraction_holds_primes_ = false;
  determinant_sign_ = SignOf(determinant_, determinant_.size(), nullptr);
  return determinant_sign_ != 0;
}

const exact_residues::ResidueFraction* ExactDescent::FractionFor(size_t count) const {
  if (count == 0 || count != read_primes_ || count > moduli_.size()) return nullptr;
  if (!fraction_holds_primes_ || fraction_.size() != count) {
    std::vector<uint64_t> primes(count);
    for (size_t k = 0; k < count; ++k) primes[k] = moduli_[k].p;
    fraction_ = exact_residues::ResidueFraction(primes, fraction_words_);
    fraction_holds_primes_ = true;
    read_work_ += static_cast<double>(count) * count;
  }
  return &fraction_;
}

void ExactDescent::Solve(size_t k, std::vector<uint64_t>& b, bool transposed) const {
  const int m = num_rows_;
  const PrimeModulus& modulus = moduli_[k];
  if (!transposed) {
    lus_[k]->Solve(factors_[k], modulus, b, false);
    // Each change put the column d in position r, which takes z to z_r / d_r there and to
    // z_i - d_i z_r / d_r elsewhere.
    for (const Change& change : changes_[k]) {
      const uint64_t moved = modulus.Mul(b[change.position], change.pivot_inverse);
      const uint64_t minus = modulus.Neg(moved);
      if (minus != 0) {
        for (int i = 0; i < m; ++i) b[i] = modulus.Reduce(b[i] + minus * change.column[i]);
      }
      b[change.position] = moved;
    }
    return;
  }
  // The changes, last first, each take b_r to (b_r - sum over i other than r of d_i b_i) / d_r.
  for (auto change = changes_[k].rbegin(); change != changes_[k].rend(); ++change) {
    const int r = change->position;
    const uint64_t* column = change->column.data();
    const uint64_t others = modulus.Add(modulus.Dot(column, b.data(), r),
                                        modulus.Dot(column + r + 1, b.data() + r + 1, m - r - 1));
    b[r] = modulus.Mul(modulus.Sub(b[r], others), change->pivot_inverse);
  }
  lus_[k]->Solve(factors_[k], modulus, b, true);
}

void ExactDescent::Digits(const Residues& residues, size_t count,
                          std::vector<uint64_t>& digits) const {
  digits.resize(count);
  for (size_t k = 0; k < count; ++k) {
    // The value of the digits before k, each below its own prime, modulo this one.
    const PrimeModulus& modulus = moduli_[k];
    const uint64_t prefix =
        k == 0 ? 0 : modulus.Dot(&radix_products_[k * (k - 1) / 2], digits.data(), k);
    digits[k] = modulus.Mul(modulus.Sub(residues[k], prefix), prefix_inverses_[k]);
  }
}

void ExactDescent::Complement(std::vector<uint64_t>& digits) const {
  // P - v = sum (p_k - 1 - d_k) P_k + 1.
  for (size_t k = 0; k < digits.size(); ++k) digits[k] = moduli_[k].p - 1 - digits[k];
  for (size_t k = 0; k < digits.size(); ++k) {
    if (++digits[k] < moduli_[k].p) break;
    digits[k] = 0;
  }
}

int ExactDescent::Sign(const Residues& residues, Magnitude* magnitude) const {
  return SignOf(residues, ReadCount(residues), magnitude);
}

int ExactDescent::SignOf(const Residues& residues, size_t count, Magnitude* magnitude) const {
  // The digits compared from the top with those of half the primes' product, which are
  // (p - 1) / 2 in every place.
  if (std::all_of(residues.begin(), residues.begin() + count, [](uint64_t r) { return r == 0; })) {
    if (magnitude != nullptr) magnitude->clear();
    return 0;
  }
  // A sign alone is read from the integer's share of the product where that tells it.
  if (magnitude == nullptr) {
    if (const exact_residues::ResidueFraction* fraction = FractionFor(count)) {
      int sign = 0;
      double share = 0.0;
      int exponent = 0;
      if (fraction->Read(residues.data(), sign, share, exponent)) return sign;
    }
  }
  read_work_ += static_cast<double>(count) * count;
  std::vector<uint64_t>& digits = digits_;
  Digits(residues, count, digits);
  int sign = 1;
  for (size_t k = count; k-- > 0;) {
    const uint64_t half = (moduli_[k].p - 1) / 2;
    if (digits[k] != half) {
      sign = digits[k] > half ? -1 : 1;
      break;
    }
  }
  if (magnitude != nullptr) {
    if (sign < 0) Complement(digits);
    // value = d_0 + p_0 (d_1 + p_1 (d_2 + ...)).
    magnitude->clear();
    for (size_t k = count; k-- > 0;) {
      uint64_t carry = digits[k];
      for (uint32_t& digit : *magnitude) {
        const uint64_t sum = static_cast<uint64_t>(digit) * moduli_[k].p + carry;
        digit = static_cast<uint32_t>(sum);
        carry = sum >> 32;
      }
      while (carry != 0) {
        magnitude->push_back(static_cast<uint32_t>(carry));
        carry >>= 32;
      }
    }
    while (!magnitude->empty() && magnitude->back() == 0) magnitude->pop_back();
  }
  return sign;
}

ExactDescent::Estimate ExactDescent::EstimateOf(const Residues& residues) const {
  Estimate estimate;
  const size_t count = ReadCount(residues);
  if (std::all_of(residues.begin(), residues.begin() + count, [](uint64_t r) { return r == 0; })) {
    return estimate;
  }
  if (const exact_residues::ResidueFraction* fraction = FractionFor(count)) {
    double share = 0.0;
    int share_exponent = 0;
    if (fraction->Read(residues.data(), estimate.sign, share, share_exponent)) {
      int exponent = 0;
      estimate.fraction = std::frexp(share * product_fractions_[count], &exponent);
      estimate.exponent = exponent + share_exponent + product_exponents_[count];
      return estimate;
    }
  }
  read_work_ += static_cast<double>(count) * count;
  std::vector<uint64_t>& digits = digits_;
  Digits(residues, count, digits);
  estimate.sign = 1;
  for (size_t k = count; k-- > 0;) {
    const uint64_t half = (moduli_[k].p - 1) / 2;
    if (digits[k] != half) {
      estimate.sign = digits[k] > half ? -1 : 1;
      break;
    }
  }
  if (estimate.sign < 0) Complement(digits);
  size_t top = count;
  while (top > 0 && digits[top - 1] == 0) --top;
  // The value is d_t P_t + d_(t-1) P_(t-1) + d_(t-2) P_(t-2) and less than P_(t-2) besides.
  const size_t t = top - 1;
  double leading = static_cast<double>(digits[t]);
  if (t >= 1) {
    double below = static_cast<double>(digits[t - 1]);
    if (t >= 2) below += static_cast<double>(digits[t - 2]) / static_cast<double>(moduli_[t - 2].p);
    leading += below / static_cast<double>(moduli_[t - 1].p);
  }
  int exponent = 0;
  estimate.fraction = std::frexp(leading * product_fractions_[t], &exponent);
  estimate.exponent = exponent + product_exponents_[t];
  // Integers of this size are read from their shares from now on, while that takes fewer words
  // than half the primes, past which the digits cost less.
  const int share_bits = product_exponents_[count] - estimate.exponent;
  const size_t words = static_cast<size_t>(std::max(share_bits, 0) + 96) / 64 + 1;
  if (FractionFor(count) != nullptr && words > fraction_words_ && 2 * words <= count) {
    fraction_words_ = std::min(std::max(words, fraction_words_ + fraction_words_ / 4), count / 2);
    fraction_holds_primes_ = false;
  }
  return estimate;
}

double ExactDescent::Ratio(const Estimate& numerator, const Estimate& denominator, int shift) {
  if (numerator.sign == 0) return 0.0;
  const int exponent = numerator.exponent - denominator.exponent + shift;
  if (exponent < -960 || exponent > 960) return std::nan("");
  return numerator.sign * denominator.sign *
         std::ldexp(numerator.fraction / denominator.fraction, exponent);
}

uint64_t ExactDescent::NonBasicResidue(int variable, size_t k) const {
  const PrimeResidues& residues = residues_[prime_indices_[k]];
  switch (variables_[variable].place) {
    case Place::kLower:
    case Place::kFixed:
      return residues.lowers[variable];
    case Place::kUpper:
      return residues.uppers[variable];
    default:
      return 0;
  }
}

int ExactDescent::ThresholdExponent(const std::vector<double>& t) const {
  int least = 0;
  for (const double term : t) {
    const Dyadic split = Split(term);
    if (split.mantissa != 0) least = std::min(least, split.exponent + bound_shift_ + cost_shift_);
  }
  return least;
}

int ExactDescent::CompareObjective(const Residues& numerator, const std::vector<double>& t) const {
  // sign_ (z - t) has the sign of (numerator - sign_ t 2^shift determinant) times the
  // determinant's, with each term of sign_ t 2^shift an integer times 2^g; where the least g is
  // f < 0, both sides are raised by 2^-f.
  const int f = ThresholdExponent(t);
  Residues difference(moduli_.size());
  for (size_t k = 0; k < moduli_.size(); ++k) {
    const PrimeModulus& modulus = moduli_[k];
    uint64_t right = 0;
    for (const double term : t) {
      Dyadic mantissa = Split(sign_ * term);
      if (mantissa.mantissa == 0) continue;
      const int g = mantissa.exponent + bound_shift_ + cost_shift_ - f;
      mantissa.exponent = 0;
      right = modulus.Add(right, modulus.Mul(ResidueOf(modulus, mantissa, 0), modulus.Pow(2, g)));
    }
    const uint64_t left = modulus.Mul(numerator[k], modulus.Pow(2, -f));
    difference[k] = modulus.Sub(left, modulus.Mul(right, determinant_[k]));
  }
  return SignOf(difference, difference.size(), nullptr) * determinant_sign_;
}

int ExactDescent::ExactGainBeyondRate(int entering, int direction, double rate,
                                      const std::vector<Residues>& prices, double reduced_bits,
                                      double basis_bits, double max_work) {
  // The reduced cost times 2^cost_shift_ times the determinant is the integer
  // S = cost d - sum of entries times prices; against rate = M 2^e it weighs
  // |S| 2^a against M 2^b |d|, with a and b the parts of e + cost_shift_ below and above 0.
  const Dyadic split = Split(rate);
  const int g = split.exponent + cost_shift_;
  const int a = std::max(0, -g);
  const int b = std::max(0, g);
  const double bits = std::max(reduced_bits + a, basis_bits + BitLength(split.mantissa) + b) + 2.0;
  const size_t needed = PrimesFor(bits);
  const int m = num_rows_;
  // More primes than the turn took factorise the same basis, within the work left.
  if (needed > moduli_.size()) {
    const double per_prime = m <= kMostRowsCountedDense || lus_.empty()
                                 ? m * m * (m / 3.0 + 8.0)
                                 : lus_[0]->FactorizeWork() + lus_[0]->SolveWork();
    const double added = static_cast<double>(needed - moduli_.size());
    if (work_ + added * (per_prime + 4.0 * offsets_.back()) > max_work) return 0;
    work_ += added * per_prime;
    if (!FactorsFor(static_cast<int>(needed)) || needed > moduli_.size()) return 0;
  }
  const Variable& variable = variables_[entering];
  Residues difference(needed);
  for (size_t k = 0; k < needed; ++k) {
    const PrimeModulus& modulus = moduli_[k];
    const PrimeResidues& residues = residues_[prime_indices_[k]];
    std::vector<uint64_t> row_prices(m);
    if (k < prices.front().size()) {
      for (int row = 0; row < m; ++row) row_prices[row] = prices[row][k];
    } else {
      for (int i = 0; i < m; ++i) row_prices[i] = residues.costs[heads_[i]];
      Solve(k, row_prices, true);
      for (int row = 0; row < m; ++row) {
        row_prices[row] = modulus.Mul(row_prices[row], determinant_[k]);
      }
    }
    uint64_t sum = modulus.Mul(residues.costs[entering], determinant_[k]);
    size_t at = offsets_[entering];
    for (const auto& entry : variable.entries) {
      sum = modulus.Sub(sum, modulus.Mul(residues.entries[at++], row_prices[entry.first]));
    }
    // S 2^a + direction M 2^b d: of the sign of S exactly where |S| 2^a > M 2^b |d|, as S has
    // the sign of -direction times the determinant's.
    const uint64_t threshold = modulus.Mul(
        modulus.Mul(modulus.Reduce(split.mantissa), modulus.Pow(2, b)), determinant_[k]);
    const uint64_t scaled = modulus.Mul(sum, modulus.Pow(2, a));
    difference[k] = direction > 0 ? modulus.Add(scaled, threshold) : modulus.Sub(scaled, threshold);
  }
  work_ += static_cast<double>(needed) * (m * m + offsets_.back());
  const int sign_of_s = -direction * determinant_sign_;
  return SignOf(difference, needed, nullptr) == sign_of_s ? 1 : -1;
}

ExactOptimumVerdict ExactDescent::Run(double claimed, double allowance, double max_work,
                                      int max_turns, double ray_rate, bool seeking_ray,
                                      const std::function<bool()>& must_stop) {
  const double offset = lp_.objective_offset();
  if (!std::isfinite(claimed) || !std::isfinite(allowance) || !std::isfinite(offset) ||
      !Prepare()) {
    return ExactOptimumVerdict::kUndecided;
  }
  const int m = num_rows_;
  const int count = static_cast<int>(variables_.size());
  // The ends of the range, less the offset, in minimising form, where the better one is the
  // lower one.
  const double direction = sign_;
  const std::vector<double> better = {claimed, -direction * allowance, -offset};
  const std::vector<double> worse = {claimed, direction * allowance, -offset};
  double threshold_bits = -ThresholdExponent(better);
  for (const double term : better) {
    const Dyadic split = Split(term);
    if (split.mantissa == 0) continue;
    threshold_bits =
        std::max(threshold_bits,
                 BitsOf(split, bound_shift_ + cost_shift_ - ThresholdExponent(better)) + 2.0);
  }
  bool completed = false;
  // The variables that `ray_rate` let off entering: each leaves its bound along a ray of the
  // basis, until a pivot changes it.
  std::vector<char> along_faint_rays(count, 0);
  int steps_of_length_zero = 0;
  for (int turn = 0; turn < max_turns; ++turn) {
    if (must_stop && must_stop()) return ExactOptimumVerdict::kUndecided;
    // Every integer whose sign is taken is a minor of the basis with one column replaced, or such
    // a minor times a bound, a cost or a threshold, or one bordered by a row of costs, which is
    // the sum of such minors, each times a cost (phase one's of 1): Hadamard's bound on the
    // basis's columns with the widest of the others.
    double basis_bits = 0.0;
    for (const int head : heads_) basis_bits += column_length_bits_[head];
    // The objective beside a threshold is the widest by far; the others are read modulo fewer
    // primes, the first of the turn's.
    const double widest_read =
        std::max({rhs_bits_ + 1.0, bound_bits_ + 1.0,
                  column_bits_ + std::max(1.0, cost_bits_) + std::log2(m + 2.0)});
    const double widest = std::max(
        widest_read, rhs_bits_ + cost_bits_ + threshold_bits + std::log2(count + 1.0) + 2.0);
    // Seeking no point, the misses beside the gains between bounds: a sum of m integers that the
    // read primes hold and of as many more, each one times a range.
    const double weighed_bits =
        basis_bits + widest_read + 4.0 + bound_bits_ + std::log2(count + m + 1.0) + 3.0;
    const int primes = std::max(PrimesFor(basis_bits + widest + 4.0),
                                seeking_no_point_ ? PrimesFor(weighed_bits) : 0);
    read_primes_ = std::min(PrimesFor(basis_bits + widest_read + 4.0), primes);
    // A first basis of many rows, where the steepest entering has it factorised modulo a prime
    // to count the rest by, is counted as its sparse factors take it.
    if (entering_steepest_ && lus_.empty() && m > kMostRowsCountedDense) FactorsFor(1);
    // A basis of many rows is counted as sparse factors and their changes take it; one of a few,
    // where every turn and verdict stays as the dense count has long given them, as the cube.
    const double factor_work =
        m <= kMostRowsCountedDense || lus_.empty()
            ? m * m * (m / 3.0 + 8.0)
            : lus_[0]->FactorizeWork() +
                  3.0 * (lus_[0]->SolveWork() + m * (changes_[0].size() + 1.0));
    // Its 3 m + 4 reads of integers, entering the steepest, are counted each as it is read: a
    // share of the product of the read primes a few multiplications a prime, the digits where that
    // did not tell, with the reader made for the turn's primes. Elsewhere each is counted as the
    // digits.
    if (entering_steepest_) work_ += read_work_;
    read_work_ = 0.0;
    const double reads = entering_steepest_
                             ? (3.0 * m + 4.0) * read_primes_ * (fraction_words_ + 2.0)
                             : (3.0 * m + 4.0) * primes * primes;
    const double turn_work = primes * (factor_work + 4.0 * offsets_[count]) + reads;
    if (work_ + turn_work > max_work) return ExactOptimumVerdict::kUndecided;
    if (!FactorsFor(primes)) {
      // Only the statuses' own basis can be singular: each change since kept a pivot other than
      // 0. Completing it takes a turn.
      if (completed || !CompleteBasis(max_work)) return ExactOptimumVerdict::kUndecided;
      completed = true;
      continue;
    }
    const size_t k_count = moduli_.size();

    // The basic values, times the determinant, by position.
    std::vector<Residues> values(m, Residues(k_count));
    for (size_t k = 0; k < k_count; ++k) {
      const PrimeModulus& modulus = moduli_[k];
      const PrimeResidues& residues = residues_[prime_indices_[k]];
      std::vector<uint64_t> rhs(m, 0);
      for (int v = 0; v < count; ++v) {
        if (variables_[v].place == Place::kBasic) continue;
        const uint64_t value = NonBasicResidue(v, k);
        if (value == 0) continue;
        size_t at = offsets_[v];
        for (const auto& entry : variables_[v].entries) {
          rhs[entry.first] =
              modulus.Sub(rhs[entry.first], modulus.Mul(residues.entries[at++], value));
        }
      }
      Solve(k, rhs, false);
      for (int i = 0; i < m; ++i) values[i][k] = modulus.Mul(rhs[i], determinant_[k]);
    }
    // Which basic values miss a bound: the sign of the value less the bound.
    std::vector<int> misses(m, 0);  // -1 below its lower bound, 1 above its upper one.
    bool feasible = true;
    const auto less_bound = [&](int position, bool upper) {
      Residues difference(k_count);
      for (size_t k = 0; k < k_count; ++k) {
        const PrimeResidues& residues = residues_[prime_indices_[k]];
        const uint64_t bound = (upper ? residues.uppers : residues.lowers)[heads_[position]];
        difference[k] = moduli_[k].Sub(values[position][k], moduli_[k].Mul(bound, determinant_[k]));
      }
      return difference;
    };
    // Most signs are far beyond the estimates' errors; only the others are read exactly.
    const Estimate determinant = EstimateOf(determinant_);
    for (int i = 0; i < m; ++i) {
      const Variable& variable = variables_[heads_[i]];
      std::optional<double> value;
      const auto side = [&](bool upper) {
        const Residues difference = less_bound(i, upper);
        if (IsZero(difference)) return 0;
        if (!value.has_value()) value = Ratio(EstimateOf(values[i]), determinant, -bound_shift_);
        const double bound = upper ? variable.upper : variable.lower;
        const double margin = 4.0 * estimate_error_ * std::max(std::abs(*value), std::abs(bound));
        if (*value - bound > margin) return 1;
        if (bound - *value > margin) return -1;
        return Sign(difference) * determinant_sign_;
      };
      if (variable.HasLower() && side(false) < 0) misses[i] = -1;
      if (misses[i] == 0 && variable.HasUpper() && side(true) > 0) misses[i] = 1;
      if (misses[i] != 0) feasible = false;
    }
    if (feasible && seeking_no_point_) return ExactOptimumVerdict::kUndecided;
    // The objective, times the determinant, in the scaled units.
    const auto objective = [&]() {
      Residues numerator(k_count);
      for (size_t k = 0; k < k_count; ++k) {
        const PrimeModulus& modulus = moduli_[k];
        const PrimeResidues& residues = residues_[prime_indices_[k]];
        uint64_t basic = 0;
        for (int i = 0; i < m; ++i) {
          basic = modulus.Add(basic, modulus.Mul(residues.costs[heads_[i]], values[i][k]));
        }
        uint64_t non_basic = 0;
        for (int v = 0; v < count; ++v) {
          if (variables_[v].place == Place::kBasic || residues.costs[v] == 0) continue;
          non_basic = modulus.Add(non_basic, modulus.Mul(residues.costs[v], NonBasicResidue(v, k)));
        }
        numerator[k] = modulus.Add(basic, modulus.Mul(non_basic, determinant_[k]));
      }
      return numerator;
    };
    if (feasible && !seeking_ray && CompareObjective(objective(), better) < 0) {
      return ExactOptimumVerdict::kOutside;
    }

    // The prices, times the determinant: of the sum of the misses, or of the costs.
    const size_t read = read_primes_;
    std::vector<Residues> prices(m, Residues(read));
    for (size_t k = 0; k < read; ++k) {
      const PrimeModulus& modulus = moduli_[k];
      const PrimeResidues& residues = residues_[prime_indices_[k]];
      std::vector<uint64_t> costs(m);
      for (int i = 0; i < m; ++i) {
        costs[i] = feasible ? residues.costs[heads_[i]]
                            : (misses[i] < 0   ? modulus.p - 1
                               : misses[i] > 0 ? 1
                                               : 0);
      }
      Solve(k, costs, true);
      for (int row = 0; row < m; ++row) prices[row][k] = modulus.Mul(costs[row], determinant_[k]);
    }
    // The prices in the program's own units, where their estimates are normal doubles.
    std::vector<double> plain_prices(m);
    bool prices_estimated = true;
    for (int row = 0; row < m && prices_estimated; ++row) {
      plain_prices[row] = Ratio(EstimateOf(prices[row]), determinant,
                                row_shifts_[row] - (feasible ? cost_shift_ : 0));
      prices_estimated = std::isfinite(plain_prices[row]);
    }
    // The reduced cost from the estimated prices, and the most by which it may miss the exact one
    // through their errors and the rounding of its sum (not finite where the prices are not
    // estimated).
    const auto estimated_reduced_cost = [&](const Variable& variable) -> std::pair<double, double> {
      if (!prices_estimated) return {0.0, kInfinity};
      const double cost = feasible ? variable.plain_cost : 0.0;
      double reduced = cost;
      double size = std::abs(cost);
      for (size_t e = 0; e < variable.entries.size(); ++e) {
        const double term = variable.plain_entries[e] * plain_prices[variable.entries[e].first];
        reduced -= term;
        size += std::abs(term);
      }
      const double terms = static_cast<double>(variable.entries.size()) + 2.0;
      const double doubt =
          2.0 * (2.5 * estimate_error_ + terms * std::ldexp(1.0, -53)) * size + terms * 1e-300;
      return {reduced, doubt};
    };
    // Its sign where it lies beyond that doubt; 2 where it does not.
    const auto estimated_sign = [&](const Variable& variable) {
      const auto [reduced, doubt] = estimated_reduced_cost(variable);
      if (!(doubt < kInfinity)) return 2;
      if (reduced > doubt) return 1;
      if (reduced < -doubt) return -1;
      return 2;
    };
    // The exact sign of a non-basic variable's reduced cost, where its estimate leaves it in doubt.
    const auto exact_sign = [&](int candidate) {
      const Variable& variable = variables_[candidate];
      Residues reduced(read);
      for (size_t k = 0; k < read; ++k) {
        const PrimeModulus& modulus = moduli_[k];
        const PrimeResidues& residues = residues_[prime_indices_[k]];
        uint64_t sum = feasible ? modulus.Mul(residues.costs[candidate], determinant_[k]) : 0;
        size_t at = offsets_[candidate];
        for (const auto& entry : variable.entries) {
          sum = modulus.Sub(sum, modulus.Mul(residues.entries[at++], prices[entry.first][k]));
        }
        reduced[k] = sum;
      }
      return Sign(reduced) * determinant_sign_;
    };
    // The move of a non-basic variable that a reduced cost of this sign gains by, or 0.
    const auto gaining_move = [](const Variable& variable, int sign) {
      if (sign < 0 && variable.place != Place::kUpper) return 1;
      if (sign > 0 && variable.place != Place::kLower) return -1;
      return 0;
    };
    // Whether that move runs without end.
    const auto endless = [](const Variable& variable, int move) {
      return move > 0 ? !variable.HasUpper() : !variable.HasLower();
    };
    // Whether the sum of the misses exceeds what every move between two bounds may gain:
    // along the rows, the sum of the misses changes by each non-basic variable's reduced cost
    // times its move, so where no move runs without end, no point within the bounds brings it to
    // 0. Each estimate is taken at the end of its error that weakens the case, and each sum at the
    // end of its rounding.
    const auto misses_outweigh_bounded_gains = [&]() {
      double least_misses = 0.0;
      for (int i = 0; i < m; ++i) {
        if (misses[i] == 0) continue;
        const Variable& variable = variables_[heads_[i]];
        const double value = Ratio(EstimateOf(values[i]), determinant, -bound_shift_);
        if (!std::isfinite(value)) return false;
        const double bound = misses[i] < 0 ? variable.lower : variable.upper;
        const double miss = std::abs(value - bound) * (1.0 - std::ldexp(1.0, -50)) -
                            8.0 * estimate_error_ * std::max(std::abs(value), std::abs(bound));
        if (miss > 0.0) least_misses += miss;
      }
      least_misses *= 1.0 - (m + 2.0) * std::ldexp(1.0, -52);
      double most_gains = 0.0;
      for (int v = 0; v < count; ++v) {
        const Variable& variable = variables_[v];
        if (variable.place == Place::kBasic || variable.place == Place::kFixed) continue;
        // A move from a bound of a variable with another end is the only one left that gains.
        if (!variable.HasLower() || !variable.HasUpper()) continue;
        const auto [reduced, doubt] = estimated_reduced_cost(variable);
        if (std::abs(reduced) > doubt && gaining_move(variable, reduced < 0 ? -1 : 1) == 0)
          continue;
        const double range = (variable.upper - variable.lower) * (1.0 + std::ldexp(1.0, -52));
        most_gains += (std::abs(reduced) + doubt) * range * (1.0 + std::ldexp(1.0, -50));
      }
      most_gains *= 1.0 + (count + 2.0) * std::ldexp(1.0, -52);
      return std::isfinite(most_gains) && least_misses > most_gains;
    };
    // The same, weighed exactly: the sum of the misses times the determinant's size, less the
    // size of each gaining variable's reduced cost times it, times its range, is an integer
    // whose sign the turn's primes tell.
    const auto misses_exactly_outweigh_bounded_gains = [&]() {
      const size_t needed = PrimesFor(weighed_bits);
      if (needed > k_count) return false;
      // The prices modulo the primes past the read ones.
      std::vector<Residues> all_prices(m, Residues(needed));
      for (size_t k = 0; k < needed; ++k) {
        if (k < read) {
          for (int row = 0; row < m; ++row) all_prices[row][k] = prices[row][k];
          continue;
        }
        const PrimeModulus& modulus = moduli_[k];
        std::vector<uint64_t> costs(m);
        for (int i = 0; i < m; ++i) {
          costs[i] = misses[i] < 0 ? modulus.p - 1 : misses[i] > 0 ? 1 : 0;
        }
        Solve(k, costs, true);
        for (int row = 0; row < m; ++row) {
          all_prices[row][k] = modulus.Mul(costs[row], determinant_[k]);
        }
      }
      work_ += static_cast<double>(needed - std::min(needed, read)) * m * m;
      Residues weighed(needed, 0);
      for (int i = 0; i < m; ++i) {
        if (misses[i] == 0) continue;
        const Residues difference = less_bound(i, misses[i] > 0);
        for (size_t k = 0; k < needed; ++k) {
          const uint64_t term = misses[i] > 0 ? difference[k] : moduli_[k].Neg(difference[k]);
          weighed[k] =
              moduli_[k].Add(weighed[k], determinant_sign_ > 0 ? term : moduli_[k].Neg(term));
        }
      }
      for (int v = 0; v < count; ++v) {
        const Variable& variable = variables_[v];
        if (variable.place == Place::kBasic || variable.place == Place::kFixed) continue;
        if (!variable.HasLower() || !variable.HasUpper()) continue;
        int sign = estimated_sign(variable);
        if (sign == 2) sign = exact_sign(v);
        if (gaining_move(variable, sign) == 0) continue;
        // The reduced cost's integer has the sign of the reduced cost times the determinant's.
        const bool negate = sign * determinant_sign_ > 0;
        for (size_t k = 0; k < needed; ++k) {
          const PrimeModulus& modulus = moduli_[k];
          const PrimeResidues& residues = residues_[prime_indices_[k]];
          uint64_t reduced = 0;
          size_t at = offsets_[v];
          for (const auto& entry : variable.entries) {
            reduced = modulus.Sub(reduced,
                                  modulus.Mul(residues.entries[at++], all_prices[entry.first][k]));
          }
          const uint64_t range = modulus.Sub(residues.uppers[v], residues.lowers[v]);
          const uint64_t gain = modulus.Mul(reduced, range);
          weighed[k] = negate ? modulus.Sub(weighed[k], gain) : modulus.Add(weighed[k], gain);
        }
      }
      work_ += static_cast<double>(needed) * offsets_[count];
      return SignOf(weighed, needed, nullptr) > 0;
    };
    // The first non-basic variable whose move within its bounds gains.
    int entering = -1;
    int direction = 0;
    if (seeking_no_point_ && !feasible && prices_estimated) {
      // Seeking no point, the basis need not reach the least sum of misses: a move of a variable
      // between two bounds gains at most its reduced cost times its range, so where no move runs
      // without end and the misses outweigh all those gains together, no point meets the rows.
      // From a basis that doubles ended on, most reduced costs are of the size of their rounding,
      // of either sign, and the misses dwarf what they gain over finite ranges; only the moves
      // without end have to be taken. They enter first, the steepest of them.
      double steepest = 0.0;
      bool any_endless = false;
      for (int candidate = 0; candidate < count; ++candidate) {
        const Variable& variable = variables_[candidate];
        if (variable.place == Place::kBasic || variable.place == Place::kFixed) continue;
        const auto [reduced, doubt] = estimated_reduced_cost(variable);
        if (std::abs(reduced) <= doubt) continue;
        const int move = gaining_move(variable, reduced < 0 ? -1 : 1);
        if (move == 0 || !endless(variable, move)) continue;
        any_endless = true;
        double length = 1.0;
        for (const double a : variable.plain_entries) length += a * a;
        const double gain = std::abs(reduced) / std::sqrt(length);
        if (gain > steepest && steps_of_length_zero < kMostStepsOfLengthZero) {
          steepest = gain;
          entering = candidate;
          direction = move;
        }
      }
      // Those whose estimates leave the sign in doubt are read exactly.
      for (int candidate = 0; candidate < count && !any_endless; ++candidate) {
        const Variable& variable = variables_[candidate];
        if (variable.place == Place::kBasic || variable.place == Place::kFixed) continue;
        if (variable.HasLower() && variable.HasUpper()) continue;
        if (estimated_sign(variable) != 2) continue;
        const int move = gaining_move(variable, exact_sign(candidate));
        if (move == 0 || !endless(variable, move)) continue;
        any_endless = true;
        if (steps_of_length_zero < kMostStepsOfLengthZero) {
          entering = candidate;
          direction = move;
        }
      }
      if (!any_endless && misses_outweigh_bounded_gains() &&
          misses_exactly_outweigh_bounded_gains()) {
        return ExactOptimumVerdict::kInfeasible;
      }
    }
    if (entering_steepest_ && entering < 0 && steps_of_length_zero < kMostStepsOfLengthZero) {
      // Or, entering the steepest, the one whose estimate gains the most per unit of its column's
      // length, of those whose estimates tell their signs.
      double steepest = 0.0;
      for (int candidate = 0; candidate < count; ++candidate) {
        const Variable& variable = variables_[candidate];
        if (variable.place == Place::kBasic || variable.place == Place::kFixed) continue;
        if (along_faint_rays[candidate]) continue;
        const auto [reduced, doubt] = estimated_reduced_cost(variable);
        if (!(doubt < kInfinity) || std::abs(reduced) <= doubt) continue;
        const int move = reduced < 0 && variable.place != Place::kUpper   ? 1
                         : reduced > 0 && variable.place != Place::kLower ? -1
                                                                          : 0;
        if (move == 0) continue;
        double length = 1.0;
        for (const double a : variable.plain_entries) length += a * a;
        const double gain = std::abs(reduced) / std::sqrt(length);
        if (gain > steepest) {
          steepest = gain;
          entering = candidate;
          direction = move;
        }
      }
    }
    for (int candidate = 0; candidate < count && entering < 0; ++candidate) {
      const Variable& variable = variables_[candidate];
      if (variable.place == Place::kBasic || variable.place == Place::kFixed) continue;
      if (along_faint_rays[candidate]) continue;
      const int estimated = estimated_sign(variable);
      if (estimated != 2) {
        if (estimated < 0 && variable.place != Place::kUpper) direction = 1;
        if (estimated > 0 && variable.place != Place::kLower) direction = -1;
        if (direction != 0) entering = candidate;
        continue;
      }
      const int sign = exact_sign(candidate);
      if (sign < 0 && variable.place != Place::kUpper) direction = 1;
      if (sign > 0 && variable.place != Place::kLower) direction = -1;
      if (direction != 0) entering = candidate;
    }
    if (entering < 0) {
      if (!feasible) return ExactOptimumVerdict::kInfeasible;
      const Residues numerator = objective();
      return CompareObjective(numerator, better) >= 0 && CompareObjective(numerator, worse) <= 0
                 ? ExactOptimumVerdict::kWithin
                 : ExactOptimumVerdict::kOutside;
    }

    // The rates of the basic values, times the determinant, per unit of the entering variable.
    std::vector<Residues> rates(m, Residues(read));
    std::vector<std::vector<uint64_t>> entering_columns(k_count);
    const Variable& incoming = variables_[entering];
    const auto solve_entering = [&](size_t k) {
      const PrimeResidues& residues = residues_[prime_indices_[k]];
      std::vector<uint64_t>& column = entering_columns[k];
      column.assign(m, 0);
      size_t at = offsets_[entering];
      for (const auto& entry : incoming.entries) column[entry.first] = residues.entries[at++];
      Solve(k, column, false);
    };
    for (size_t k = 0; k < read; ++k) {
      solve_entering(k);
      for (int i = 0; i < m; ++i)
        rates[i][k] = moduli_[k].Mul(entering_columns[k][i], determinant_[k]);
    }
    // Each limit of the step is a ratio of integers, estimated, and compared exactly where the
    // estimates of two come too near each other to tell; the entering variable's own range has
    // the denominator 1. A numerator of 0, a step of length 0, needs no estimate.
    struct Limit {
      Residues numerator;
      Residues denominator;
      bool zero = false;
      // As fraction * 2^exponent, the fraction in [0.5, 1): a ratio of integers of thousands of
      // bits may lie far beyond the range of doubles.
      double fraction = 0.0;
      int exponent = 0;
      int variable = -1;  // -1: the entering variable's other bound.
      bool upper = false;
    };
    std::vector<Limit> limits;
    if (incoming.HasLower() && incoming.HasUpper()) {
      Limit own;
      own.numerator.resize(k_count);
      for (size_t k = 0; k < k_count; ++k) {
        const PrimeResidues& residues = residues_[prime_indices_[k]];
        own.numerator[k] = moduli_[k].Sub(residues.uppers[entering], residues.lowers[entering]);
      }
      own.denominator.assign(k_count, 1);
      own.fraction = std::frexp(incoming.upper - incoming.lower, &own.exponent);
      own.exponent += bound_shift_;
      own.upper = direction > 0;
      limits.push_back(std::move(own));
    }
    for (int i = 0; i < m; ++i) {
      // The basic value moves by -direction times its rate for each unit of the step.
      if (IsZero(rates[i])) continue;
      const Estimate rate = EstimateOf(rates[i]);
      const int change = -direction * rate.sign * determinant_sign_;
      const Variable& variable = variables_[heads_[i]];
      bool upper = false;
      if (change > 0 && misses[i] == 0 && variable.HasUpper()) {
        upper = true;
      } else if (change > 0 && misses[i] < 0) {
        upper = false;
      } else if (change < 0 && misses[i] == 0 && variable.HasLower()) {
        upper = false;
      } else if (change < 0 && misses[i] > 0) {
        upper = true;
      } else {
        continue;
      }
      // |bound - value| / |change| = |determinant bound - values[i]| / |rates[i]|.
      Limit limit;
      limit.numerator = less_bound(i, upper);
      limit.denominator = rates[i];
      limit.zero = IsZero(limit.numerator);
      if (!limit.zero) {
        const Estimate numerator = EstimateOf(limit.numerator);
        limit.fraction = std::frexp(numerator.fraction / rate.fraction, &limit.exponent);
        limit.exponent += numerator.exponent - rate.exponent;
      }
      limit.variable = heads_[i];
      limit.upper = upper;
      limits.push_back(std::move(limit));
    }
    const auto index_of = [&](const Limit& limit) {
      return limit.variable < 0 ? entering : limit.variable;
    };
    const Limit* best = nullptr;
    for (const Limit& limit : limits) {
      if (limit.zero && (best == nullptr || index_of(limit) < index_of(*best))) best = &limit;
    }
    if (best == nullptr && !limits.empty()) {
      // Whether the estimate of a exceeds that of b times 1 + slack.
      const auto exceeds = [](const Limit& a, const Limit& b, double slack) {
        if (a.exponent > b.exponent + 1) return true;
        if (a.exponent < b.exponent - 1) return false;
        return std::ldexp(a.fraction, a.exponent - b.exponent) > b.fraction * (1.0 + slack);
      };
      const Limit* least = &limits.front();
      for (const Limit& limit : limits) {
        if (exceeds(*least, limit, 0.0)) least = &limit;
      }
      // Those that the estimates cannot tell from the least are compared exactly.
      const double near = 16.0 * estimate_error_;
      Magnitude best_numerator;
      Magnitude best_denominator;
      for (const Limit& limit : limits) {
        if (exceeds(limit, *least, near)) continue;
        Magnitude numerator;
        Magnitude denominator;
        Sign(limit.numerator, &numerator);
        Sign(limit.denominator, &denominator);
        if (best != nullptr) {
          const int order =
              Compare(Times(numerator, best_denominator), Times(best_numerator, denominator));
          if (order > 0 || (order == 0 && index_of(limit) > index_of(*best))) continue;
        }
        best = &limit;
        best_numerator = std::move(numerator);
        best_denominator = std::move(denominator);
      }
    }
    work_ += turn_work;
    if (best != nullptr) steps_of_length_zero = best->zero ? steps_of_length_zero + 1 : 0;
    if (best == nullptr) {
      // A sum of misses never falls for ever: only a feasible point can gain so.
      if (!feasible) return ExactOptimumVerdict::kUndecided;
      const auto [reduced, doubt] = estimated_reduced_cost(incoming);
      bool faint = std::abs(reduced) + doubt <= ray_rate;
      bool beyond = ray_rate == 0.0 || std::abs(reduced) - doubt > ray_rate;
      if (!faint && !beyond) {
        // The estimate's doubt straddles the rate: the reduced cost is weighed against it exactly.
        const int order = ExactGainBeyondRate(entering, direction, ray_rate, prices,
                                              basis_bits + widest_read + 4.0, basis_bits, max_work);
        faint = order < 0;
        beyond = order > 0;
      }
      // Sought, a ray stands only where it gains beyond `ray_rate`; weighing an optimum, any ray
      // that may gain so leaves it unconfirmed.
      if (seeking_ray ? beyond : !faint) return ExactOptimumVerdict::kUnbounded;
      if (!faint) return ExactOptimumVerdict::kUndecided;
      // A ray that gains no more than `ray_rate` a unit is none; the variable stays at its bound.
      along_faint_rays[entering] = true;
      continue;
    }
    if (best->variable < 0) {
      variables_[entering].place = best->upper ? Place::kUpper : Place::kLower;
      continue;
    }
    Variable& leaving = variables_[best->variable];
    const int position =
        static_cast<int>(std::find(heads_.begin(), heads_.end(), best->variable) - heads_.begin());
    heads_[position] = entering;
    // Past the new basis a variable off a faint ray may move along another edge, a bounded one.
    std::fill(along_faint_rays.begin(), along_faint_rays.end(), 0);
    // The other primes' factors take the change too.
    for (size_t k = read; k < k_count; ++k) solve_entering(k);
    ReplaceColumn(position, entering_columns);
    variables_[entering].place = Place::kBasic;
    leaving.place = leaving.lower == leaving.upper ? Place::kFixed
                    : best->upper                  ? Place::kUpper
                                                   : Place::kLower;
  }
  return ExactOptimumVerdict::kUndecided;
}

ExactOptimumVerdict RunExactDescent(const LinearProgram& lp,
                                    const std::vector<VariableStatus>& column_statuses,
                                    const std::vector<ConstraintStatus>& row_statuses,
                                    double claimed, double allowance, double max_work,
                                    int max_turns, double ray_rate, bool seeking_ray,
                                    const std::function<bool()>& must_stop = nullptr,
                                    bool seeking_no_point = false,
                                    ExactEntering entering = ExactEntering::kFirstGaining) {
  if (static_cast<int>(column_statuses.size()) != lp.num_cols() ||
      static_cast<int>(row_statuses.size()) != lp.num_rows() || lp.num_rows() == 0) {
    return ExactOptimumVerdict::kUndecided;
  }
  // A basis too large for the sparse factors is never factorised; and a first turn reads the
  // 3 m + 4 values, prices and rates of its basis modulo its primes each, every column of a basis
  // taking at least a bit and a half of Hadamard's bound. Where either ends the first turn, the
  // program's residues are not worked out for nothing.
  const double m = lp.num_rows();
  const double least_primes = PrimesFor(1.5 * m + 4.0);
  if (lp.num_rows() > ModularLu::kMaxSize ||
      (3.0 * m + 4.0) * least_primes * least_primes > max_work) {
    return ExactOptimumVerdict::kUndecided;
  }
  ExactDescent descent(lp, column_statuses, row_statuses);
  if (seeking_no_point) descent.SeekNoPoint();
  if (entering == ExactEntering::kSteepest) descent.EnterSteepest();
  return descent.Run(claimed, allowance, max_work, max_turns, ray_rate, seeking_ray, must_stop);
}

}  // namespace

ExactOptimumVerdict ExactOptimumBeside(const LinearProgram& lp,
                                       const std::vector<VariableStatus>& column_statuses,
                                       const std::vector<ConstraintStatus>& row_statuses,
                                       double claimed, double allowance, double max_work,
                                       int max_turns, double ray_rate,
                                       const std::function<bool()>& must_stop,
                                       ExactEntering entering) {
  return RunExactDescent(lp, column_statuses, row_statuses, claimed, allowance, max_work, max_turns,
                         ray_rate, /*seeking_ray=*/false, must_stop, /*seeking_no_point=*/false,
                         entering);
}

bool ExactRayBeside(const LinearProgram& lp, const std::vector<VariableStatus>& column_statuses,
                    const std::vector<ConstraintStatus>& row_statuses, double max_work,
                    int max_turns, double ray_rate, const std::function<bool()>& must_stop) {
  return RunExactDescent(lp, column_statuses, row_statuses, 0.0, 0.0, max_work, max_turns, ray_rate,
                         /*seeking_ray=*/true, must_stop) == ExactOptimumVerdict::kUnbounded;
}

bool ExactInfeasibilityBeside(const LinearProgram& lp,
                              const std::vector<VariableStatus>& column_statuses,
                              const std::vector<ConstraintStatus>& row_statuses, double max_work,
                              int max_turns, const std::function<bool()>& must_stop) {
  return RunExactDescent(lp, column_statuses, row_statuses, 0.0, 0.0, max_work, max_turns,
                         /*ray_rate=*/0.0, /*seeking_ray=*/false, must_stop,
                         /*seeking_no_point=*/true) == ExactOptimumVerdict::kInfeasible;
}

}  // namespace optimization::trelp
