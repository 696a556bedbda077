#include "pictor/lp/driver/exact_infeasibility_proof.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "pictor/lp/data/exact_product_sum.h"

namespace optimization::trelp {
namespace {

// A number held exactly as the sum of a few doubles.
using Parts = std::vector<double>;

// Each row's weight, as the exact sum of its parts; no parts for a weight of 0.
using RowWeights = std::vector<Parts>;

// The most columns without a bound that repaired weights cancel exactly, the most rows that the
// repair may draw on, and the most rounds of it.
constexpr int kMostCancelledColumns = 8;
constexpr int kMostRepairRows = 64;
constexpr int kMostRepairRounds = 3;
// The most sets of pivot rows tried, and the most work of judging them, in entries of the program.
constexpr int64_t kMostRepairAttempts = 64;
constexpr int64_t kMostRepairWork = 10'000'000;
// How far past its bound, relative to its terms, a row's reach in doubles lies where it clearly
// meets the bound: far beyond what the rounding of the terms could move.
constexpr double kClearReach = 1e-9;

// A sum of products taken in doubles, with a bound on how far it lies from the exact sum: each
// product of two factors is off by at most a unit of its rounding, and by 2^-1074 where it falls
// below the normal doubles; one of three by two units and by 2^-1074 times (1 + its last factor);
// each addition by a unit of the sum so far. The bound takes all that twice over, and what falls
// below the normal doubles by far more. Where the sum lies farther from 0 than its bound, its sign
// is the exact sum's; otherwise, or where anything is not finite, the exact sum decides.
class RoundedSum {
 public:
  void Add(double a, double b) { Note(a * b, 1.0); }
  void Add(double a, double b, double c) { Note(a * b * c, 1.0 + std::abs(c)); }

  // The exact sum's sign, 0 where the doubles do not show it.
  int ClearSign() const {
    if (count_ == 0) return 0;
    const double bound = 2.0 * (count_ + 3) * 0x1p-53 * size_ + 0x1p-1022 * (below_ + 1.0);
    if (!std::isfinite(sum_) || !std::isfinite(bound)) return 0;
    if (sum_ > bound) return 1;
    if (sum_ < -bound) return -1;
    return 0;
  }

 private:
  void Note(double product, double below) {
    sum_ += product;
    size_ += std::abs(product);
    below_ += below;
    ++count_;
  }

