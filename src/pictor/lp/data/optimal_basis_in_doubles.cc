#include "pictor/lp/data/optimal_basis_in_doubles.h"

#include "pictor/lp/data/exact_product_sum.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace optimization::trelp {
namespace {

constexpr double kRounding = kUnitRoundoff;
// What a product below the normal doubles may lose, far more than it can: an absolute doubt this
// small decides nothing that the proof needs.
constexpr double kUnderflowPerTerm = 1e-300;
// The most that |I - R B| may sum to over a row or column: the solves' errors are then at most
// twice what R makes of their residuals.
constexpr double kMostInverseDefect = 0.5;

// A bound on the rounding of a sum in doubles of `terms` products, in any order, whose magnitudes
// sum to `magnitude`: twice n u of it, which covers the rounding of that sum of magnitudes too,
// and what each product below the normal doubles loses.
double SumRounding(size_t terms, double magnitude) {
  const double n = static_cast<double>(terms) + 2.0;
  return 2.0 * n * kRounding * magnitude + n * kUnderflowPerTerm;
}

// A bound worked out in doubles from `terms` nonnegative terms, raised past what rounding each of
// them down may have lost.
double RaisedPastRounding(double bound, size_t terms) {
  return bound * (1.0 + 4.0 * (static_cast<double>(terms) + 2.0) * kRounding);
}

// Whether a - b exceeds `doubt` exactly, for doubles a and b: a - b in doubles lies within
// u |a - b| of it. False for NaN.
bool ExceedsBy(double a, double b, double doubt) {
  return (a - b) * (1.0 - 4.0 * kRounding) > doubt;
}

// The grid that solves of integer data are snapped to before they are checked exactly: their
// vertices and prices are most often integers, or halves and quarters of them. A snapped point is
// only a candidate; the exact check of its residual decides.
constexpr int kSnapBits = 20;
// How near, relative to its size, a solve's value is taken to lie on the grid or on a bound, and
// a reduced cost at 0 (relative to its terms): a few hundred roundings.
constexpr double kNearlyEqual = 1e-13;

// The multiple of 2^-kSnapBits nearest to x where it lies within a few hundred roundings of it; x
// elsewhere.
double SnappedNear(double x) {
  const double snapped = std::ldexp(std::nearbyint(std::ldexp(x, kSnapBits)), -kSnapBits);
  return std::abs(snapped - x) <= kNearlyEqual * std::max(1.0, std::abs(x)) ? snapped : x;
}

// Whether x lies on the bound but for a few hundred roundings, relative to the larger of 1 and
// either.
bool NearlyEqual(double x, double bound) {
  return std::abs(x - bound) <= kNearlyEqual * std::max({1.0, std::abs(x), std::abs(bound)});
}

// Dense LU factors with partial pivoting of a matrix held by columns: P B = L U.
class DenseLu {
 public:
  // False where a pivot is 0 or not finite.
  bool Factorize(std::vector<double> matrix, int size) {
    m_ = size;
    lu_ = std::move(matrix);
    swaps_.assign(m_, 0);
    for (int k = 0; k < m_; ++k) {
      int pivot = k;
      for (int i = k + 1; i < m_; ++i) {
        if (std::abs(At(i, k)) > std::abs(At(pivot, k))) pivot = i;
      }
      const double head = At(pivot, k);
      if (head == 0.0 || !std::isfinite(head)) return false;
      swaps_[k] = pivot;
      if (pivot != k) {
        for (int j = 0; j < m_; ++j) std::swap(At(k, j), At(pivot, j));
      }
      for (int i = k + 1; i < m_; ++i) At(i, k) /= head;
      for (int j = k + 1; j < m_; ++j) {
        const double factor = At(k, j);
        if (factor == 0.0) continue;
        for (int i = k + 1; i < m_; ++i) At(i, j) -= At(i, k) * factor;
      }
    }
    return true;
  }

  // B z = b, in place.
  void Solve(std::vector<double>& b) const {
    for (int k = 0; k < m_; ++k) std::swap(b[k], b[swaps_[k]]);
    for (int k = 0; k < m_; ++k) {
      const double value = b[k];
      if (value == 0.0) continue;
      for (int i = k + 1; i < m_; ++i) b[i] -= At(i, k) * value;
    }
    for (int k = m_; k-- > 0;) {
      b[k] /= At(k, k);
      const double value = b[k];
      if (value == 0.0) continue;
      for (int i = 0; i < k; ++i) b[i] -= At(i, k) * value;
    }
  }

