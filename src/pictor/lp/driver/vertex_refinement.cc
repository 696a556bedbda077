#include "pictor/lp/driver/vertex_refinement.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "pictor/lp/data/norms.h"
#include "pictor/lp/data/sparse_matrix.h"
#include "pictor/lp/driver/basis_scaling.h"
#include "pictor/lp/driver/solution_checks.h"
#include "pictor/lp/factor/lu_factorization.h"
#include "pictor/lp/schemas/trelp_parameters.pb.h"

namespace optimization::trelp {
namespace {

// Each step at least halves the misses of a well-conditioned basis; a few are all it takes.
constexpr int kMaxRefinementSteps = 3;

double StepOf(double value) {
  const double magnitude = std::abs(value);
  return std::nextafter(magnitude, kInfinity) - magnitude;
}

// A row off the basis, at the bound that its status puts it on, and the way into its range.
struct BoundRow {
  int row;
  double bound;
  double inward;  // +1 from a lower bound, -1 from an upper one, 0 where the row is fixed.
};

bool BoundRowOf(int row, ConstraintStatus status, Bounds bounds, BoundRow& bound_row) {
  double inward = 0.0;
  switch (status) {
    case ConstraintStatus::AT_LOWER_BOUND:
      inward = bounds.IsFixed() ? 0.0 : 1.0;
      break;
    case ConstraintStatus::AT_UPPER_BOUND:
      inward = bounds.IsFixed() ? 0.0 : -1.0;
      break;
    case ConstraintStatus::FIXED_VALUE:
      break;
    default:
      return false;
  }
  bound_row = {row, ValueOfStatus(bounds, status), inward};
  return std::isfinite(bound_row.bound);
}

class Refinement {
 public:
  Refinement(const LinearProgram& lp, double tolerance, const SolutionRecord& solution)
      : lp_(lp), tolerance_(tolerance), solution_(solution) {}

  // False where the statuses make no basis of the rows at a bound.
  bool FindSystem() {
    position_of_row_.assign(lp_.num_rows(), -1);
    for (int row = 0; row < lp_.num_rows(); ++row) {
      const ConstraintStatus status = solution_.constraint_statuses[row];
      if (status == ConstraintStatus::BASIC) continue;
      BoundRow bound_row;
      if (!BoundRowOf(row, status, lp_.ConstraintBounds(row), bound_row)) return false;
      position_of_row_[row] = Size(rows_);
      rows_.push_back(bound_row);
    }
    for (int col = 0; col < lp_.num_cols(); ++col) {
      if (solution_.variable_statuses[col] == VariableStatus::BASIC) columns_.push_back(col);
    }
    return !rows_.empty() && rows_.size() == columns_.size();
  }

  bool Factorize() {
    // The basis restricted to the rows at a bound, by their positions.
    const auto for_each_entry = [&](int position, const auto& visit) {
      for (const auto [row, a] : lp_.Column(columns_[position])) {
        const int at = position_of_row_[row];
        if (at >= 0) visit(at, a);
      }
    };
    ScaleBasis(BasisScaling::kRowsFirst, Size(rows_), for_each_entry, row_scales_, column_scales_);
    SparseMatrix basis;
    BuildScaledBasis(for_each_entry, row_scales_, column_scales_, basis);
    lu_.ApplyParameters(TrelpParameters());
    return lu_.Factorize(ColumnListView(basis)).ok();
  }

  // The rows' bounds, each row aimed at exactly.
  DenseVector AtBounds() const {
    DenseVector targets(rows_.size());
    for (size_t position = 0; position < rows_.size(); ++position) {
      targets[position] = rows_[position].bound;
    }
    return targets;
  }

  // The rows' bounds moved into their ranges by the half step that rounding each basic value to
  // the nearest double moves the row at the most: a vertex between points of doubles is met
  // from inside its rows, not beside them.
  DenseVector WithinBounds(const DenseVector& values) const {
    DenseVector targets = AtBounds();
    const DenseVector steps = RowSteps(values);
    for (size_t position = 0; position < rows_.size(); ++position) {
      targets[position] += rows_[position].inward * 0.5 * steps[position];
    }
    return targets;
  }

  // One step: the basic values that meet the rows at their targets, from these values' misses.
  DenseVector Step(const DenseVector& values, const DenseVector& targets) {
    DenseVector misses = Misses(values, targets);
    for (size_t position = 0; position < rows_.size(); ++position) {
      misses[position] *= row_scales_[position];
    }
    lu_.SolveRight(misses);
    DenseVector stepped = values;
    for (size_t position = 0; position < columns_.size(); ++position) {
      stepped[columns_[position]] += column_scales_[position] * misses[position];
    }
    return stepped;
  }