  double sum_ = 0.0;
  double size_ = 0.0;   // The sum of the products' sizes.
  double below_ = 0.0;  // What the products lose below the normal doubles, in units of 2^-1074.
  int64_t count_ = 0;
};

int SignOf(const Parts& parts) {
  if (parts.size() < 2) return parts.empty() ? 0 : (parts[0] > 0.0 ? 1 : -1);
  RoundedSum rounded;
  for (const double part : parts) rounded.Add(part, 1.0);
  if (const int sign = rounded.ClearSign(); sign != 0) return sign;
  ExactProductSum sum;
  for (const double part : parts) sum.AddProduct(part, 1.0);
  return sum.Sign();
}

// The exact sign of each column's entry of the combination, d = A^T w. Only the columns that
// meet a weighted row are summed: the weights are often those of a few rows.
std::vector<int> CombinationSigns(const LinearProgram& lp, const RowWeights& weights) {
  std::vector<int> signs(lp.num_cols(), 0);
  const SparseMatrix& transpose = lp.TransposeMatrix();
  std::vector<bool> met(lp.num_cols(), false);
  std::vector<int> columns;
  for (int row = 0; row < lp.num_rows(); ++row) {
    if (weights[row].empty()) continue;
    for (const SparseEntry& entry : transpose.column(row)) {
      if (!met[entry.index]) {
        met[entry.index] = true;
        columns.push_back(entry.index);
      }
    }
  }
  std::optional<ExactProductSum> entry;
  for (const int col : columns) {
    RoundedSum rounded;
    bool any = false;
    for (const auto [row, a] : lp.Column(col)) {
      for (const double part : weights[row]) {
        rounded.Add(a, part);
        any = true;
      }
    }
    if (!any) continue;
    signs[col] = rounded.ClearSign();
    if (signs[col] != 0) continue;
    if (entry.has_value()) {
      entry->Clear();
    } else {
      entry.emplace();
    }
    for (const auto [row, a] : lp.Column(col)) {
      for (const double part : weights[row]) entry->AddProduct(a, part);
    }
    signs[col] = entry->Sign();
  }
  return signs;
}

// The bound that side * (d.x - w.r) takes a column or row to at its largest, for its entry's or
// weight's sign.
double ColumnBound(const LinearProgram& lp, int col, int sign, double side) {
  const Bounds bounds = lp.VariableBounds(col);
  return side * sign > 0.0 ? bounds.upper : bounds.lower;
}

double RowBound(const LinearProgram& lp, int row, int sign, double side) {
  const Bounds bounds = lp.ConstraintBounds(row);
  return side * sign > 0.0 ? bounds.lower : bounds.upper;
}

// Whether side * (d.x - w.r) stays below 0 wherever x and r lie within their bounds: its largest
// value there takes each term to the bound that its sign points to, and must be finite and exactly
// below 0. A column whose entry of the combination is exactly 0 has no part in it, however far its
// bounds reach.
bool LargestIsBelowZero(const LinearProgram& lp, const RowWeights& weights,
                        const std::vector<int>& row_signs, const std::vector<int>& signs,
                        double side) {
  // The doubles settle most sums; the exact one is taken only where they leave its sign open.
  RoundedSum rounded;
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (signs[col] == 0) continue;
    const double bound = ColumnBound(lp, col, signs[col], side);
    if (!std::isfinite(bound)) return false;
    for (const auto [row, a] : lp.Column(col)) {
      for (const double part : weights[row]) rounded.Add(side * part, a, bound);
    }
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    if (row_signs[row] == 0) continue;
    const double bound = RowBound(lp, row, row_signs[row], side);
    if (!std::isfinite(bound)) return false;
    for (const double part : weights[row]) rounded.Add(-side * part, bound);
  }
  const int clear_sign = rounded.ClearSign();
  if (clear_sign != 0) return clear_sign < 0;
  ExactProductSum largest;
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (signs[col] == 0) continue;
    const double bound = ColumnBound(lp, col, signs[col], side);
    for (const auto [row, a] : lp.Column(col)) {
      for (const double part : weights[row]) largest.AddProduct(side * part, a, bound);
    }
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    if (row_signs[row] == 0) continue;
    const double bound = RowBound(lp, row, row_signs[row], side);
    for (const double part : weights[row]) largest.AddProduct(-side * part, bound);
  }
  return largest.decided() && largest.Sign() < 0;
}

bool ProveNoPoint(const LinearProgram& lp, const RowWeights& weights) {
  std::vector<int> row_signs(lp.num_rows());
  bool any_weight = false;
  for (int row = 0; row < lp.num_rows(); ++row) {
    row_signs[row] = SignOf(weights[row]);
    any_weight |= row_signs[row] != 0;
  }
  // Without rows, bounds that cross are what prove the program empty; they are no combination.
  if (!any_weight) return false;
  const std::vector<int> signs = CombinationSigns(lp, weights);
  return LargestIsBelowZero(lp, weights, row_signs, signs, 1.0) ||
         LargestIsBelowZero(lp, weights, row_signs, signs, -1.0);
}

// Exact products and sums of numbers held as parts; false where one holds bits past the doubles.
class PartsArithmetic {
 public:
  // x * y - u * v.
  bool Cross(const Parts& x, const Parts& y, const Parts& u, const Parts& v, Parts& out) {
    sum_.Clear();
    for (const double a : x) {
      for (const double b : y) sum_.AddProduct(a, b);
    }
    for (const double a : u) {
      for (const double b : v) sum_.AddProduct(-a, b);
    }
    return sum_.Parts(out);
  }

 private:
  ExactProductSum sum_;
};

