#include "pictor/lp/presolve/preprocessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/logging.h"
#include "pictor/lp/presolve/substitution.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/preprocessor"

namespace optimization::trelp {
namespace {

// What cancelling terms leave is a few hundred units in the last place of the largest of them. The
// presolve tolerance is ten thousand times more, and would take true prices for residues: a cost of
// 2e-12 beside one of 4 that a row hands on to a column of endless range still makes the program
// unbounded.
constexpr double kCancellationResidue = 1e-13;

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// Calls visit(index, entry, own entry) for each entry of `source` but the one at `kept_index`, with
// the entry of `target` at the same index, 0.0 where it has none. Both are sorted.
template <typename Visit>
void ForEachBesideOwnEntry(const SparseVector& target, const SparseVector& source, int kept_index,
                           Visit&& visit) {
  auto own = target.begin();
  for (const auto [index, a] : source) {
    if (index == kept_index) continue;
    while (own != target.end() && own->index < index) ++own;
    const bool is_common = own != target.end() && own->index == index;
    visit(index, a, is_common ? own->coefficient : 0.0);
  }
}

}  // namespace

bool Preprocessor::Run(LinearProgram* lp, TimeLimit* time_limit) {
  if (IS_NULL_ARGUMENT(lp, "lp")) return false;
  time_limit_ = time_limit;
  return Reduce(*lp);
}

void Preprocessor::Postsolve(SolutionRecord* solution) {
  if (!IS_NULL_ARGUMENT(solution, "solution")) Recover(*solution);
}

bool Preprocessor::Conclude(ProblemStatus status) {
  status_ = status;
  return false;
}

bool Preprocessor::FeasiblyAtMost(double a, double b) const {
  return LessOrEqualWithinTolerance(a, b, parameters().solution_check_tolerance());
}

bool Preprocessor::NearlyAtMost(double a, double b) const {
  return LessOrEqualWithinTolerance(a, b, parameters().presolve_zero_tolerance());
}

bool Preprocessor::ExceedsOnlyByRounding(double a, double b) const {
  return a - b <= parameters().presolve_zero_tolerance() * magnitude_of_terms_;
}

double MagnitudeOfTerms(const LinearProgram& lp) {
  double largest = 0.0;
  for (int row = 0; row < lp.num_rows(); ++row) {
    for (const double bound : {lp.ConstraintBounds(row).lower, lp.ConstraintBounds(row).upper}) {
      if (std::isfinite(bound)) largest = std::max(largest, std::abs(bound));
    }
  }
  for (int col = 0; col < lp.num_cols(); ++col) {
    const Bounds bounds = lp.VariableBounds(col);
    double reach = 0.0;
    for (const double bound : {bounds.lower, bounds.upper}) {
      if (std::isfinite(bound)) reach = std::max(reach, std::abs(bound));
    }
    for (const SparseEntry& entry : lp.Column(col)) {
      largest = std::max(largest, reach * std::abs(entry.coefficient));
    }
  }
  return largest;
}

bool Preprocessor::IsNegligibleCost(const LinearProgram& lp, int col) const {
  const double cost = std::abs(lp.Cost(col));
  if (cost == 0.0) return false;
  // No floor: a program whose costs are all tiny has no larger terms to leave residues.
  double largest = col < Size(moved_costs_) ? moved_costs_[col] : 0.0;
  for (int other = 0; other < lp.num_cols(); ++other) {
    largest = std::max(largest, std::abs(lp.Cost(other)));
  }
  return cost <= kCancellationResidue * largest;
}

bool Preprocessor::IsResidueOfMovedCosts(int col, double cost) const {
  const double moved = col < Size(moved_costs_) ? moved_costs_[col] : 0.0;
  return std::abs(cost) <= kCancellationResidue * moved;
}

void Preprocessor::DoubtRaysOfCancelledCost(int col) {
  if ((col < Size(moved_costs_) && moved_costs_[col] > 0.0) || bound_errors_.OfCost(col) > 0.0) {
    bound_errors_.NoteDoubtfulRay();
  }
}

// What was moved into the source's cost comes along in proportion. A move that falls below the
// smallest normal double has lost its digits, or all of it (a cost of 1e18 over an entry of 8e250,
// times one of 1e-300, moves 1.25e-551, which is 0 in doubles): it counts as large as the smallest
// normal double, so that the cost it leaves, 0 included, is one of either sign within its rounding
// (see DoubtRaysOfCancelledCost).
void Preprocessor::NoteMovedCost(int col, double moved, int source, double source_cost,
                                 double ratio, const LinearProgram& lp) {
  const auto magnitude = [&](int index) {
    return index < Size(moved_costs_) ? moved_costs_[index] : 0.0;
  };
  const double carried = magnitude(source) * std::abs(ratio);
  const bool lost_digits = (source_cost != 0.0 && !std::isnormal(moved)) ||
                           (magnitude(source) > 0.0 && !std::isnormal(carried));
  const double largest = std::max({std::abs(lp.Cost(col)), std::abs(moved), magnitude(col), carried,
                                   lost_digits ? std::numeric_limits<double>::min() : 0.0});
  if (largest == 0.0) return;
  if (moved_costs_.empty()) moved_costs_.assign(lp.num_cols(), 0.0);
  moved_costs_[col] = largest;
}

std::vector<SparseEntry> Preprocessor::NoteScaledSum(Along along, int target,
                                                     const SparseVector& target_entries,
                                                     double multiplier, double multiplier_error,
                                                     int source, const SparseVector& source_entries,
                                                     int kept_index,
                                                     double dropped_multiplier_error) {
  const auto set_error = [&](int index, double error) {
    if (along == Along::kColumn) {
      bound_errors_.SetEntry(index, target, error);
    } else {
      bound_errors_.SetEntry(target, index, error);
    }
  };
  // Where no entry of either vector is rounded and the multiplier is exact, a kept entry's error
  // is the rounding of its own sum alone, and a dropped one leaves nothing to charge: the common
  // case, which needs none of the lookups below. No entry here has an error noted yet, so an exact
  // one needs no note.
  if (!bound_errors_.HasRoundedEntries() && multiplier_error == 0.0 &&
      dropped_multiplier_error == 0.0) {
    ForEachBesideOwnEntry(
        target_entries, source_entries, kept_index, [&](int index, double a, double own_entry) {
          const double term = multiplier * a;
          if (SumWithoutNoise(term, own_entry) == 0.0) return;
          const double error = RoundingOfProduct(multiplier, a) + RoundingOfSum(term, own_entry);
          if (error != 0.0) set_error(index, error);
        });
    return {};
  }

  std::vector<SparseEntry> dropped_errors;
  const auto error_at = [&](int owner, int index) {
    return along == Along::kColumn ? bound_errors_.OfEntry(index, owner)
                                   : bound_errors_.OfEntry(owner, index);
  };
  ForEachBesideOwnEntry(
      target_entries, source_entries, kept_index, [&](int index, double a, double own_entry) {
        // An entry that cancels down to its rounding is left out (see ScaledSum), and with it its
        // error: what it leaves, and what the errors of the two that made it may leave, the step
        // charges to the bounds of its row instead.
        const bool is_kept = SumWithoutNoise(multiplier * a, own_entry) != 0.0;
        const double own_error = error_at(target, index);
        const double source_error = error_at(source, index);
        const double error = is_kept ? ErrorOfScaledSum(own_entry, own_error, multiplier,
                                                        multiplier_error, a, source_error)
                                     : 0.0;
        // Only the inputs' errors: the rounding of the sum itself is the remainder of ScaledSum().
        const double inputs_error = own_error + ErrorTimes(source_error, std::abs(multiplier)) +
                                    ErrorTimes(dropped_multiplier_error, std::abs(a)) +
                                    ErrorTimes(dropped_multiplier_error, source_error);
        if (!is_kept && inputs_error > 0.0) dropped_errors.push_back({index, inputs_error});
        set_error(index, error);
      });
  return dropped_errors;
}

// Each input's error in proportion to what it moves, so that no product of two of the inputs, which
// may pass the doubles where the moved cost does not (1e300 times 1e300 over 1e300), is formed.
double Preprocessor::ErrorOfMovedCost(double entry, double entry_error, double cost,
                                      double cost_error, double pivot, double pivot_error) {
  if (entry_error == 0.0 && cost_error == 0.0 && pivot_error == 0.0) return 0.0;
  const double room = std::abs(pivot) - pivot_error;
  if (!(room > 0.0)) return kInfinity;
  const double moved = std::abs(entry / pivot * cost);
  return std::abs(cost / pivot) * entry_error + std::abs(entry / pivot) * cost_error +
         entry_error / std::abs(pivot) * cost_error + moved / room * pivot_error;
}

Preprocessor::LooseTerm Preprocessor::LoosestTerm(const LinearProgram& lp, int row, int col,
                                                  double coefficient) const {
  const Bounds column = lp.VariableBounds(col);
  const BoundError column_error = bound_errors_.OfColumn(col);
  const double entry_error = bound_errors_.OfEntry(row, col);
  if (entry_error < std::abs(coefficient)) {
    const auto slack = [&](double value, double value_error) {
      if (std::isinf(value)) return 0.0;
      return std::abs(coefficient) * value_error + entry_error * (std::abs(value) + value_error) +
             RoundingOfProduct(coefficient, value);
    };
    const double at_lower = slack(column.lower, column_error.lower);
    const double at_upper = slack(column.upper, column_error.upper);
    return {TermBounds(coefficient, column),
            coefficient > 0.0 ? BoundError{at_lower, at_upper} : BoundError{at_upper, at_lower}};
  }
  // The term is bilinear in the entry and the value: its ends lie at corners of the two ranges,
  // each bound moved outwards by its error and past the rounding of that move.
  Bounds loosest = column;
  if (column_error.lower > 0.0 && loosest.HasLower()) {
    loosest.lower = std::nextafter(loosest.lower - column_error.lower, -kInfinity);
  }
  if (column_error.upper > 0.0 && loosest.HasUpper()) {
    loosest.upper = std::nextafter(loosest.upper + column_error.upper, kInfinity);
  }
  Bounds range = {kInfinity, -kInfinity};
  for (const double entry : {coefficient - entry_error, coefficient + entry_error}) {
    const Bounds term = entry == 0.0 ? Bounds{0.0, 0.0} : TermBounds(entry, loosest);
    if (std::isnan(term.lower) || std::isnan(term.upper)) return {{kNotANumber, kNotANumber}, {}};
    range = {std::min(range.lower, std::nextafter(term.lower, -kInfinity)),
             std::max(range.upper, std::nextafter(term.upper, kInfinity))};
  }
  return {range, {}};
}

bool Preprocessor::IsCostOfUnknownSign(int col, double cost) const {
  const double error = bound_errors_.OfCost(col);
  return error > 0.0 && std::abs(cost) <= error;
}

bool Preprocessor::DeleteMarkedColumns(const ColumnRemovalRecord& columns, LinearProgram& lp,
                                       std::vector<SparseVector>* deleted_lines) {
  if (!moved_costs_.empty()) EraseMarked(columns.marked(), moved_costs_);
  bound_errors_.EraseColumns(columns.marked());
  return columns.DeleteMarkedColumns(lp, deleted_lines);
}

bool Preprocessor::DeleteMarkedRows(const RowRemovalRecord& rows, LinearProgram& lp,
                                    std::vector<SparseVector>* deleted_lines) {
  bound_errors_.EraseRows(rows.marked());
  return rows.DeleteMarkedRows(lp, deleted_lines);
}

bool Preprocessor::IsKnownDespiteRounding(double bound, double error) const {
  return !std::isfinite(bound) ||
         error <= parameters().solution_check_tolerance() * std::max(1.0, std::abs(bound));
}

double ReachOf(Bounds bounds) { return std::max(std::abs(bounds.lower), std::abs(bounds.upper)); }

DenseVector RowMovesOfRoundedEntries(const LinearProgram& lp, const BoundErrors& errors) {
  if (!errors.HasRoundedEntries()) return {};
  DenseVector moves(lp.num_rows(), 0.0);
  for (int col = 0; col < lp.num_cols(); ++col) {
    const double reach = ReachOf(lp.VariableBounds(col));
    // Where the value is 0, so is the term: an entry known to within no bound (infinite) would
    // make it NaN, and with it the row's move and every bound widened by it.
    if (reach == 0.0) continue;
    for (const auto [row, a] : lp.Column(col)) {
      const double error = errors.OfEntry(row, col);
      if (error > 0.0) moves[row] += error * reach;
    }
  }
  return moves;
}

void Preprocessor::ChargeDroppedEntry(int row, double magnitude, double reach) {
  const double charge = magnitude * reach;
  if (!std::isfinite(charge)) {
    LOG_IF(WARNING, !bound_errors_.HasEndlessChange())
        << "Row " << row << " lost an entry of up to " << magnitude
        << " to rounding, over a column "
        << "without a bound: no claim of infeasibility or of an endless ray follows from the "
           "program that presolve "
        << "leaves.";
    bound_errors_.NoteEndlessChange();
    return;
  }
  const BoundError error = bound_errors_.OfRow(row);
  bound_errors_.SetRow(row, {error.lower + charge, error.upper + charge});
}

void Preprocessor::SubstituteColumnAt(LinearProgram& lp, int col, double value,
                                      double value_error) {
  // A clean column meets each row once: its errors come of the bounds that the term leaves.
  SubstituteColumn(lp, col, value, [&](int row, double a, Bounds bounds) {
    const BoundError error = bound_errors_.OfRow(row);
    const double term_error = ErrorOfTerm(bound_errors_.OfEntry(row, col), value);
    bound_errors_.SetRow(
        row, {ErrorOfBoundLessTerm(bounds.lower, error.lower + term_error, a, value, value_error),
              ErrorOfBoundLessTerm(bounds.upper, error.upper + term_error, a, value, value_error)});
  });
}

Preprocessor::Derived Preprocessor::DerivedBound(double bound, double bound_error,
                                                 double coefficient, double value,
                                                 double value_error, bool is_lower) const {
  const double derived = BoundLess(bound, TermOf(coefficient, value));
  const double error = ErrorOfBoundLessTerm(bound, bound_error, coefficient, value, value_error);
  if (IsKnownDespiteRounding(derived, error)) return {derived, error};
  LOG(WARNING) << "A " << (is_lower ? "lower" : "upper") << " bound of " << derived
               << " left of terms that cancel, here or in an earlier step, is known only to within "
               << error << "; it gives way by that much.";
  // Rounded outwards, and known to within twice the error.
  const double loosest = is_lower ? derived - error : derived + error;
  return {std::nextafter(loosest, is_lower ? -kInfinity : kInfinity), 2.0 * error};
}

void Preprocessor::SubstituteColumnAtBound(LinearProgram& lp, int col, double value) {
  SubstituteColumnAt(lp, col, value,
                     ErrorOfValue(lp.VariableBounds(col), bound_errors_.OfColumn(col), value));
}

void Preprocessor::FixColumn(ColumnRemovalRecord& columns, LinearProgram& lp, int col,
                             double value) {
  SubstituteColumnAtBound(lp, col, value);
  columns.MarkColumn(col, value, StatusOfValue(lp.VariableBounds(col), value));
}

bool Preprocessor::LeavesEndlessColumn(const LinearProgram& lp, int col) {
  if (IsNegligibleCost(lp, col) || !IsCostOfUnknownSign(col, lp.Cost(col))) return false;
  LOG(WARNING) << "Column " << col << " may go as far as it likes, at a cost of " << lp.Cost(col)
               << " whose sign the rounding of the entries it was moved through leaves open; it "
               << "stays.";
  bound_errors_.NoteEndlessColumnOfUnknownCost();
  return true;
}

bool Preprocessor::ConcludeEndlessColumn(const LinearProgram& lp, int col) {
  if (!IsNegligibleCost(lp, col)) return Conclude(ProblemStatus::INFEASIBLE_OR_UNBOUNDED);
  LOG(WARNING) << "Column " << col << " may go as far as it likes, at a cost of " << lp.Cost(col)
               << ", within rounding of zero: whether the program has an optimum is not decided.";
  return Conclude(ProblemStatus::ABNORMAL);
}

bool Preprocessor::ConcludePastDoubles() {
  LOG(ERROR) << "Presolve met numbers past what doubles hold (a bound, cost or constant that is "
             << "not a number, an endless cost, or a bound that overflowed); the program is not "
             << "decided.";
  return Conclude(ProblemStatus::ABNORMAL);
}

void ContinuousPreprocessor::SetIntegerMode() { LOG(FATAL) << "Not implemented."; }

}  // namespace optimization::trelp
