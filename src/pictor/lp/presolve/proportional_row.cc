#include "pictor/lp/presolve/proportional_row.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/logging.h"
#include "pictor/lp/data/column_comparison.h"
#include "pictor/lp/presolve/substitution.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/preprocessor"

namespace optimization::trelp {
namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kSmallestDouble = std::numeric_limits<double>::denorm_min();

}  // namespace

bool ProportionalRowPreprocessor::Reduce(LinearProgram& lp) {
  rows_.Reset(lp.num_rows());
  direction_sign_ = lp.DirectionSign();
  const SparseMatrix& transpose = lp.TransposeMatrix();
  factors_ = FirstCoefficients(transpose);
  // Entries that earlier steps rounded move their rows' activities too: over a column without a
  // bound, without end (1e305 + 1e-15 kept as 1e305 in two rows whose bounds then cross).
  const DenseVector moves = RowMovesOfRoundedEntries(lp, bound_errors());
  const auto move_of = [&](int row) { return row < Size(moves) ? moves[row] : 0.0; };

  for (const IndexList& members :
       ProportionalClasses(transpose, parameters().presolve_zero_tolerance())) {
    // Bounds carried from one row to another by a ratio past the doubles would be lost.
    if (!HaveNormalRatios(members, factors_) || !KeepsBoundsWithinDoubles(lp, members)) continue;
    const double deviation = LargestDeviation(lp, transpose, members);
    if (!std::isfinite(deviation) && !bound_errors().HasEndlessChange()) {
      LOG(WARNING) << "Rows " << members.front() << " and " << members.back() << " are multiples "
                   << "of each other only to within the tolerance, over a column without a "
                   << "bound: no claim of infeasibility or of an endless ray follows from the "
                   << "program that presolve leaves.";
      bound_errors().NoteEndlessChange();
    }
    SourcedBounds tightest;
    for (const int row : members) AddToClass(lp, row, members.front(), tightest);
    // Bounds that earlier steps rewrote give way by their errors, carried by the same ratio.
    const auto error = [&](int row, bool lower) {
      if (row == kNone) return 0.0;
      const BoundError own = bound_errors().OfRow(row);
      return ((lower == (factors_[members.front()] / factors_[row] > 0.0) ? own.lower : own.upper) +
              move_of(row)) *
             std::abs(factors_[members.front()] / factors_[row]);
    };
    if (!FeasiblyAtMost(tightest.bounds.lower, tightest.bounds.upper) &&
        !ExceedsOnlyByRounding(tightest.bounds.lower, tightest.bounds.upper) &&
        !FeasiblyAtMost(tightest.bounds.lower - error(tightest.lower_source, true) - deviation,
                        tightest.bounds.upper + error(tightest.upper_source, false) + deviation)) {
      return Conclude(ProblemStatus::PRIMAL_INFEASIBLE);
    }
    const MergedRow kept = ChooseSurvivor(lp, tightest);
    const int survivor = kept.row;
    rows_.ClearRowMark(survivor);
    // A bound taken from another row gives way by what that row's rounded entries move it by; a
    // bound the survivor keeps of its own moves with its own entries, which are counted where it
    // stands.
    for (const int source : {kept.lower_source, kept.upper_source}) {
      if (source == kNone || source == survivor || !(move_of(source) > 0.0)) continue;
      const double charge = move_of(source) * std::abs(factors_[survivor] / factors_[source]);
      if (!std::isfinite(charge)) {
        bound_errors().NoteEndlessChange();
        continue;
      }
      const BoundError error = bound_errors().OfRow(survivor);
      bound_errors().SetRow(survivor, {error.lower + charge, error.upper + charge});
    }
    // A bound taken from another row holds of the survivor's activity to within both rows'
    // deviations, in the survivor's units.
    if (deviation > 0.0 && std::isfinite(deviation)) {
      const double charge =
          2.0 * deviation * std::abs(factors_[survivor] / factors_[members.front()]);
      const BoundError error = bound_errors().OfRow(survivor);
      bound_errors().SetRow(survivor, {error.lower + charge, error.upper + charge});
    }
  }
  return DeleteMarkedRows(rows_, lp);
}

// Rows that are multiples of each other only to within the tolerance (0.1 and 0.100000000000005
// beside 1 and 1) part along the columns of the entries where they differ, which may go far out,
// where one row's bounds no longer hold of the other's activity. Over columns with bounds, a row's
// activity times its ratio lies within its deviation of the representative's.
double ProportionalRowPreprocessor::LargestDeviation(const LinearProgram& lp,
                                                     const SparseMatrix& transpose,
                                                     const IndexList& members) const {
  const int representative = members.front();
  const SparseVector& reference = transpose.column(representative);
  double largest = 0.0;
  for (const int row : members) {
    const SparseVector& entries = transpose.column(row);
    const double ratio = factors_[representative] / factors_[row];
    double deviation = 0.0;
    for (int i = 0; i < entries.size(); ++i) {
      const double entry = entries[i].coefficient;
      const double own = reference[i].coefficient;
      if (CompareProducts(entry, factors_[representative], own, factors_[row]) == 0) continue;
      const double scaled = ratio * entry;
      // The scaled entry and the difference each round by an ulp at most, which below the normal
      // doubles is the smallest double: entries of 2e-310 and 1e-310 beside a ratio of
      // 2.0000000000000004 differ by less than any double, and still part the rows over a column
      // without a bound.
      const double rounding = kEpsilon * (std::abs(scaled) + std::abs(own)) + 2.0 * kSmallestDouble;
      deviation +=
          (std::abs(own - scaled) + rounding) * ReachOf(lp.VariableBounds(entries[i].index));
    }
    largest = std::max(largest, deviation);
  }
  return largest;
}