  // How far the point fails the checks of a vertex, as a share of their allowances (the tolerance
  // relative to each bound, at least 1): the largest miss of a bound of any row or column, and the
  // largest distance of a row at a bound from it, beyond the step of its basic values' last
  // digits by which a point of doubles within the rows may miss it (half of it where the checks
  // allow no more). Activities are summed nearly exactly.
  double Failure(const DenseVector& values) const {
    std::vector<ExactishSum> sums(lp_.num_rows());
    double largest = 0.0;
    for (int col = 0; col < lp_.num_cols(); ++col) {
      const double value = values[col];
      if (!std::isfinite(value)) return kInfinity;
      largest = std::max(largest, MissShare(lp_.VariableBounds(col), value));
      if (value == 0.0) continue;
      for (const auto [row, a] : lp_.Column(col)) sums[row].AddProduct(a, value);
    }
    // The checks allow a whole step where no basic part lies on a bound within rounding.
    const double share = BasicPartsClearOfTheirBounds(values) ? 1.0 : 0.5;
    const DenseVector steps = RowSteps(values);
    for (int row = 0; row < lp_.num_rows(); ++row) {
      const double activity = sums[row].value();
      if (!std::isfinite(activity)) return kInfinity;
      largest = std::max(largest, MissShare(lp_.ConstraintBounds(row), activity));
      const int position = position_of_row_[row];
      if (position < 0) continue;
      const double bound = rows_[position].bound;
      const double distance = std::abs(activity - bound) - share * steps[position];
      largest = std::max(largest, distance / Allowance(bound));
    }
    return largest;
  }

  // Whether every row at a bound misses it by no more than the rounding of its terms.
  bool MissesAreRounding(const DenseVector& values) const {
    const DenseVector misses = Misses(values, AtBounds());
    const Rows rows = RowsAt(values);
    for (size_t position = 0; position < rows_.size(); ++position) {
      if (!(std::abs(misses[position]) <= rows.rounding[rows_[position].row])) return false;
    }
    return true;
  }

  // Whether no basic column or row lies on or past a bound within rounding at these values
  // (CheckedSolution::BasicPartsClearOfTheirBounds()).
  bool BasicPartsClearOfTheirBounds(const DenseVector& values) const {
    SolutionRecord at_values = solution_;
    at_values.primal_values = values;
    return CheckedSolution(lp_, at_values, tolerance_).BasicPartsClearOfTheirBounds();
  }

  // Whether no value moved by more than the tolerance of its size, and no row's activity by more
  // than the rounding of its terms.
  bool CloseTo(const DenseVector& values, const DenseVector& given) const {
    for (const int col : columns_) {
      const double moved = std::abs(values[col] - given[col]);
      if (!(moved <= tolerance_ * std::max(1.0, std::abs(given[col])))) return false;
    }
    const Rows before = RowsAt(given);
    const Rows after = RowsAt(values);
    for (int row = 0; row < lp_.num_rows(); ++row) {
      const double moved = std::abs(after.activities[row] - before.activities[row]);
      if (!(moved <= std::max(before.rounding[row], after.rounding[row]))) return false;
    }
    return true;
  }

 private:
  double Allowance(double bound) const { return tolerance_ * std::max(1.0, std::abs(bound)); }

  double MissShare(Bounds bounds, double value) const {
    const double miss = bounds.Violation(value);
    if (!(miss > 0.0)) return 0.0;
    return miss / Allowance(value < bounds.lower ? bounds.lower : bounds.upper);
  }

  // Each row's activity, summed nearly exactly, and the rounding that its terms allow.
  struct Rows {
    DenseVector activities;
    DenseVector rounding;
  };
  Rows RowsAt(const DenseVector& values) const {
    std::vector<ExactishSum> sums(lp_.num_rows());
    DenseVector magnitudes(lp_.num_rows(), 0.0);
    std::vector<int> num_terms(lp_.num_rows(), 0);
    for (int col = 0; col < lp_.num_cols(); ++col) {
      const double value = values[col];
      if (value == 0.0) continue;
      for (const auto [row, a] : lp_.Column(col)) {
        sums[row].AddProduct(a, value);
        magnitudes[row] += std::abs(a * value);
        ++num_terms[row];
      }
    }
    Rows rows{DenseVector(lp_.num_rows()), DenseVector(lp_.num_rows())};
    for (int row = 0; row < lp_.num_rows(); ++row) {
      rows.activities[row] = sums[row].value();
      rows.rounding[row] = RowRounding(num_terms[row], magnitudes[row]);
    }
    return rows;
  }

