// A sparse LU factorisation of a square matrix modulo primes below 2^31, for the exact simplex.
//
// Modulo a prime every pivot other than 0 is exact, so sparsity alone chooses them: the pivots are
// chosen once, on the residues modulo one prime, by Markowitz's count (the singletons of a basis's
// slack and triangular parts first, at no fill), and the same elimination is then replayed
// modulo every other prime over the same pattern. A factorisation then costs the products that
// its pattern takes, not the cube of the size, and a solve the entries of its factors.
//
// With the pivots in rows r_t and columns c_t, step t takes the multipliers l_it of the rows i
// still left below it and the entries u_tj of row r_t in the columns j still left right of it;
// the determinant is the product of the pivots times the signs of the two orders. A pivot's inverse
// costs some 46 products; only a step that has both multipliers and entries needs it at once, and
// the others' are worked out together at the end, three products each, their multipliers scaled
// then.
#pragma once

#include <cstdint>
#include <vector>

namespace optimization::trelp {

// A square matrix's pattern by column: the rows of each column's entries, one column after the
// other from `starts[j]`, with `starts[size]` the count of entries.
struct ModularColumns {
  int size = 0;
  std::vector<int> starts;
  std::vector<int> rows;
};

// The factors modulo one prime: L's multipliers and U's entries by slot, the inverses of the pivots
// by step, and the determinant.
struct ModularFactors {
  std::vector<uint32_t> slots;
  std::vector<uint32_t> pivot_inverses;
  uint64_t determinant = 1;
};

// `Modulus` multiplies, adds, subtracts, negates and inverts residues below its prime `p`.
class ModularLu {
 public:
  // Chooses the pivots on `values`, the residues of the entries in the order of `columns.rows`,
  // and factorises modulo that prime. False where the matrix is singular modulo it (no pivot other
  // than 0 is left at some step), or larger than kMaxSize.
  template <typename Modulus>
  bool Analyze(const ModularColumns& columns, const std::vector<uint64_t>& values,
               const Modulus& modulus, ModularFactors& factors);

  // Factorises modulo another prime through the same pivots: false where one of them is 0 modulo
  // it, which a regular matrix leaves for few primes.
  template <typename Modulus>
  bool Factorize(const std::vector<uint64_t>& values, const Modulus& modulus,
                 ModularFactors& factors) const;

  // Solves B z = b in place, b by row and z by column, or transposed B^T z = b, b by column and z
  // by row.
  template <typename Modulus>
  void Solve(const ModularFactors& factors, const Modulus& modulus, std::vector<uint64_t>& b,
             bool transposed) const;

  // The products modulo a prime that one Factorize takes, one Solve, and the slots that the factors
  // of one prime hold.
  double FactorizeWork() const;
  double SolveWork() const;
  size_t num_slots() const { return num_slots_; }

  // The pivots are chosen through a dense map of the pattern, of this size squared.
  static constexpr int kMaxSize = 1024;

 private:
  // Takes the pivot of `step` into the product; returns its inverse where the step needs it at
  // once, and 0 where it is left to FinishPivots.
  template <typename Modulus>
  uint64_t Pivot(int step, uint64_t value, const Modulus& modulus, ModularFactors& factors) const;
  // The inverses of the pivots left, and the multipliers of their steps scaled by them.
  template <typename Modulus>
  void FinishPivots(const Modulus& modulus, ModularFactors& factors,
                    std::vector<uint64_t>& slots) const;