// A finite bound that the larger entries of another row of the class take past the largest
// double would pass for no bound there, and the class would lose what the row asks. A row's bounds
// go no further than to the row of the largest factor.
bool ProportionalRowPreprocessor::KeepsBoundsWithinDoubles(const LinearProgram& lp,
                                                           const IndexList& members) const {
  double largest = 0.0;
  for (const int row : members) largest = std::max(largest, std::abs(factors_[row]));
  for (const int row : members) {
    const Bounds carried = TermBounds(largest / std::abs(factors_[row]), lp.ConstraintBounds(row));
    if (std::isnan(carried.lower) || std::isnan(carried.upper)) return false;
  }
  return true;
}

Bounds ProportionalRowPreprocessor::ScaledBounds(const LinearProgram& lp, int row,
                                                 int scale_row) const {
  return lp.ConstraintBounds(row).Times(factors_[scale_row] / factors_[row]);
}

void ProportionalRowPreprocessor::AddToClass(const LinearProgram& lp, int row, int representative,
                                             SourcedBounds& tightest) {
  rows_.MarkRow(row);
  const Bounds bounds = ScaledBounds(lp, row, representative);
  if (bounds.lower >= tightest.bounds.lower) {
    tightest.bounds.lower = bounds.lower;
    tightest.lower_source = row;
  }
  if (bounds.upper <= tightest.bounds.upper) {
    tightest.bounds.upper = bounds.upper;
    tightest.upper_source = row;
  }
}

ProportionalRowPreprocessor::MergedRow ProportionalRowPreprocessor::ChooseSurvivor(
    LinearProgram& lp, const SourcedBounds& tightest) {
  const int lower = tightest.lower_source;
  const int upper = tightest.upper_source;
  // A fixed row keeps its own bounds: the others' lie within them, or cross them only by rounding.
  if (lower == upper || lp.ConstraintBounds(lower).IsFixed()) return {lower, lower, lower};
  if (lp.ConstraintBounds(upper).IsFixed()) return {upper, upper, upper};
  // An error within the tolerance on the row with the larger coefficients is smaller on the other.
  return std::abs(factors_[lower]) >= std::abs(factors_[upper]) ? MergeSources(lp, lower, upper)
                                                                : MergeSources(lp, upper, lower);
}

ProportionalRowPreprocessor::MergedRow ProportionalRowPreprocessor::MergeSources(LinearProgram& lp,
                                                                                 int kept,
                                                                                 int other) {
  Bounds bounds = lp.ConstraintBounds(kept);
  const Bounds others = ScaledBounds(lp, other, kept);
  const bool takes_lower = others.lower > bounds.lower;
  const bool takes_upper = others.upper < bounds.upper;
  if (takes_lower == takes_upper) {
    const int survivor = takes_lower ? other : kept;
    return {survivor, survivor, survivor};
  }

  // Bounds that cross within the tolerance meet at the row's own.
  if (takes_lower) bounds.lower = std::min(others.lower, bounds.upper);
  if (takes_upper) bounds.upper = std::max(others.upper, bounds.lower);
  lp.SetConstraintBounds(kept, bounds);
  const MergedRow merged = {kept, takes_lower ? other : kept, takes_upper ? other : kept};
  merged_rows_.push_back(merged);
  return merged;
}

// The dual value of a merged row belongs to the row whose bound it is at.
void ProportionalRowPreprocessor::Recover(SolutionRecord& solution) {
  rows_.RestoreRows(solution);
  for (const auto [row, lower_source, upper_source] : merged_rows_) {
    const double dual = solution.dual_values[row];
    ConstraintStatus side = solution.constraint_statuses[row];
    if (side == ConstraintStatus::FIXED_VALUE) {
      const bool at_lower = dual == 0.0 ? lower_source == row : direction_sign_ * dual > 0.0;
      side = at_lower ? ConstraintStatus::AT_LOWER_BOUND : ConstraintStatus::AT_UPPER_BOUND;
    }
    if (side == ConstraintStatus::BASIC || side == ConstraintStatus::FREE) continue;

    const int source = side == ConstraintStatus::AT_LOWER_BOUND ? lower_source : upper_source;
    const double ratio = factors_[row] / factors_[source];
    solution.SetRow(row, 0.0, ConstraintStatus::BASIC);
    solution.SetRow(source, ratio * dual, StatusTimes(ratio, side));
  }
}

}  // namespace optimization::trelp