double Approximate(const Parts& parts) {
  double value = 0.0;
  for (const double part : parts) value += part;
  return value;
}

// A combination of the program's rows, with its entries on the columns that it must cancel.
struct Combination {
  std::map<int, Parts> weights;  // By row, those not 0.
  std::vector<Parts> entries;    // One for each column to cancel.
};

// Changes the combination so that its entries on `columns` are exactly 0: the rows of `rows`, one
// for each column, are combined by fraction-free elimination, one column at a time, the pivot the
// largest entry left, and each column's pivot takes it out of the combination, which the pivots'
// entries multiply. False where the rows cannot (they are singular on the columns), or the numbers
// leave the doubles.
bool CancelColumns(const LinearProgram& lp, const std::vector<int>& columns,
                   const std::vector<int>& rows, Combination& combination) {
  const int num_columns = static_cast<int>(columns.size());
  std::vector<int> position(lp.num_cols(), -1);
  for (int k = 0; k < num_columns; ++k) position[columns[k]] = k;
  std::vector<Combination> pivots;
  for (const int row : rows) {
    Combination single{{{row, Parts{1.0}}}, std::vector<Parts>(num_columns)};
    pivots.push_back(std::move(single));
  }
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (position[col] < 0) continue;
    for (const auto [row, a] : lp.Column(col)) {
      for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        if (rows[i] == row) pivots[i].entries[position[col]] = {a};
      }
    }
  }
  PartsArithmetic arithmetic;
  // c = pivot_entry * c - c_entry * pivot, on its weights and entries.
  const auto eliminate = [&](const Combination& pivot, int k, Combination& c) {
    if (c.entries[k].empty()) return true;
    const Parts factor = pivot.entries[k], taken = c.entries[k];
    static const Parts kNone;
    for (auto& [row, weight] : c.weights) {
      const auto in_pivot = pivot.weights.find(row);
      const Parts& other = in_pivot == pivot.weights.end() ? kNone : in_pivot->second;
      if (!arithmetic.Cross(factor, weight, taken, other, weight)) return false;
    }
    for (const auto& [row, weight] : pivot.weights) {
      if (c.weights.count(row) != 0) continue;
      if (!arithmetic.Cross(kNone, kNone, taken, weight, c.weights[row])) return false;
    }
    for (auto it = c.weights.begin(); it != c.weights.end();) {
      it = it->second.empty() ? c.weights.erase(it) : std::next(it);
    }
    for (int j = 0; j < num_columns; ++j) {
      if (!arithmetic.Cross(factor, c.entries[j], taken, pivot.entries[j], c.entries[j])) {
        return false;
      }
    }
    return c.entries[k].empty();
  };
  std::vector<bool> used(pivots.size(), false);
  for (int k = 0; k < num_columns; ++k) {
    int best = -1;
    double largest = 0.0;
    for (int i = 0; i < static_cast<int>(pivots.size()); ++i) {
      const double size = std::abs(Approximate(pivots[i].entries[k]));
      if (!used[i] && size > largest) {
        largest = size;
        best = i;
      }
    }
    if (best < 0) {
      if (combination.entries[k].empty()) continue;
      return false;
    }
    used[best] = true;
    if (!eliminate(pivots[best], k, combination)) return false;
    for (int i = 0; i < static_cast<int>(pivots.size()); ++i) {
      if (!used[i] && !eliminate(pivots[best], k, pivots[i])) return false;
    }
  }
  return true;
}

// The columns that keep weights from proving the program empty on one side of their combination:
// those whose entry points, on that side, to a bound that is not there.
std::vector<int> UnboundedColumns(const LinearProgram& lp, const RowWeights& weights, double side) {
  const std::vector<int> signs = CombinationSigns(lp, weights);
  std::vector<int> columns;
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (signs[col] != 0 && !std::isfinite(ColumnBound(lp, col, signs[col], side))) {
      columns.push_back(col);
    }
  }
  return columns;
}

enum class Repair { kNone, kNoProof, kProof };