  // B^T z = b, in place: U^T, then L^T, then the swaps undone last first.
  void SolveTransposed(std::vector<double>& b) const {
    for (int k = 0; k < m_; ++k) {
      double value = b[k];
      for (int i = 0; i < k; ++i) value -= At(i, k) * b[i];
      b[k] = value / At(k, k);
    }
    for (int k = m_; k-- > 0;) {
      double value = b[k];
      for (int i = k + 1; i < m_; ++i) value -= At(i, k) * b[i];
      b[k] = value;
    }
    for (int k = m_; k-- > 0;) std::swap(b[k], b[swaps_[k]]);
  }

 private:
  double& At(int i, int j) { return lu_[static_cast<size_t>(j) * m_ + i]; }
  double At(int i, int j) const { return lu_[static_cast<size_t>(j) * m_ + i]; }

  int m_ = 0;
  std::vector<double> lu_;
  std::vector<int> swaps_;  // The row swapped with row k at step k.
};

// Whether an augmenting path leaves `column`, through rows not yet visited in this search, to a
// row that no column holds; each column on the path then takes the row found after it.
bool Augment(const std::vector<const std::vector<int>*>& columns, int column,
             std::vector<int>& column_of_row, std::vector<char>& visited) {
  for (const int row : *columns[column]) {
    if (visited[row]) continue;
    visited[row] = 1;
    if (column_of_row[row] < 0 || Augment(columns, column_of_row[row], column_of_row, visited)) {
      column_of_row[row] = column;
      return true;
    }
  }
  return false;
}

// The program's columns and then its rows' activities, as the exact simplex reads them: each row
// holds its columns' terms less its activity.
struct Variables {
  int num_cols = 0;
  std::vector<double> lower;
  std::vector<double> upper;
  std::vector<double> cost;   // In minimising form; 0 for an activity.
  std::vector<double> value;  // Off the basis: at the bound of its status.
  std::vector<int> status;    // The order that VariableStatus and ConstraintStatus share.
  std::vector<int> heads;     // The basic variables, by position.
};

template <typename Visit>
void ForEachEntry(const LinearProgram& lp, const Variables& variables, int v, Visit visit) {
  if (v < variables.num_cols) {
    for (const auto [row, a] : lp.Column(v)) visit(row, a);
  } else {
    visit(v - variables.num_cols, -1.0);
  }
}

bool ReadVariables(const LinearProgram& lp, const std::vector<VariableStatus>& column_statuses,
                   const std::vector<ConstraintStatus>& row_statuses, Variables& variables) {
  const int n = lp.num_cols();
  const int m = lp.num_rows();
  const double sign = lp.maximize() ? -1.0 : 1.0;
  variables.num_cols = n;
  const int count = n + m;
  variables.lower.resize(count);
  variables.upper.resize(count);
  variables.cost.assign(count, 0.0);
  variables.value.assign(count, 0.0);
  variables.status.resize(count);
  for (int v = 0; v < count; ++v) {
    const Bounds bounds = v < n ? lp.VariableBounds(v) : lp.ConstraintBounds(v - n);
    if (!(bounds.lower <= bounds.upper)) return false;
    variables.lower[v] = bounds.lower;
    variables.upper[v] = bounds.upper;
    if (v < n) {
      if (!std::isfinite(lp.Cost(v))) return false;
      variables.cost[v] = sign * lp.Cost(v);
      for (const auto [row, a] : lp.Column(v)) {
        if (!std::isfinite(a)) return false;
      }
    }
    const int status =
        v < n ? static_cast<int>(column_statuses[v]) : static_cast<int>(row_statuses[v - n]);
    variables.status[v] = status;
    const bool has_lower = std::isfinite(bounds.lower);
    const bool has_upper = std::isfinite(bounds.upper);
    switch (status) {
      case static_cast<int>(VariableStatus::BASIC):
        variables.heads.push_back(v);
        break;
      case static_cast<int>(VariableStatus::FIXED_VALUE):
        if (!has_lower || bounds.lower != bounds.upper) return false;
        variables.value[v] = bounds.lower;
        break;
      case static_cast<int>(VariableStatus::AT_LOWER_BOUND):
        if (!has_lower) return false;
        variables.value[v] = bounds.lower;
        break;
      case static_cast<int>(VariableStatus::AT_UPPER_BOUND):
        if (!has_upper) return false;
        variables.value[v] = bounds.upper;
        break;
      default:
        if (has_lower || has_upper) return false;
        break;
    }
  }
  return static_cast<int>(variables.heads.size()) == m;
}

// The basis, its approximate inverse R and a bound on |I - R B| entry by entry, and what they
// bound of the error of a solve through the basis.
class BasisDoubt {
 public:
  // Factorises the basis; false where it is singular in doubles.
  bool Factorize(const LinearProgram& lp, const Variables& variables) {
    m_ = lp.num_rows();
    const size_t m = m_;
    std::vector<double> dense(m * m, 0.0);
    columns_.resize(m);
    for (size_t k = 0; k < m; ++k) {
      ForEachEntry(lp, variables, variables.heads[k], [&](int row, double a) {
        dense[k * m + row] = a;
        columns_[k].emplace_back(row, a);
      });
    }
    return lu_.Factorize(std::move(dense), m_);
  }