  // Per row at a bound, the step of its basic values' last digits times their entries.
  DenseVector RowSteps(const DenseVector& values) const {
    DenseVector steps(rows_.size(), 0.0);
    for (const int col : columns_) {
      const double step = StepOf(values[col]);
      for (const auto [row, a] : lp_.Column(col)) {
        const int position = position_of_row_[row];
        if (position >= 0) steps[position] += std::abs(a) * step;
      }
    }
    return steps;
  }

  // Each row at a bound's target less its activity, summed nearly exactly, by position.
  DenseVector Misses(const DenseVector& values, const DenseVector& targets) const {
    std::vector<ExactishSum> sums(rows_.size());
    for (size_t position = 0; position < rows_.size(); ++position)
      sums[position].Add(targets[position]);
    for (int col = 0; col < lp_.num_cols(); ++col) {
      const double value = values[col];
      if (value == 0.0) continue;
      for (const auto [row, a] : lp_.Column(col)) {
        const int position = position_of_row_[row];
        if (position >= 0) sums[position].AddProduct(-a, value);
      }
    }
    DenseVector misses(rows_.size());
    for (size_t position = 0; position < rows_.size(); ++position) {
      misses[position] = sums[position].value();
    }
    return misses;
  }

  const LinearProgram& lp_;
  const double tolerance_;
  const SolutionRecord& solution_;
  std::vector<BoundRow> rows_;        // The rows at a bound, by position.
  std::vector<int> position_of_row_;  // -1 for a basic row.
  std::vector<int> columns_;          // The basic columns, by position.
  DenseVector row_scales_;
  DenseVector column_scales_;
  LuFactorization lu_;
};

bool MeetsThePrimalChecks(const LinearProgram& lp, double tolerance,
                          const SolutionRecord& solution) {
  return MeetsThePrimalChecks(CheckedSolution(lp, solution, tolerance));
}

// Steps toward the targets from `best` while they lower its failure.
void StepToward(Refinement& refinement, const DenseVector& targets, DenseVector& best,
                double& best_failure) {
  for (int step = 0; step < kMaxRefinementSteps; ++step) {
    DenseVector stepped = refinement.Step(best, targets);
    const double failure = refinement.Failure(stepped);
    if (!(failure < best_failure)) return;
    best = std::move(stepped);
    best_failure = failure;
  }
}

}  // namespace

bool MeetsThePrimalChecks(const CheckedSolution& checked) {
  return !checked.MaxVariableBoundViolation().too_large &&
         !checked.MaxActivityViolation().too_large &&
         !checked.MaxActivityViolationInRowUnits().too_large && !checked.MaxBoundShift().too_large;
}

bool RefineBasicValues(const LinearProgram& lp, double tolerance, SolutionRecord& solution) {
  if (MeetsThePrimalChecks(lp, tolerance, solution)) return false;
  Refinement refinement(lp, tolerance, solution);
  const DenseVector& given = solution.primal_values;
  if (!refinement.FindSystem() || !refinement.MissesAreRounding(given) ||
      !refinement.BasicPartsClearOfTheirBounds(given) || !refinement.Factorize()) {
    return false;
  }
  // Whether a point is one to take in place of the given one.
  const auto acceptable = [&](const DenseVector& values, SolutionRecord& refined) {
    if (values == given || !refinement.CloseTo(values, given) ||
        !refinement.BasicPartsClearOfTheirBounds(values)) {
      return false;
    }
    refined.primal_values = values;
    return MeetsThePrimalChecks(lp, tolerance, refined);
  };
  // The vertex itself first, whose rounding moves the objective least; where that rounding falls
  // outside a row, the vertex met from within. The given point fails the checks, so each aim's
  // first step is taken, and further ones while they lower the failure.
  SolutionRecord refined = solution;
  DenseVector best = given;
  double best_failure = kInfinity;
  StepToward(refinement, refinement.AtBounds(), best, best_failure);
  if (!acceptable(best, refined)) {
    best_failure = kInfinity;
    StepToward(refinement, refinement.WithinBounds(best), best, best_failure);
    if (!acceptable(best, refined)) return false;
  }
  solution = std::move(refined);
  return true;
}

}  // namespace optimization::trelp