// How many sets of pivot rows a repair may still try, each judged on the whole program.
struct RepairBudget {
  int64_t attempts;
};

// Weights, starting from `offered`, whose combination meets every column of `columns` with an
// entry of exactly 0: the entries as they stand, taken out through the rows that meet those
// columns (first those that the offered weights use, then those of both bounds, then the rest,
// `avoided` rows last of all), and whether they prove the program empty.

Repair CancelledWeights(const LinearProgram& lp, const RowWeights& offered,
                        const std::vector<int>& columns, const std::vector<bool>& avoided,
                        RepairBudget& budget, RowWeights& repaired) {
  if (columns.empty() || static_cast<int>(columns.size()) > kMostCancelledColumns) {
    return Repair::kNone;
  }
  Combination combination{{}, std::vector<Parts>(columns.size())};
  for (int row = 0; row < lp.num_rows(); ++row) {
    if (!offered[row].empty()) combination.weights[row] = offered[row];
  }
  ExactProductSum entry;
  std::vector<bool> meets(lp.num_rows(), false);
  for (int k = 0; k < static_cast<int>(columns.size()); ++k) {
    entry.Clear();
    for (const auto [row, a] : lp.Column(columns[k])) {
      meets[row] = true;
      for (const double part : offered[row]) entry.AddProduct(a, part);
    }
    if (!entry.Parts(combination.entries[k])) return Repair::kNone;
  }
  std::vector<std::pair<int, int>> ranked;
  for (int row = 0; row < lp.num_rows(); ++row) {
    if (!meets[row]) continue;
    const Bounds bounds = lp.ConstraintBounds(row);
    const int rank = avoided[row]                             ? 3
                     : !offered[row].empty()                  ? 0
                     : bounds.HasLower() && bounds.HasUpper() ? 1
                                                              : 2;
    ranked.push_back({rank, row});
  }
  if (static_cast<int>(ranked.size()) > kMostRepairRows) return Repair::kNone;
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  // Every other row keeps its offered weight (times the pivots), so the rows taken as pivots decide
  // which of the combinations that cancel the columns comes out: where the offered weights lie
  // among few rows, pivots on those rows alone may leave a combination that proves nothing (rows
  // that are the same, less each other), or none at all, and the next set of rows is taken, in
  // the order of their ranks. The last weights repaired are left in `repaired`.
  const int num_columns = static_cast<int>(columns.size());
  const int num_ranked = static_cast<int>(ranked.size());
  if (num_ranked < num_columns) return Repair::kNone;
  std::vector<int> chosen(num_columns);
  for (int k = 0; k < num_columns; ++k) chosen[k] = k;
  bool found = false;
  while (budget.attempts > 0) {
    --budget.attempts;
    std::vector<int> rows;
    for (const int i : chosen) rows.push_back(ranked[i].second);
    Combination attempt = combination;
    if (CancelColumns(lp, columns, rows, attempt) && !attempt.weights.empty()) {
      repaired.assign(lp.num_rows(), Parts());
      for (auto& [row, weight] : attempt.weights) repaired[row] = std::move(weight);
      if (ProveNoPoint(lp, repaired)) return Repair::kProof;
      found = true;
    }
    // The next set of rows, in the order of the sets' indices.
    int k = num_columns - 1;
    while (k >= 0 && chosen[k] == num_ranked - num_columns + k) --k;
    if (k < 0) break;
    ++chosen[k];
    for (int j = k + 1; j < num_columns; ++j) chosen[j] = chosen[j - 1] + 1;
  }
  return found ? Repair::kNoProof : Repair::kNone;
}

RowWeights AsParts(const DenseVector& row_weights) {
  RowWeights weights(row_weights.size());
  for (size_t row = 0; row < row_weights.size(); ++row) {
    if (row_weights[row] != 0.0) weights[row] = {row_weights[row]};
  }
  return weights;
}