  // Works out R and |I - R B|; false where R leaves too much of I - R B.
  bool BoundInverse() {
    const size_t m = m_;
    // R by columns: R e_i.
    inverse_.assign(m * m, 0.0);
    std::vector<double> unit(m);
    for (size_t i = 0; i < m; ++i) {
      std::fill(unit.begin(), unit.end(), 0.0);
      unit[i] = 1.0;
      lu_.Solve(unit);
      for (const double r : unit) {
        if (!std::isfinite(r)) return false;
      }
      std::copy(unit.begin(), unit.end(), inverse_.begin() + i * m);
    }
    // |I - R B| by columns, each entry with the rounding of its sum.
    row_defects_.assign(m, 0.0);
    column_defects_.assign(m, 0.0);
    std::vector<double> product(m);
    std::vector<double> magnitude(m);
    for (size_t k = 0; k < m; ++k) {
      std::fill(product.begin(), product.end(), 0.0);
      std::fill(magnitude.begin(), magnitude.end(), 0.0);
      for (const auto& [j, b] : columns_[k]) {
        const double* r = &inverse_[static_cast<size_t>(j) * m];
        for (size_t i = 0; i < m; ++i) {
          product[i] += r[i] * b;
          magnitude[i] += std::abs(r[i] * b);
        }
      }
      const size_t terms = columns_[k].size() + 1;
      for (size_t i = 0; i < m; ++i) {
        const double identity = i == k ? 1.0 : 0.0;
        const double defect =
            std::abs(identity - product[i]) + SumRounding(terms, magnitude[i] + identity);
        row_defects_[i] += defect;
        column_defects_[k] += defect;
      }
    }
    row_defect_ = 0.0;
    column_defect_ = 0.0;
    for (size_t i = 0; i < m; ++i) {
      row_defects_[i] = RaisedPastRounding(row_defects_[i], m);
      column_defects_[i] = RaisedPastRounding(column_defects_[i], m);
      row_defect_ = std::max(row_defect_, row_defects_[i]);
      column_defect_ = std::max(column_defect_, column_defects_[i]);
    }
    return row_defect_ <= kMostInverseDefect && column_defect_ <= kMostInverseDefect;
  }

  // For the exact solution z of B z = s (transposed: B^T z = s), where `residual` is s in
  // doubles within `residual_doubt` of it entry by entry, and z̃ any point: bounds on |z - z̃|,
  // from z - z̃ = R s + (I - R B)(z - z̃) (transposed: R^T s + (I - R B)^T (z - z̃)).
  std::vector<double> SolveDoubt(const std::vector<double>& residual,
                                 const std::vector<double>& residual_doubt, bool transposed) const {
    const size_t m = m_;
    std::vector<double> near(m, 0.0);
    std::vector<double> sum(m, 0.0);
    std::vector<double> magnitude(m, 0.0);
    std::vector<double> carried(m, 0.0);
    for (size_t j = 0; j < m; ++j) {
      const double* r = &inverse_[j * m];
      if (transposed) {
        // (R^T s)_j = sum over i of R_ij s_i, column j of R.
        for (size_t i = 0; i < m; ++i) {
          sum[j] += r[i] * residual[i];
          magnitude[j] += std::abs(r[i] * residual[i]);
          carried[j] += std::abs(r[i]) * residual_doubt[i];
        }
      } else {
        for (size_t i = 0; i < m; ++i) {
          sum[i] += r[i] * residual[j];
          magnitude[i] += std::abs(r[i] * residual[j]);
          carried[i] += std::abs(r[i]) * residual_doubt[j];
        }
      }
    }
    double largest = 0.0;
    for (size_t i = 0; i < m; ++i) {
      near[i] = RaisedPastRounding(std::abs(sum[i]) + SumRounding(m, magnitude[i]) + carried[i], m);
      largest = std::max(largest, near[i]);
    }
    const double defect = transposed ? column_defect_ : row_defect_;
    const std::vector<double>& defects = transposed ? column_defects_ : row_defects_;
    const double whole = RaisedPastRounding(largest / (1.0 - defect), 1);
    for (size_t i = 0; i < m; ++i) near[i] = RaisedPastRounding(near[i] + defects[i] * whole, 1);
    return near;
  }

