#include "pictor/lp/simplex/initial_basis.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <tuple>

#include "base/logging.h"
#include "pictor/lp/data/norms.h"
#include "pictor/lp/factor/residual_pattern.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/initial_basis"

namespace optimization::trelp {
namespace {

// A scaled column whose entry on a row that no chosen column touches is this large is taken without
// more ado.
constexpr double kNearlyOne = 0.99;
// The share of a neighbouring entry below which an entry counts as negligible.
constexpr double kNegligibleRatio = 0.01;
constexpr double kSmallestPivotProduct = 1e-100;

// The first of the largest magnitudes on marked rows; a magnitude of 0.0 when there is none.
SparseEntry LargestMarkedEntry(const SparseVector& column, const BitSet& marked_rows) {
  SparseEntry largest = {kNone, 0.0};
  for (const auto [row, a] : column) {
    if (marked_rows[row] && std::abs(a) > largest.coefficient) largest = {row, std::abs(a)};
  }
  return largest;
}

bool ColumnFitsUnder(const SparseVector& column, const DenseVector& row_cap) {
  return std::all_of(column.begin(), column.end(), [&](const SparseEntry& entry) {
    return std::abs(entry.coefficient) <= row_cap[entry.index];
  });
}

void UnmarkRowsOf(const SparseVector& column, BitSet& marked_rows) {
  for (const auto [row, a] : column) {
    if (a != 0.0) marked_rows.Clear(row);
  }
}

// The column's first entry on an open row, unless that is negligible beside an earlier entry.
SparseEntry TriangularPivot(const SparseVector& column, const BitSet& open_rows) {
  double largest = 0.0;
  for (const auto [row, a] : column) {
    largest = std::max(largest, std::abs(a));
    if (open_rows[row]) return {std::abs(a) < kNegligibleRatio * largest ? kNone : row, a};
  }
  return {kNone, 0.0};
}

}  // namespace

void InitialBasis::BixbyCompletion(int num_candidates, IndexList& basis) {
  BitSet open_rows = OpenRows(basis);
  BitSet untouched_rows = open_rows;
  DenseVector row_cap(problem_.num_rows, kInfinity);

  for (const int col : BixbyCandidates(num_candidates)) {
    const SparseVector& column = Column(col);
    // Scaling leaves the largest magnitude of every column at 1: one that is not was not scaled.
    if (InfinityNorm(column) != 1.0) continue;
    SparseEntry pivot = LargestMarkedEntry(column, untouched_rows);
    if (pivot.coefficient <= kNearlyOne) {
      if (!ColumnFitsUnder(column, row_cap)) continue;
      pivot = LargestMarkedEntry(column, open_rows);
      if (pivot.index == kNone) continue;
    }
    basis[pivot.index] = col;
    open_rows.Clear(pivot.index);
    UnmarkRowsOf(column, untouched_rows);
    row_cap[pivot.index] = kNegligibleRatio * pivot.coefficient;
  }
}

IndexList InitialBasis::BixbyCandidates(int num_candidates) {
  IndexList candidates;
  double largest_cost = 0.0;
  for (int col = 0; col < num_candidates; ++col) {
    if (variable_types_[col] == VariableType::FIXED_VARIABLE || Column(col).empty()) continue;
    candidates.push_back(col);
    largest_cost = std::max(largest_cost, std::abs(problem_.objective[col]));
  }
  SetPenaltyCostDivisor(largest_cost);

  const auto rank = [&](int col) {
    return std::tuple(TypePreference(col), BoundPenalty(col), col);
  };
  std::sort(candidates.begin(), candidates.end(), [&](int a, int b) { return rank(a) < rank(b); });
  return candidates;
}

bool InitialBasis::TriangularPrimalCompletion(int num_candidates, IndexList& basis) {
  return TriangularCompletion(num_candidates, /*only_without_cost=*/false, basis);
}

bool InitialBasis::TriangularDualCompletion(int num_candidates, IndexList& basis) {
  return TriangularCompletion(num_candidates, /*only_without_cost=*/true, basis);
}

bool InitialBasis::TriangularCompletion(int num_candidates, bool only_without_cost,
                                        IndexList& basis) {
  BitSet open_rows = OpenRows(basis);
  ResidualPattern pattern;
  pattern.Reset(problem_.num_rows, num_candidates);
  double largest_cost = 0.0;
  for (int col = 0; col < num_candidates; ++col) {
    largest_cost = std::max(largest_cost, std::abs(problem_.objective[col]));
    if (only_without_cost && problem_.objective[col] != 0.0) continue;
    for (const SparseEntry& entry : Column(col)) {
      if (open_rows[entry.index]) pattern.AddToRow(entry.index, col);
    }
  }
  SetPenaltyCostDivisor(largest_cost);

  // The columns with exactly one entry on an open row, best first.
  using Rank = std::tuple<int, int, double, int>;
  std::priority_queue<Rank, std::vector<Rank>, std::greater<>> candidates;
  const auto add_candidate = [&](int col) {
    candidates.emplace(TypePreference(col), Column(col).size(), BoundPenalty(col), col);
  };
  for (int col = 0; col < num_candidates; ++col) {
    if (pattern.ColumnDegree(col) == 1) add_candidate(col);
  }

  double product = 1.0;
  while (!candidates.empty()) {
    const int col = std::get<3>(candidates.top());
    candidates.pop();
    const auto [row, pivot] = TriangularPivot(Column(col), open_rows);
    if (row == kNone) continue;
    product *= pivot;
    if (std::abs(product) < kSmallestPivotProduct) {
      LOG(INFO) << "Numerical difficulties detected. The product of the diagonal coefficients is "
                << "currently equal to " << product;
      return false;
    }
    basis[row] = col;
    open_rows.Clear(row);
    pattern.RemovePivot(row, col);
    for (const int other : pattern.Row(row)) {
      if (other != col && pattern.LowerColumnDegree(other) == 1) add_candidate(other);
    }
  }
  return true;
}

BitSet InitialBasis::OpenRows(IndexList& basis) const {
  basis.resize(problem_.num_rows, kNone);
  BitSet open_rows(problem_.num_rows);
  for (int row = 0; row < problem_.num_rows; ++row) open_rows.Assign(row, basis[row] == kNone);
  return open_rows;
}

int InitialBasis::TypePreference(int col) const {
  switch (variable_types_[col]) {
    case VariableType::UNCONSTRAINED:
      return 2;
    case VariableType::LOWER_BOUNDED:
    case VariableType::UPPER_BOUNDED:
      return 3;
    case VariableType::UPPER_AND_LOWER_BOUNDED:
      return 4;
    case VariableType::FIXED_VARIABLE:
      return 5;
  }
  LOG(ERROR) << "Column " << col << " has no meaningful type.";
  return 6;
}

double InitialBasis::BoundPenalty(int col) const {
  const Bounds bounds = problem_.BoundsOf(col);
  const double bound_term =
      (bounds.HasLower() ? bounds.lower : 0.0) - (bounds.HasUpper() ? bounds.upper : 0.0);
  return bound_term + std::abs(problem_.objective[col]) / penalty_cost_divisor_;
}

void InitialBasis::SetPenaltyCostDivisor(double largest_cost) {
  penalty_cost_divisor_ = largest_cost == 0.0 ? 1.0 : 1000.0 * largest_cost;
}

}  // namespace optimization::trelp