bool FiniteWeights(const LinearProgram& lp, const DenseVector& row_weights) {
  if (static_cast<int>(row_weights.size()) != lp.num_rows()) return false;
  return std::all_of(row_weights.begin(), row_weights.end(),
                     [](double weight) { return std::isfinite(weight); });
}

}  // namespace

bool RowWeightsProveNoPoint(const LinearProgram& lp, const DenseVector& row_weights) {
  return FiniteWeights(lp, row_weights) && ProveNoPoint(lp, AsParts(row_weights));
}

bool RepairedRowWeightsProveNoPoint(const LinearProgram& lp, const DenseVector& row_weights) {
  if (!FiniteWeights(lp, row_weights)) return false;
  const RowWeights offered = AsParts(row_weights);
  const int64_t size = lp.num_entries() + lp.num_rows() + lp.num_cols();
  RepairBudget budget{
      std::clamp<int64_t>(kMostRepairWork / std::max<int64_t>(size, 1), 1, kMostRepairAttempts)};
  for (const double side : {1.0, -1.0}) {
    // Rows whose weight points, on this side, to a bound that is not there leave the combination.
    RowWeights start = offered;
    std::vector<bool> avoided(lp.num_rows(), false);
    for (int row = 0; row < lp.num_rows(); ++row) {
      const int sign = SignOf(start[row]);
      if (sign != 0 && !std::isfinite(RowBound(lp, row, sign, side))) {
        start[row].clear();
        avoided[row] = true;
      }
    }
    std::vector<int> columns = UnboundedColumns(lp, start, side);
    if (columns.empty()) {
      if (ProveNoPoint(lp, start)) return true;
      continue;
    }
    for (int round = 0; round < kMostRepairRounds; ++round) {
      RowWeights repaired;
      const Repair repair = CancelledWeights(lp, start, columns, avoided, budget, repaired);
      if (repair == Repair::kProof) return true;
      if (repair == Repair::kNone) break;
      // The repair moved other entries, or weighted rows, onto sides without a bound: those are
      // cancelled too, or avoided, in the next round.
      bool changed = false;
      for (const int col : UnboundedColumns(lp, repaired, side)) {
        if (std::find(columns.begin(), columns.end(), col) == columns.end()) {
          columns.push_back(col);
          changed = true;
        }
      }
      for (int row = 0; row < lp.num_rows(); ++row) {
        const int sign = SignOf(repaired[row]);
        if (sign != 0 && !avoided[row] && !std::isfinite(RowBound(lp, row, sign, side))) {
          avoided[row] = true;
          changed = true;
        }
      }
      if (!changed) break;
    }
  }
  return false;
}

bool RowAloneProvesNoPoint(const LinearProgram& lp, const SparseMatrix& transpose, int row) {
  const SparseVector& entries = transpose.column(row);
  const Bounds bounds = lp.ConstraintBounds(row);
  // On side 1 the row's largest activity lies below its lower bound; on side -1 its least lies
  // above its upper bound.
  for (const double side : {1.0, -1.0}) {
    const double bound = side > 0.0 ? bounds.lower : bounds.upper;
    if (!std::isfinite(bound)) continue;
    // An estimate in doubles leaves out a row that reaches its bound far beyond its rounding.
    double reach = 0.0;
    double size = std::abs(bound);
    bool endless = false;
    for (const SparseEntry& entry : entries) {
      const double end = ColumnBound(lp, entry.index, entry.coefficient > 0.0 ? 1 : -1, side);
      endless |= !std::isfinite(end);
      reach += side * entry.coefficient * end;
      size += std::abs(entry.coefficient * end);
    }
    if (endless || (std::isfinite(reach) && reach - side * bound > kClearReach * size)) continue;
    ExactProductSum largest;
    for (const SparseEntry& entry : entries) {
      const double end = ColumnBound(lp, entry.index, entry.coefficient > 0.0 ? 1 : -1, side);
      largest.AddProduct(side * entry.coefficient, end);
    }
    largest.AddProduct(-side, bound);
    if (largest.decided() && largest.Sign() < 0) return true;
  }
  return false;
}

}  // namespace optimization::trelp