  const DenseLu& lu() const { return lu_; }
  const std::vector<std::pair<int, double>>& column(size_t k) const { return columns_[k]; }

 private:
  int m_ = 0;
  DenseLu lu_;
  std::vector<std::vector<std::pair<int, double>>> columns_;  // Of B, by position.
  std::vector<double> inverse_;                               // R, by columns.
  std::vector<double> row_defects_;                           // Sums of the rows of |I - R B|.
  std::vector<double> column_defects_;                        // Sums of its columns.
  double row_defect_ = 0.0;
  double column_defect_ = 0.0;
};

// The patterns of the basis, for the determinants that exact zeros are read from, and a perfect
// matching of its rows to its columns: a determinant of the basis with one column replaced or one
// column and row added has a perfect matching where that one, less what the change takes away,
// has an augmenting path from the new column to the row it leaves free.
class BasisPattern {
 public:
  // False where the basis has no perfect matching.
  bool Prepare(const LinearProgram& lp, const Variables& variables) {
    m_ = lp.num_rows();
    columns_.resize(m_);
    bordered_.resize(m_);
    for (int k = 0; k < m_; ++k) {
      const int head = variables.heads[k];
      ForEachEntry(lp, variables, head, [&](int row, double) { columns_[k].push_back(row); });
      bordered_[k] = columns_[k];
      if (variables.cost[head] != 0.0) bordered_[k].push_back(m_);
    }
    // The right-hand side: every variable off the basis away from 0.
    std::vector<char> in_rhs(m_, 0);
    const int count = static_cast<int>(variables.status.size());
    for (int v = 0; v < count; ++v) {
      if (variables.status[v] == static_cast<int>(VariableStatus::BASIC) ||
          variables.value[v] == 0.0) {
        continue;
      }
      ForEachEntry(lp, variables, v, [&](int row, double) { in_rhs[row] = 1; });
    }
    for (int row = 0; row < m_; ++row) {
      if (in_rhs[row]) rhs_.push_back(row);
    }
    std::vector<const std::vector<int>*> columns(m_);
    for (int k = 0; k < m_; ++k) columns[k] = &columns_[k];
    column_of_row_.assign(m_ + 1, -1);
    std::vector<char> visited(m_ + 1);
    for (int k = 0; k < m_; ++k) {
      std::fill(visited.begin(), visited.end(), 0);
      if (!Augment(columns, k, column_of_row_, visited)) return false;
    }
    return true;
  }

  // Whether the basic value in `position` is exactly its bound, which is 0 or not: the basis with
  // that column replaced by the right-hand side, less the bound times the column, has no
  // perfect matching.
  bool ValueIsExactly(int position, bool bound_is_zero) const {
    std::vector<int> replaced = rhs_;
    if (!bound_is_zero) {
      replaced.insert(replaced.end(), columns_[position].begin(), columns_[position].end());
    }
    std::vector<const std::vector<int>*> columns(m_);
    for (int k = 0; k < m_; ++k) columns[k] = &columns_[k];
    columns[position] = &replaced;
    std::vector<int> column_of_row = column_of_row_;
    for (int& column : column_of_row) {
      if (column == position) column = -1;
    }
    std::vector<char> visited(m_ + 1, 0);
    return !Augment(columns, position, column_of_row, visited);
  }