  int size_ = 0;
  size_t num_slots_ = 0;
  // Whether the orders of the pivots' rows and columns differ in parity: the determinant is then
  // the product of the pivots negated.
  bool odd_orders_ = false;
  std::vector<int> entry_slots_;  // Of each entry of the matrix.
  std::vector<int> pivot_rows_;
  std::vector<int> pivot_columns_;
  std::vector<int> pivot_slots_;
  // Of step t, from lower_starts_[t]: the slots of its multipliers and their rows.
  std::vector<int> lower_starts_;
  std::vector<int> lower_slots_;
  std::vector<int> lower_rows_;
  // Of step t, from upper_starts_[t]: the slots of its pivot row's entries and their columns.
  std::vector<int> upper_starts_;
  std::vector<int> upper_slots_;
  std::vector<int> upper_columns_;
  // The slot that each product of a multiplier and an entry of its step is taken from, in the order
  // of the steps, multipliers and entries.
  std::vector<int> update_slots_;
};

template <typename Modulus>
uint64_t ModularLu::Pivot(int step, uint64_t value, const Modulus& modulus,
                          ModularFactors& factors) const {
  factors.determinant = modulus.Mul(factors.determinant, value);
  if (step == 0) factors.pivot_inverses.assign(size_, 0);
  const bool needed_at_once = lower_starts_[step + 1] > lower_starts_[step] &&
                              upper_starts_[step + 1] > upper_starts_[step];
  if (!needed_at_once) return 0;
  const uint64_t inverse = modulus.Inverse(value);
  factors.pivot_inverses[step] = static_cast<uint32_t>(inverse);
  return inverse;
}

template <typename Modulus>
void ModularLu::FinishPivots(const Modulus& modulus, ModularFactors& factors,
                             std::vector<uint64_t>& slots) const {
  // The products of the pivots left, one inverse of them all, and each inverse from it back.
  std::vector<int> left;
  std::vector<uint64_t> products;
  uint64_t product = 1;
  for (int step = 0; step < size_; ++step) {
    if (factors.pivot_inverses[step] != 0) continue;
    left.push_back(step);
    products.push_back(product);
    product = modulus.Mul(product, slots[pivot_slots_[step]]);
  }
  if (odd_orders_) factors.determinant = modulus.Neg(factors.determinant);
  if (left.empty()) return;
  uint64_t inverse = modulus.Inverse(product);
  for (size_t k = left.size(); k-- > 0;) {
    const int step = left[k];
    const uint64_t pivot = slots[pivot_slots_[step]];
    const uint64_t own = modulus.Mul(inverse, products[k]);
    inverse = modulus.Mul(inverse, pivot);
    factors.pivot_inverses[step] = static_cast<uint32_t>(own);
    // A step without entries right of its pivot fed no product: its multipliers wait till now.
    for (int l = lower_starts_[step]; l < lower_starts_[step + 1]; ++l) {
      slots[lower_slots_[l]] = modulus.Mul(slots[lower_slots_[l]], own);
    }
  }
}

template <typename Modulus>
bool ModularLu::Analyze(const ModularColumns& columns, const std::vector<uint64_t>& values,
                        const Modulus& modulus, ModularFactors& factors) {
  const int m = columns.size;
  if (m > kMaxSize) return false;
  *this = ModularLu();
  size_ = m;
  factors = ModularFactors();
  // The slot of each place of the pattern, -1 where it has none; the lines' places, some of them
  // no longer active; and the counts of the active places of the active lines.
  std::vector<int> slot_at(static_cast<size_t>(m) * m, -1);
  std::vector<std::vector<int>> row_places(m);
  std::vector<std::vector<int>> column_places(m);
  std::vector<int> row_counts(m, 0);
  std::vector<int> column_counts(m, 0);
  std::vector<uint64_t> slots;
  entry_slots_.resize(columns.rows.size());
  for (int col = 0; col < m; ++col) {
    for (int e = columns.starts[col]; e < columns.starts[col + 1]; ++e) {
      const int row = columns.rows[e];
      int& slot = slot_at[static_cast<size_t>(row) * m + col];
      if (slot < 0) {
        slot = static_cast<int>(slots.size());
        slots.push_back(0);
        row_places[row].push_back(col);
        column_places[col].push_back(row);
        ++row_counts[row];
        ++column_counts[col];
      }
      entry_slots_[e] = slot;
      slots[slot] = modulus.Add(slots[slot], values[e]);
    }
  }
  std::vector<bool> row_active(m, true);
  std::vector<bool> column_active(m, true);
  lower_starts_.push_back(0);
  upper_starts_.push_back(0);
  for (int step = 0; step < m; ++step) {
    // The pivot other than 0 of the least Markowitz count; a singleton ends the search.
    int pivot_row = -1;
    int pivot_column = -1;
    long best = -1;
    for (int col = 0; col < m && best != 0; ++col) {
      if (!column_active[col]) continue;
      for (const int row : column_places[col]) {
        if (!row_active[row] || slots[slot_at[static_cast<size_t>(row) * m + col]] == 0) continue;
        const long count = static_cast<long>(row_counts[row] - 1) * (column_counts[col] - 1);
        if (best < 0 || count < best) {
          best = count;
          pivot_row = row;
          pivot_column = col;
          if (count == 0) break;
        }
      }
    }
    if (pivot_row < 0) return false;
    row_active[pivot_row] = false;
    column_active[pivot_column] = false;
    const int pivot_slot = slot_at[static_cast<size_t>(pivot_row) * m + pivot_column];
    pivot_rows_.push_back(pivot_row);
    pivot_columns_.push_back(pivot_column);
    pivot_slots_.push_back(pivot_slot);
    const size_t upper_begin = upper_slots_.size();
    for (const int col : row_places[pivot_row]) {
      if (!column_active[col]) continue;
      upper_slots_.push_back(slot_at[static_cast<size_t>(pivot_row) * m + col]);
      upper_columns_.push_back(col);
      --column_counts[col];
    }
    const size_t upper_end = upper_slots_.size();
    const size_t lower_begin = lower_slots_.size();
    for (const int row : column_places[pivot_column]) {
      if (!row_active[row]) continue;
      --row_counts[row];
      lower_slots_.push_back(slot_at[static_cast<size_t>(row) * m + pivot_column]);
      lower_rows_.push_back(row);
    }
    const size_t lower_end = lower_slots_.size();
    lower_starts_.push_back(static_cast<int>(lower_end));
    upper_starts_.push_back(static_cast<int>(upper_end));
    const uint64_t inverse = Pivot(step, slots[pivot_slot], modulus, factors);
    if (inverse == 0) continue;
    for (size_t l = lower_begin; l < lower_end; ++l) {
      const int row = lower_rows_[l];
      const uint64_t multiplier = modulus.Mul(slots[lower_slots_[l]], inverse);
      slots[lower_slots_[l]] = multiplier;
      const uint64_t minus = modulus.Neg(multiplier);
      for (size_t u = upper_begin; u < upper_end; ++u) {
        const int col = upper_columns_[u];
        int& target = slot_at[static_cast<size_t>(row) * m + col];
        if (target < 0) {
          // Fill: a place that this step's product makes.
          target = static_cast<int>(slots.size());
          slots.push_back(0);
          row_places[row].push_back(col);
          column_places[col].push_back(row);
          ++row_counts[row];
          ++column_counts[col];
        }
        slots[target] = modulus.Add(slots[target], modulus.Mul(minus, slots[upper_slots_[u]]));
        update_slots_.push_back(target);
      }
    }
  }
  // The parity of each order, from its cycles.
  const auto odd = [m](const std::vector<int>& order) {
    std::vector<bool> seen(m, false);
    bool parity = false;
    for (int start = 0; start < m; ++start) {
      if (seen[start]) continue;
      int length = 0;
      for (int at = start; !seen[at]; at = order[at]) {
        seen[at] = true;
        ++length;
      }
      if (length % 2 == 0) parity = !parity;
    }
    return parity;
  };
  odd_orders_ = odd(pivot_rows_) != odd(pivot_columns_);
  FinishPivots(modulus, factors, slots);
  num_slots_ = slots.size();
  factors.slots.assign(slots.begin(), slots.end());
  return true;
}

template <typename Modulus>
bool ModularLu::Factorize(const std::vector<uint64_t>& values, const Modulus& modulus,
                          ModularFactors& factors) const {
  factors = ModularFactors();
  std::vector<uint64_t> slots(num_slots_, 0);
  for (size_t e = 0; e < entry_slots_.size(); ++e) {
    slots[entry_slots_[e]] = modulus.Add(slots[entry_slots_[e]], values[e]);
  }
  size_t update = 0;
  for (int step = 0; step < size_; ++step) {
    const uint64_t pivot = slots[pivot_slots_[step]];
    if (pivot == 0) return false;
    const uint64_t inverse = Pivot(step, pivot, modulus, factors);
    if (inverse == 0) continue;
    for (int l = lower_starts_[step]; l < lower_starts_[step + 1]; ++l) {
      const uint64_t multiplier = modulus.Mul(slots[lower_slots_[l]], inverse);
      slots[lower_slots_[l]] = multiplier;
      const uint64_t minus = modulus.Neg(multiplier);
      for (int u = upper_starts_[step]; u < upper_starts_[step + 1]; ++u) {
        uint64_t& target = slots[update_slots_[update++]];
        target = modulus.Add(target, modulus.Mul(minus, slots[upper_slots_[u]]));
      }
    }
  }
  FinishPivots(modulus, factors, slots);
  factors.slots.assign(slots.begin(), slots.end());
  return true;
}

template <typename Modulus>
void ModularLu::Solve(const ModularFactors& factors, const Modulus& modulus,
                      std::vector<uint64_t>& b, bool transposed) const {
  const std::vector<uint32_t>& slots = factors.slots;
  std::vector<uint64_t> z(size_, 0);
  if (!transposed) {
    // The steps' eliminations taken on b, then U solved from the last step back.
    for (int step = 0; step < size_; ++step) {
      const uint64_t value = b[pivot_rows_[step]];
      if (value == 0) continue;
      for (int l = lower_starts_[step]; l < lower_starts_[step + 1]; ++l) {
        b[lower_rows_[l]] =
            modulus.Sub(b[lower_rows_[l]], modulus.Mul(slots[lower_slots_[l]], value));
      }
    }
    for (int step = size_; step-- > 0;) {
      uint64_t sum = b[pivot_rows_[step]];
      for (int u = upper_starts_[step]; u < upper_starts_[step + 1]; ++u) {
        sum = modulus.Sub(sum, modulus.Mul(slots[upper_slots_[u]], z[upper_columns_[u]]));
      }
      z[pivot_columns_[step]] = modulus.Mul(sum, factors.pivot_inverses[step]);
    }
    b = std::move(z);
    return;
  }
  // U^T solved from the first step on, each value taken out of the columns right of its pivot;
  // then the transposed eliminations from the last step back.
  for (int step = 0; step < size_; ++step) {
    const uint64_t value = modulus.Mul(b[pivot_columns_[step]], factors.pivot_inverses[step]);
    z[pivot_rows_[step]] = value;
    if (value == 0) continue;
    for (int u = upper_starts_[step]; u < upper_starts_[step + 1]; ++u) {
      b[upper_columns_[u]] =
          modulus.Sub(b[upper_columns_[u]], modulus.Mul(slots[upper_slots_[u]], value));
    }
  }
  for (int step = size_; step-- > 0;) {
    uint64_t sum = z[pivot_rows_[step]];
    for (int l = lower_starts_[step]; l < lower_starts_[step + 1]; ++l) {
      sum = modulus.Sub(sum, modulus.Mul(slots[lower_slots_[l]], z[lower_rows_[l]]));
    }
    z[pivot_rows_[step]] = sum;
  }
  b = std::move(z);
}

inline double ModularLu::FactorizeWork() const {
  // An inverse takes about 46 products: 31 squarings and half as many multiplications; one left to
  // the end takes three and a share of one.
  int at_once = 0;
  for (int step = 0; step < size_; ++step) {
    if (lower_starts_[step + 1] > lower_starts_[step] &&
        upper_starts_[step + 1] > upper_starts_[step]) {
      ++at_once;
    }
  }
  return static_cast<double>(update_slots_.size() + 2 * lower_slots_.size() + num_slots_) +
         46.0 * (at_once + 1) + 3.0 * (size_ - at_once);
}

inline double ModularLu::SolveWork() const {
  return static_cast<double>(lower_slots_.size() + upper_slots_.size() + size_);
}

}  // namespace optimization::trelp