  // Whether the reduced cost of a variable off the basis is exactly 0: the basis bordered by its
  // column and the costs, whose determinant is the basis's times that reduced cost, has no
  // perfect matching.
  bool ReducedCostIsZero(const LinearProgram& lp, const Variables& variables, int v) const {
    std::vector<int> border;
    ForEachEntry(lp, variables, v, [&](int row, double) { border.push_back(row); });
    if (variables.cost[v] != 0.0) border.push_back(m_);
    std::vector<const std::vector<int>*> columns(m_ + 1);
    for (int k = 0; k < m_; ++k) columns[k] = &bordered_[k];
    columns[m_] = &border;
    std::vector<int> column_of_row = column_of_row_;
    std::vector<char> visited(m_ + 1, 0);
    return !Augment(columns, m_, column_of_row, visited);
  }

 private:
  int m_ = 0;
  std::vector<std::vector<int>> columns_;
  std::vector<std::vector<int>> bordered_;  // With the row of costs, m_, where a cost is not 0.
  std::vector<int> rhs_;
  // The basis's perfect matching; the row of costs, m_, is left free.
  std::vector<int> column_of_row_;
};

}  // namespace

bool ExactlyOptimalInDoubles(const LinearProgram& lp,
                             const std::vector<VariableStatus>& column_statuses,
                             const std::vector<ConstraintStatus>& row_statuses, double claimed,
                             double allowance) {
  const int m = lp.num_rows();
  const int n = lp.num_cols();
  const double offset = lp.objective_offset();
  if (m == 0 || m > kMostRowsShownOptimalInDoubles ||
      static_cast<int>(column_statuses.size()) != n || static_cast<int>(row_statuses.size()) != m ||
      !std::isfinite(claimed) || !std::isfinite(allowance) || !std::isfinite(offset)) {
    return false;
  }
  Variables variables;
  if (!ReadVariables(lp, column_statuses, row_statuses, variables)) return false;
  BasisDoubt doubt;
  if (!doubt.Factorize(lp, variables)) return false;
  // The pattern is worked out at the first exact zero that it is asked for.
  std::optional<BasisPattern> pattern;
  std::optional<bool> pattern_ready;
  const auto with_pattern = [&]() -> const BasisPattern* {
    if (!pattern_ready.has_value()) {
      pattern.emplace();
      pattern_ready = pattern->Prepare(lp, variables);
    }
    return *pattern_ready ? &*pattern : nullptr;
  };
  const int count = n + m;
  const auto is_basic = [&](int v) {
    return variables.status[v] == static_cast<int>(VariableStatus::BASIC);
  };

  // The vertex: B x = -(the terms of the variables off the basis), solved and refined once
  // through its residual, summed row by row with their magnitudes.
  std::vector<double> point = variables.value;
  std::vector<double> rhs(m, 0.0);
  for (int v = 0; v < count; ++v) {
    if (is_basic(v) || point[v] == 0.0) continue;
    ForEachEntry(lp, variables, v, [&](int row, double a) { rhs[row] -= a * point[v]; });
  }
  doubt.lu().Solve(rhs);
  for (int k = 0; k < m; ++k) point[variables.heads[k]] = rhs[k];
  std::vector<double> residual(m);
  std::vector<double> residual_doubt(m);
  const auto value_residual = [&]() {
    std::fill(residual.begin(), residual.end(), 0.0);
    std::vector<double> magnitude(m, 0.0);
    std::vector<size_t> terms(m, 0);
    for (int v = 0; v < count; ++v) {
      if (point[v] == 0.0) continue;
      ForEachEntry(lp, variables, v, [&](int row, double a) {
        residual[row] -= a * point[v];
        magnitude[row] += std::abs(a * point[v]);
        ++terms[row];
      });
    }
    for (int row = 0; row < m; ++row) {
      if (!std::isfinite(residual[row]) || !std::isfinite(magnitude[row])) return false;
      residual_doubt[row] = SumRounding(terms[row], magnitude[row]);
    }
    return true;
  };
  if (!value_residual()) return false;
  doubt.lu().Solve(residual);
  for (int k = 0; k < m; ++k) point[variables.heads[k]] += residual[k];
  // Where doubles cannot place a value beside its bound, the vertex may be a point of doubles
  // (integer data) that its solve left a few roundings off: each basic value snapped to the
  // nearest multiple of 2^-kSnapBits near it, a vertex whose residual, summed exactly, is 0 in
  // every row is the basis's own, and its values are compared with their bounds as they stand.
  std::optional<bool> values_exact;
  const auto exact_values = [&]() {
    if (!values_exact.has_value()) {
      std::vector<double> snapped = point;
      for (int k = 0; k < m; ++k) {
        double& x = snapped[variables.heads[k]];
        x = SnappedNear(x);
      }
      std::vector<ExactProductSum> sums(m);
      for (int v = 0; v < count; ++v) {
        if (snapped[v] == 0.0) continue;
        ForEachEntry(lp, variables, v,
                     [&](int row, double a) { sums[row].AddProduct(a, snapped[v]); });
      }
      values_exact = std::all_of(sums.begin(), sums.end(), [](ExactProductSum& sum) {
        return sum.decided() && sum.Sign() == 0;
      });
      if (*values_exact) point = std::move(snapped);
    }
    return *values_exact;
  };
  // A basic value on its bound, or on it but for rounding, is known exactly or not at all.
  const auto exactly_within = [&](int k, double bound, bool lower) {
    if (exact_values()) {
      const double exact = point[variables.heads[k]];
      return lower ? exact >= bound : exact <= bound;
    }
    const BasisPattern* zeros = with_pattern();
    return zeros != nullptr && zeros->ValueIsExactly(k, bound == 0.0);
  };
  // Values that lie within a few roundings of a bound are settled exactly before the inverse is
  // worked out for the doubt of the others: most failures are found there, at a fraction of its
  // cost.
  for (int k = 0; k < m; ++k) {
    const int v = variables.heads[k];
    for (const bool lower : {true, false}) {
      const double bound = lower ? variables.lower[v] : variables.upper[v];
      if (!std::isfinite(bound) || !NearlyEqual(point[v], bound)) continue;
      if (!exactly_within(k, bound, lower)) return false;
    }
  }

  // The prices: B^T y = the basic costs, solved and refined once through the residual.
  std::vector<double> prices(m);
  for (int k = 0; k < m; ++k) prices[k] = variables.cost[variables.heads[k]];
  doubt.lu().SolveTransposed(prices);
  std::vector<double> cost_residual(m);
  std::vector<double> cost_doubt(m);
  const auto price_residual = [&]() {
    for (int k = 0; k < m; ++k) {
      const double cost = variables.cost[variables.heads[k]];
      double sum = cost;
      double size = std::abs(cost);
      for (const auto& [row, a] : doubt.column(k)) {
        sum -= a * prices[row];
        size += std::abs(a * prices[row]);
      }
      if (!std::isfinite(sum) || !std::isfinite(size)) return false;
      cost_residual[k] = sum;
      cost_doubt[k] = SumRounding(doubt.column(k).size() + 1, size);
    }
    return true;
  };
  if (!price_residual()) return false;
  doubt.lu().SolveTransposed(cost_residual);
  for (int row = 0; row < m; ++row) prices[row] += cost_residual[row];
  // Prices of doubles, snapped as the values are, whose residual is exactly 0 are the basis's own.
  std::optional<bool> prices_exact;
  const auto exact_prices = [&]() {
    if (!prices_exact.has_value()) {
      std::vector<double> snapped(m);
      for (int row = 0; row < m; ++row) snapped[row] = SnappedNear(prices[row]);
      prices_exact = true;
      ExactProductSum sum;
      for (int k = 0; k < m && *prices_exact; ++k) {
        sum.Clear();
        sum.AddProduct(variables.cost[variables.heads[k]], 1.0);
        for (const auto& [row, a] : doubt.column(k)) sum.AddProduct(-a, snapped[row]);
        prices_exact = sum.decided() && sum.Sign() == 0;
      }
      if (*prices_exact) prices = std::move(snapped);
    }
    return *prices_exact;
  };
  // The reduced cost of a variable off the basis in doubles, and the magnitude of its terms.
  const auto reduced_cost = [&](int v, double& size) {
    double reduced = variables.cost[v];
    size = std::abs(reduced);
    ForEachEntry(lp, variables, v, [&](int row, double a) {
      reduced -= a * prices[row];
      size += std::abs(a * prices[row]);
    });
    return reduced;
  };
  // Whether no variable off the basis can gain, known exactly: of the sign that its bound allows,
  // or 0, by exact prices; or 0 by the pattern.
  const auto exactly_gains_nothing = [&](int v, bool at_lower, bool at_upper) {
    if (exact_prices()) {
      ExactProductSum exact;
      exact.AddProduct(variables.cost[v], 1.0);
      ForEachEntry(lp, variables, v, [&](int row, double a) { exact.AddProduct(-a, prices[row]); });
      const int sign = exact.Sign();
      return exact.decided() && (sign == 0 || (at_lower && sign > 0) || (at_upper && sign < 0));
    }
    const BasisPattern* zeros = with_pattern();
    return zeros != nullptr && zeros->ReducedCostIsZero(lp, variables, v);
  };
  // Reduced costs within a few roundings of 0 are settled exactly first, as the values are.
  std::vector<char> cost_settled(count, 0);
  for (int v = 0; v < count; ++v) {
    const int status = variables.status[v];
    if (status == static_cast<int>(VariableStatus::BASIC) ||
        status == static_cast<int>(VariableStatus::FIXED_VALUE)) {
      continue;
    }
    double size = 0.0;
    const double reduced = reduced_cost(v, size);
    if (!(std::abs(reduced) <= kNearlyEqual * size) &&
        status != static_cast<int>(VariableStatus::FREE)) {
      continue;
    }
    if (!exactly_gains_nothing(v, status == static_cast<int>(VariableStatus::AT_LOWER_BOUND),
                               status == static_cast<int>(VariableStatus::AT_UPPER_BOUND))) {
      return false;
    }
    cost_settled[v] = 1;
  }

  // The doubt of the rest, from the inverse.
  if (!doubt.BoundInverse()) return false;
  if (!value_residual()) return false;
  const std::vector<double> value_doubt = doubt.SolveDoubt(residual, residual_doubt, false);
  for (int k = 0; k < m; ++k) {
    const int v = variables.heads[k];
    for (const bool lower : {true, false}) {
      const double bound = lower ? variables.lower[v] : variables.upper[v];
      if (!std::isfinite(bound)) continue;
      const double x = point[v];
      // Exact values are compared as they stand; one on its bound but for rounding was settled
      // exactly above.
      if (values_exact.value_or(false) || NearlyEqual(x, bound) ||
          !ExceedsBy(lower ? x : bound, lower ? bound : x, value_doubt[k])) {
        if (!exactly_within(k, bound, lower)) return false;
      }
    }
  }
  if (!price_residual()) return false;
  const std::vector<double> price_doubt = doubt.SolveDoubt(cost_residual, cost_doubt, true);
  for (int v = 0; v < count; ++v) {
    const int status = variables.status[v];
    if (status == static_cast<int>(VariableStatus::BASIC) ||
        status == static_cast<int>(VariableStatus::FIXED_VALUE) || cost_settled[v]) {
      continue;
    }
    double size = 0.0;
    const double reduced = reduced_cost(v, size);
    double carried = 0.0;
    size_t entries = 0;
    ForEachEntry(lp, variables, v, [&](int row, double a) {
      carried += std::abs(a) * price_doubt[row];
      ++entries;
    });
    const double reduced_doubt =
        RaisedPastRounding(SumRounding(entries + 1, size) + carried, entries + 1);
    const bool at_lower = status == static_cast<int>(VariableStatus::AT_LOWER_BOUND);
    const bool at_upper = status == static_cast<int>(VariableStatus::AT_UPPER_BOUND);
    if ((at_lower && ExceedsBy(reduced, 0.0, reduced_doubt)) ||
        (at_upper && ExceedsBy(0.0, reduced, reduced_doubt))) {
      continue;
    }
    if (!exactly_gains_nothing(v, at_lower, at_upper)) return false;
  }

  // The objective, in the program's own direction, within the allowance of the claimed one.
  const double sign = lp.maximize() ? -1.0 : 1.0;
  double objective = 0.0;
  double size = 0.0;
  double carried = 0.0;
  size_t objective_terms = 0;
  for (int v = 0; v < n; ++v) {
    const double cost = lp.Cost(v);
    if (cost == 0.0 || point[v] == 0.0) continue;
    objective += cost * point[v];
    size += std::abs(cost * point[v]);
    ++objective_terms;
  }
  for (int k = 0; k < m; ++k) {
    const int v = variables.heads[k];
    carried += std::abs(sign * variables.cost[v]) * value_doubt[k];
  }
  const double objective_doubt =
      RaisedPastRounding(SumRounding(objective_terms, size) + carried, objective_terms);
  const double miss = objective + offset - claimed;
  const double miss_rounding =
      4.0 * kRounding * (std::abs(objective) + std::abs(offset) + std::abs(claimed));
  const double most_miss = RaisedPastRounding(std::abs(miss) + miss_rounding + objective_doubt, 2);
  return most_miss <= allowance;
}

}  // namespace optimization::trelp
