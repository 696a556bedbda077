#include "pictor/lp/simplex/simplex_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/logging.h"
#include "pictor/lp/data/exact_signs.h"
#include "pictor/lp/data/norms.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/revised_simplex"

namespace optimization::trelp {
namespace {

// The turn budget of a solve: this many turns, and this many more for each row and column
// (slacks included). The simplex needs a few turns for each; a loop that has taken fifty for each
// is going round.
constexpr int64_t kLeastTurns = 10000;
constexpr int64_t kTurnsPerRowOrColumn = 50;
// How many weights a proof of infeasibility works out again, each by a solve with the basis.
constexpr int kMaxRefinedWeights = 64;
// The most work, in multiplications modulo a prime, that the exact signs of a direction's basic
// parts, or of a proof's weights, may take: up to about a tenth of a second, spent only where
// rounding cannot tell a sign. A basis of six rows whose entries spread from 1e-300 to 1e300 takes
// a quarter of it.
constexpr double kMaxExactSignWork = 1e7;
// The most that they may take where rounding leaves every part's sign beyond doubt: under a
// millisecond, which bases of ten rows of entries from 1e-8 to 1e10 stay within. The doubt is an
// estimate: on rows that are nearly multiples of each other, a part of a sign beyond it, or one
// that the solve makes exactly 0, may be a true part of the other sign.
constexpr double kMaxUncalledForExactSignWork = 1e5;
// A weight is the changes' rather than the solves' where they moved it by more than this share of
// its size.
constexpr double kMostlyChanged = 0.5;
// How many columns off the basis a direction that its exact parts show stopped may be bent by.
constexpr int kMaxBends = 4;

}  // namespace

base::MTRandom SimplexState::SeededGenerator() {
  static const base::MTRandom* const seeded = new base::MTRandom("This is a deterministic seed.");
  return *seeded;
}

void SimplexState::ApplyParameters(const TrelpParameters& new_parameters) {
  parameters = new_parameters;
  factorization.ApplyParameters(parameters);
  values.set_primal_tolerance(parameters.primal_tolerance());
  dual_norms.ApplyParameters(parameters);
  primal_norms.ApplyParameters(parameters);
  update_row.ApplyParameters(parameters);
  reduced_costs.ApplyParameters(parameters);
  entering_variable.ApplyParameters(parameters);
}

void SimplexState::SetNonBasicStatusAndValue(int col, VariableStatus status) {
  statuses.SetStatus(col, status);
  values.SetNonBasicVariableValueFromStatus(col);
}

Status SimplexState::RefactorIfRequested(bool requested) {
  if (factorization.IsFresh() || !(requested || reduced_costs.NeedsRefactorization())) {
    return Status();
  }
  TRELP_RETURN_IF_ERROR(factorization.RefactorIfUpdated());
  AbsorbFactorPermutation();
  return Status();
}

void SimplexState::AbsorbFactorPermutation() {
  update_row.Invalidate();
  const Permutation& permutation = factorization.ColumnPermutation();
  if (permutation.empty()) return;
  PermuteInPlace(permutation, basis);
  reduced_costs.ResetAfterBasisPermutation();
  dual_norms.PermuteRows(permutation);
  factorization.ClearColumnPermutation();
}

void SimplexState::ComputeEnteringDirection(int col) {
  factorization.FtranColumn(col, direction);
  direction_max_abs = 0.0;
  for (const int row : direction.non_zeros) {
    direction_max_abs = std::max(direction_max_abs, std::abs(direction[row]));
  }
}

Status SimplexState::PivotBasis(int entering_col, int leaving_row, double target) {
  const int leaving_col = basis[leaving_row];
  if (values[leaving_col] != target) ratio_test_stats.bound_shift.Add(values[leaving_col] - target);
  statuses.SetStatus(leaving_col, StatusOfValue(problem.BoundsOf(leaving_col), target));
  statuses.SetStatus(entering_col, VariableStatus::BASIC);
  basis[leaving_row] = entering_col;
  update_row.Invalidate();

  TRELP_RETURN_IF_ERROR(factorization.Update(entering_col, leaving_row, direction));
  if (factorization.IsFresh()) AbsorbFactorPermutation();
  return Status();
}

bool SimplexState::ViolatesBeyondDoubt(int col) const {
  const Bounds bounds = problem.BoundsOf(col);
  const double value = values[col];
  const double bound = value < bounds.lower ? bounds.lower : bounds.upper;
  return bounds.Violation(value) >
         parameters.solution_check_tolerance() * std::max(1.0, std::abs(bound));
}

double SimplexState::PhaseObjective() const { return PreciseDot(phase_costs, values.values()); }

void SimplexState::StartTurnBudget() {
  turns = 0;
  turn_budget = kLeastTurns + kTurnsPerRowOrColumn * (int64_t{problem.num_rows} + problem.num_cols);
}

bool SimplexState::TakeTurn() {
  if (++turns <= turn_budget) return true;
  LOG(ERROR) << "The simplex took " << turn_budget << " turns on " << problem.num_rows
             << " rows and " << problem.num_cols << " columns without an answer; it stops, and "
             << "the answer is abnormal.";
  problem_status = ProblemStatus::ABNORMAL;
  return false;
}

ExactishSum SimplexState::WeightMeetingTheBasis(int col, const ExactishSum& weight,
                                                const DenseVector& miss,
                                                const DenseVector& miss_rounding,
                                                double rows_rounding, double& doubt) {
  DenseVector in_basis(problem.num_rows, 0.0);
  for (const auto [row, a] : problem.packed_matrix.ColumnRange(col)) in_basis[row] = a;
  factorization.Ftran(in_basis);
  ExactishSum exact = weight;
  doubt = weight.doubt();
  for (int row = 0; row < problem.num_rows; ++row) {
    if (in_basis[row] == 0.0) continue;
    exact.AddProduct(-in_basis[row], miss[row]);
    // The solve's rounding counts only against the misses, which are far smaller than the weights.
    doubt += std::abs(in_basis[row]) * (miss_rounding[row] + rows_rounding * std::abs(miss[row]));
  }
  doubt += exact.rounding() + exact.lost();
  return exact;
}

// What the weights give the basic columns beyond what the basis meant them to get, nearly
// exactly, solved with the basis: the change of the weights that takes it back.
DenseVector SimplexState::WeightChangeOf(const DenseVector& row_weights,
                                         const DenseVector& basic_weights) {
  DenseVector change(problem.num_rows);
  for (int row = 0; row < problem.num_rows; ++row) {
    ExactishSum residue;
    for (const auto [r, a] : problem.packed_matrix.ColumnRange(basis[row])) {
      residue.AddProduct(a, row_weights[r]);
    }
    residue.Add(-basic_weights[row]);
    change[row] = residue.value();
  }
  factorization.Btran(change);
  return change;
}

// A basis of nearly dependent rows solves coarsely: weights that prove nothing may do so once
// changed to meet the basis, and then solved for once more.
bool SimplexState::ProvesInfeasibility(const DenseVector& row_weights,
                                       const DenseVector& basic_weights) {
  if (WeightsProveInfeasibility(row_weights, basic_weights, row_weights)) return true;
  const DenseVector change = WeightChangeOf(row_weights, basic_weights);
  DenseVector changed = row_weights;
  for (int row = 0; row < problem.num_rows; ++row) {
    if (!std::isfinite(change[row])) return false;
    changed[row] -= change[row];
  }
  return WeightsProveInfeasibility(changed, basic_weights, row_weights);
}

void SimplexState::OfferInfeasibilityWeights(const DenseVector& row_weights,
                                             const DenseVector& basic_weights) {
  infeasibility_weights.assign(1, row_weights);
  const DenseVector change = WeightChangeOf(row_weights, basic_weights);
  DenseVector changed = row_weights;
  for (int row = 0; row < problem.num_rows; ++row) {
    if (!std::isfinite(change[row])) return;
    changed[row] -= change[row];
  }
  infeasibility_weights.push_back(std::move(changed));
}

// `solved_weights` are the weights as the solves with the basis gave them, before any change.
bool SimplexState::WeightsProveInfeasibility(const DenseVector& row_weights,
                                             const DenseVector& basic_weights,
                                             const DenseVector& solved_weights) {
  const double rows_rounding = kUnitRoundoff * (problem.num_rows + 1);
  // The weights come of solves with the basis and miss what the basis meant its columns to get by
  // residues; the change that takes those back, B^-T of them, gives the weights that meet the basis
  // exactly. The weights of the other columns are worked out with it, nearly exactly.
  const DenseVector change = WeightChangeOf(row_weights, basic_weights);
  double largest_change = 0.0;
  double largest_weight = 0.0;
  for (int row = 0; row < problem.num_rows; ++row) {
    if (!std::isfinite(change[row])) return false;
    largest_change = std::max(largest_change, std::abs(change[row]));
    largest_weight = std::max(largest_weight, std::abs(row_weights[row]));
  }
  // What the corrected weights still miss of the basic columns' weights, and the rounding of
  // those misses in twice the precision. The weights that meet the basis exactly give a column
  // its weight here less B^-1 of the column times the misses, so that the change's error counts
  // as what it is for that column, rather than as its largest share at every row.
  DenseVector miss(problem.num_rows);
  DenseVector miss_rounding(problem.num_rows);
  for (int row = 0; row < problem.num_rows; ++row) {
    ExactishSum sum;
    for (const auto [r, a] : problem.packed_matrix.ColumnRange(basis[row])) {
      sum.AddProduct(a, row_weights[r]);
      sum.AddProduct(-a, change[r]);
    }
    sum.Add(-basic_weights[row]);
    miss[row] = sum.value();
    miss_rounding[row] = sum.rounding() + sum.lost();
  }
  bool misses = false;
  for (int row = 0; row < problem.num_rows; ++row) {
    misses |= miss[row] != 0.0 || miss_rounding[row] != 0.0;
  }
  // The change is solved with the basis, whose condition may grow its error far past the rounding
  // of its terms: a second change, of what the corrected weights still miss, stands for how far
  // the first was off, and the one after it, unknown, is taken to be no larger. Rows that are
  // multiples of each other but for 0.0018 of an entry of 6e10 make a basis of a condition near
  // 1e20, whose corrected weight of a row of bound 100 lay 1.3e-7 from the exact one, which
  // seemed a margin of 1.3e-5 in a proof of a program that is unbounded.
  DenseVector second_change;
  if (misses) {
    DenseVector corrected = row_weights;
    for (int row = 0; row < problem.num_rows; ++row) corrected[row] -= change[row];
    second_change = WeightChangeOf(corrected, basic_weights);
    for (const double part : second_change) {
      if (!std::isfinite(part)) return false;
    }
  }
  // A basic column without a bound on some side keeps the weight that the basis meant where the
  // corrected weights leave it one within their rounding (below): the proof is then that of the
  // weights that meet the basis exactly, which may weight rows that these leave at 0. A basic free
  // column of -8 at rows of weights 1 and -1 and of -2.7e-38 at a third keeps its meant 0 only
  // where a row that the doubles leave unweighted, whose slack has no lower bound, gets 3e-38. So
  // does one whose weight holds products below the smallest double, which its sum loses, or so
  // near the subnormal doubles that the sum is exact only to within their rounding: its true
  // weight may differ from the meant one, and the exact combination may weight a row that the
  // doubles leave at 0 (-7.75e-285, where weights of -1 and 1 through entries of 8e300 - 8 and
  // 8e300 - 0.25 cancel in doubles, at a row whose slack has an endless side; or weights of 1e10
  // and -1 through entries of -1e-295 and -1e-285, scaled to near the subnormals, whose sum is 0).
  bool meant_weights_stand_in = false;
  for (int row = 0; row < problem.num_rows; ++row) {
    const int col = basis[row];
    const Bounds bounds = problem.BoundsOf(col);
    if (bounds.HasLower() && bounds.HasUpper()) continue;
    ExactishSum exact_weight;
    for (const auto [r, a] : problem.packed_matrix.ColumnRange(col)) {
      exact_weight.AddProduct(a, row_weights[r]);
      exact_weight.AddProduct(-a, change[r]);
    }
    meant_weights_stand_in |=
        exact_weight.value() != basic_weights[row] || exact_weight.lost() != 0.0 ||
        exact_weight.rounding() > kUnitRoundoff * std::abs(exact_weight.value());
  }
  // Each costs a solve with the basis: enough for the few columns that rounding leaves in doubt.
  int refinements_left = kMaxRefinedWeights;
  double doubt_of_exact = 0.0;
  // The work that exact signs of weights may take, for the whole proof.
  double work_left = kMaxExactSignWork;
  DenseVector basic_weight_of(problem.num_cols, 0.0);
  for (int row = 0; row < problem.num_rows; ++row) basic_weight_of[basis[row]] = basic_weights[row];

  // The least and the largest value of the combination over the bounds, the magnitudes of the
  // terms that make each, and how far the rounding of the weights may move both.
  double least = 0.0;
  double largest = 0.0;
  double least_terms = 0.0;
  double largest_terms = 0.0;
  double weight_doubt_total = 0.0;
  // Of the columns taken for zero on an endless range: for each unit of the gap, how large a cost
  // or activity a point that makes up the gap through one of them would hold.
  double reach_per_gap = 0.0;
  // The same where the rounding of the entries by scaling counts too: terms that cancel exactly in
  // the scaled program may leave a weight of that rounding in the program's own.
  double own_reach_per_gap = 0.0;
  // Columns off the basis, without a bound on some side, whose weights are taken for zero where
  // their terms do not vanish: a true weight there, however small, lets the column make up any gap.
  std::vector<int> endless_cols_taken_for_zero;
  // For each of them, how far its weight may move the combination at its finite bound.
  std::vector<double> endless_reach_of_weight;
  // Columns with both bounds that meet only rows the doubles leave unweighted, where the basis's
  // meant weights stand in: their doubt is counted once their exact weights are known.
  std::vector<UnweightedColumn> unweighted_boxed_cols;
  for (int col = 0; col < problem.num_cols; ++col) {
    ExactishSum exact_weight;
    double terms = 0.0;
    double change_terms = 0.0;
    double corrected_terms = 0.0;
    // The column's weight as the basis's solves gave the rows' weights, before any change.
    ExactishSum solved_weight;
    double entries = 0.0;
    double changed_entries = 0.0;  // Those on rows whose weights the change moves.
    double largest_entry = 0.0;
    // The largest term that the column adds to a row's activity, per unit of its value, in the
    // units of the program before scaling.
    double largest_own_entry = 0.0;
    // What the second change makes of the column's weight, twice: the error of the first.
    double change_doubt = 0.0;
    // Products that fall below the smallest double say nothing of that: the weights must be 0.
    bool meets_only_unweighted_rows = true;
    for (const auto [row, a] : problem.packed_matrix.ColumnRange(col)) {
      meets_only_unweighted_rows &= row_weights[row] == 0.0 && change[row] == 0.0;
      exact_weight.AddProduct(a, row_weights[row]);
      exact_weight.AddProduct(-a, change[row]);
      terms += std::abs(a * row_weights[row]);
      corrected_terms += std::abs(a * (row_weights[row] - change[row]));
      change_terms += std::abs(a * change[row]);
      solved_weight.AddProduct(a, solved_weights[row]);
      entries += std::abs(a);
      if (change[row] != 0.0) changed_entries += std::abs(a);
      largest_entry = std::max(largest_entry, std::abs(a));
      largest_own_entry = std::max(largest_own_entry, std::abs(a) * RowUnit(row));
      if (!second_change.empty()) change_doubt += 2.0 * std::abs(a * second_change[row]);
    }
    const bool basic = statuses.variable_statuses()[col] == VariableStatus::BASIC;
    // A column off the basis that meets only rows whose weights, and their changes, are exactly 0
    // has no part in the combination, however far its bounds reach: the weights are the proof's,
    // whatever they miss of the prices. Where the basis's meant weights stand in, the weights that
    // meet the basis exactly may weight rows that the doubles leave at 0 (1.9e-37 on a row whose
    // slack reaches -1.25e249): the exact sign of the column's weight decides one without a bound
    // on some side, as for any taken for zero, and one with both bounds counts its doubt over its
    // reach unless its exact weight is 0 (below).
    const Bounds bounds = problem.BoundsOf(col);
    const bool endless = !(bounds.HasLower() && bounds.HasUpper());
    if (!basic && meets_only_unweighted_rows && !meant_weights_stand_in) continue;
    // A basic column has the weight that the basis meant it to have, unless the change was lost
    // (below what the solves with the basis keep): then the weights prove nothing.
    const double basic_allowance = rows_rounding * (terms + change_terms) + exact_weight.doubt();
    if (basic && std::abs(exact_weight.value() - basic_weight_of[col]) > basic_allowance) {
      return false;
    }
    double weight = basic ? basic_weight_of[col] : exact_weight.value();
    if (!std::isfinite(weight)) return false;
    // On a basic column without a bound on some side, the weight that the basis meant stands in
    // for the weights' own only as far as the rounding of the terms that they leave it: where the
    // change cancels a row's weight exactly, the allowance above counts that row's terms, and can
    // hide a true weight (1e-191 on a free column beside terms of 1e-16) that lets the column make
    // up any gap.
    if (basic && endless &&
        std::abs(exact_weight.value() - weight) >
            rows_rounding * corrected_terms + exact_weight.doubt() + exact_weight.rounding() +
                exact_weight.lost()) {
      weight = exact_weight.value();
    }
    // What the weight may be off by, as the prices' errors go (in proportion to the largest of
    // them): the measure of the bounds' share of the doubt.
    const double weight_doubt = rows_rounding * std::max(terms, largest_weight * largest_entry) +
                                (basic ? 0.0 : change_doubt);
    // A weight is taken for zero only where it may be rounding by both measures: where its terms
    // cancel down to their own rounding, and where it lies within what the error of the change
    // (in proportion to its largest entry, at every row that it moves: the solves with the basis
    // leave the rows that they never reach as they were) and the rounding of its own sum in twice
    // the precision could leave. Any other, however small, is a true one, and counts with its
    // sign: where the terms cancel exactly, a weight far below their size may be one.
    const double change_error =
        rows_rounding * largest_change * changed_entries + exact_weight.doubt();
    // What the change brings in is known only to the change's error: a weight made of it alone
    // (on rows whose weights were 0) may be nothing but that error.
    const auto zero_doubt_within = [&](double left_by_change) {
      const double own_rounding = rows_rounding * terms + std::min(change_terms, left_by_change);
      return std::min(own_rounding, left_by_change);
    };
    const double zero_doubt = zero_doubt_within(change_error + exact_weight.rounding());
    bool taken_for_zero = basic ? weight == 0.0 : std::abs(weight) <= zero_doubt;
    // Where the column has no bound on one side, a weight taken for zero decides the proof: the
    // weight that the combination meeting the basis exactly gives it says whether it may be one.
    // That one may be a true weight where these give none (a correction of 1e-129 that the
    // weights of 2e-16 cannot carry), and may be far below the error that the largest change
    // allows at every row (8e-40 beside a change of 2e-18 on another row).
    if (taken_for_zero && !basic && misses && terms + change_terms > 0.0 && endless &&
        refinements_left > 0) {
      --refinements_left;
      const ExactishSum exact = WeightMeetingTheBasis(col, exact_weight, miss, miss_rounding,
                                                      rows_rounding, doubt_of_exact);
      taken_for_zero = std::abs(exact.value()) <= doubt_of_exact;
      if (!taken_for_zero) weight = exact.value();
    }
    // A weight that the changes make rather than the solves (on rows whose weights are 0, or
    // moved by more than half its size) is known only to the error of the solve that made it,
    // which the basis may grow far past the rounding of the largest change (an entry of 0.25
    // beside entries of 8 grows it 32 times: a weight of 3e-39 that is all rounding, at a row's
    // bound of 1e300, proves nothing; a basis of entries of 1e300 beside 8 turned a row's weight
    // of -1e-300 into one of 3e-25, of the other sign, which at that row's bound of -1e300 seemed
    // to prove rows infeasible that are not). The weight in the combination that meets the basis
    // exactly decides it: its sign, and whether it lies within twice the weight's size, which the
    // doubt of its terms then covers.
    bool made_by_change = false;
    const bool mostly_changed =
        std::abs(weight - solved_weight.value()) > kMostlyChanged * std::abs(weight);
    if (!basic && !taken_for_zero && mostly_changed) {
      int sign = 0;
      if (!ExactWeightSign(col, basic_weights, 0.0, work_left, sign)) return false;
      if (sign == 0) {
        weight = 0.0;
        taken_for_zero = true;
      } else if ((sign > 0) != (weight > 0.0)) {
        return false;
      } else {
        int beyond_twice = 0;
        if (!ExactWeightSign(col, basic_weights, 2.0 * weight, work_left, beyond_twice)) {
          return false;
        }
        if (beyond_twice == sign) return false;
        made_by_change = true;
      }
    }
    // A weight of 0 whose products fell below the smallest double (1e-270 times a row's weight of
    // 1e-150) may be a true one that no double holds: over an endless range it decides the proof.
    if (weight == 0.0 && weight_doubt == 0.0 && exact_weight.lost() == 0.0) continue;
    const double reach = std::max(std::abs(bounds.lower), std::abs(bounds.upper));
    // A weight that counts on a column of one endless side meets its finite bound on the side of
    // the combination that may hold, and its doubt counts there too: a weight of 0.0027, known
    // to 0.016, at a bound of -7000 is no margin of 18.
    double finite_reach = 0.0;
    if (bounds.HasLower()) finite_reach = std::abs(bounds.lower);
    if (bounds.HasUpper()) finite_reach = std::max(finite_reach, std::abs(bounds.upper));
    if (!std::isfinite(reach) && !taken_for_zero) weight_doubt_total += weight_doubt * finite_reach;
    if (std::isfinite(reach)) {
      const double doubt =
          (taken_for_zero || made_by_change ? std::abs(weight) + weight_doubt : weight_doubt) *
          reach;
      if (!basic && meets_only_unweighted_rows) {
        unweighted_boxed_cols.push_back({col, weight_doubt, doubt});
      } else {
        weight_doubt_total += doubt;
      }
    }
    if (!taken_for_zero) {
      const double low = weight > 0.0 ? weight * bounds.lower : weight * bounds.upper;
      const double high = weight > 0.0 ? weight * bounds.upper : weight * bounds.lower;
      least += low;
      largest += high;
      least_terms += std::abs(low);
      largest_terms += std::abs(high);
    } else if (!std::isfinite(reach)) {
      // Below what sums of its terms in twice the precision resolve, a true weight may hide; and
      // where its products fall below the smallest normal double, one that they cannot hold,
      // however small its other terms. So also on a basic column that the basis meant to have
      // none, where what they lost exceeds all that its check allows.
      const double resolved = basic ? 0.0
                                    : zero_doubt_within(rows_rounding * (largest_change * entries +
                                                                         kUnitRoundoff * terms) +
                                                        exact_weight.doubt());
      const double lost = exact_weight.lost();
      const double hidden = resolved + (basic && lost <= basic_allowance ? 0.0 : lost);
      // Products that fell below the smallest double leave terms of 0 where the true weight is
      // not (5e-324 times a row's weight of 8.7e-18): its exact sign decides it too.
      if (!basic && (terms + change_terms > 0.0 || lost > 0.0 || meets_only_unweighted_rows)) {
        endless_cols_taken_for_zero.push_back(col);
        // Where its exact sign below is not 0, the weight, as large as what is hidden, meets the
        // column's finite bound, if it has one: a weight of 3e-39 at a bound of -3e38 takes 1
        // from the combination.
        endless_reach_of_weight.push_back((std::abs(weight) + hidden + weight_doubt) *
                                          finite_reach);
      }
      // The point is judged by its cost and activities in the program's own units: scaling may
      // have made them small enough for doubles where the program's are not.
      const double own_cost = std::abs(problem.objective[col] * problem.cost_scale);
      const double reach_of_unit = std::max(own_cost, largest_own_entry);
      if (hidden > 0.0) reach_per_gap = std::max(reach_per_gap, reach_of_unit / hidden);
      const double own_hidden = hidden + (row_units.empty() ? 0.0 : kUnitRoundoff * terms);
      if (own_hidden > 0.0) {
        own_reach_per_gap = std::max(own_reach_per_gap, reach_of_unit / own_hidden);
      }
    }
  }
  const double rounding = kUnitRoundoff * (problem.num_cols + 1);
  double least_doubt = weight_doubt_total + rounding * least_terms;
  double largest_doubt = weight_doubt_total + rounding * largest_terms;
  if (!unweighted_boxed_cols.empty() &&
      !WeighUnweightedBoxedColumns(unweighted_boxed_cols, basic_weights, least - least_doubt,
                                   -(largest + largest_doubt), work_left, least_doubt,
                                   largest_doubt)) {
    return false;
  }
  const double gap = std::max(std::isfinite(least) ? least - least_doubt : 0.0,
                              std::isfinite(largest) ? -(largest + largest_doubt) : 0.0);
  // A column taken for zero may yet have a true weight that no double can show: where a point
  // that makes up the gap through it would hold a cost or an activity past the largest double, in
  // the program's own units, nothing is decided.
  proof_holds_only_scaled = !std::isfinite(gap * own_reach_per_gap);
  if (!(gap > 0.0 && std::isfinite(gap * reach_per_gap))) return false;
  // Where rounding cannot tell those weights from 0, their exact signs decide: the proof holds on
  // a side of the combination that none of them opens.
  bool least_holds = std::isfinite(least) && least - least_doubt > 0.0;
  bool largest_holds = std::isfinite(largest) && -(largest + largest_doubt) > 0.0;
  double reach_of_weights = 0.0;
  for (int i = 0; i < Size(endless_cols_taken_for_zero); ++i) {
    const int col = endless_cols_taken_for_zero[i];
    int sign = 0;
    if (!ExactWeightSign(col, basic_weights, 0.0, work_left, sign)) return false;
    if (sign != 0) {
      reach_of_weights += endless_reach_of_weight[i];
      least_holds &= least - least_doubt - reach_of_weights > 0.0;
      largest_holds &= -(largest + largest_doubt + reach_of_weights) > 0.0;
    }
    const Bounds bounds = problem.BoundsOf(col);
    // A weight w on a column without a lower bound takes the combination to -inf where w > 0 and
    // to +inf where w < 0; without an upper bound the other way round.
    least_holds &= !((sign > 0 && !bounds.HasLower()) || (sign < 0 && !bounds.HasUpper()));
    largest_holds &= !((sign > 0 && !bounds.HasUpper()) || (sign < 0 && !bounds.HasLower()));
    if (!least_holds && !largest_holds) return false;
  }
  return true;
}

// Where the doubt of the unweighted columns, over their reach, leaves the proof standing, it is
// counted as it is; otherwise each column's exact weight decides, the largest doubt first: one of 0
// has no part in the combination, and any other must lie within its doubt, which then counts only
// on the side of the combination that a weight of its sign can move the wrong way (a weight below
// 0 on a column of [-1.25e-13, 1.25e299] lowers the combination's largest value by no more than
// its doubt times 1.25e-13).
bool SimplexState::WeighUnweightedBoxedColumns(std::vector<UnweightedColumn>& cols,
                                               const DenseVector& basic_weights,
                                               double least_margin, double largest_margin,
                                               double& work_left, double& least_doubt,
                                               double& largest_doubt) {
  const auto holds_with = [&](double least_more, double largest_more) {
    return (std::isfinite(least_margin) && least_margin - least_more > 0.0) ||
           (std::isfinite(largest_margin) && largest_margin - largest_more > 0.0);
  };
  // The doubt of the unweighted columns, over their reach, may move the combination only further
  // the wrong way where it fails without them.
  const bool fails_without_them = !holds_with(0.0, 0.0);
  std::sort(cols.begin(), cols.end(),
            [](const UnweightedColumn& a, const UnweightedColumn& b) { return a.doubt > b.doubt; });
  // The doubt of the columns from `first` on, which are not yet known exactly.
  const auto doubt_from = [&](size_t first) {
    double doubt = 0.0;
    for (size_t i = first; i < cols.size(); ++i) doubt += cols[i].doubt;
    return doubt;
  };
  double least_known = 0.0;
  double largest_known = 0.0;
  size_t checked = 0;
  for (; checked < cols.size() && !fails_without_them; ++checked) {
    const double unknown = doubt_from(checked);
    if (holds_with(least_known + unknown, largest_known + unknown)) break;
    const UnweightedColumn& col = cols[checked];
    int sign = 0;
    if (!ExactWeightSign(col.col, basic_weights, 0.0, work_left, sign)) return false;
    if (sign == 0) continue;
    int beyond_doubt = 0;
    if (!ExactWeightSign(col.col, basic_weights, sign * col.weight_doubt, work_left,
                         beyond_doubt)) {
      return false;
    }
    if (beyond_doubt == sign) return false;
    // A weight w within (0, t) moves the term w x over [l, u] to no less than t min(l, 0) and no
    // more than t max(u, 0); one within (-t, 0) the other way round.
    const Bounds bounds = problem.BoundsOf(col.col);
    const double below = col.weight_doubt * std::max(0.0, sign > 0 ? -bounds.lower : bounds.upper);
    const double above = col.weight_doubt * std::max(0.0, sign > 0 ? bounds.upper : -bounds.lower);
    least_known += below;
    largest_known += above;
  }
  const double unknown = doubt_from(checked);
  least_doubt += least_known + unknown;
  largest_doubt += largest_known + unknown;
  return true;
}

// The weight w that the combination of rows meeting the basic weights exactly gives the column,
// less `less`: with y the rows' weights, B^T y = the basic weights and w - less = y . (the column)
// - less, one system of one more row and unknown, whose last unknown is w - less.
ExactSystem SimplexState::WeightSystem(int col, const DenseVector& basic_weights,
                                       double less) const {
  const int size = problem.num_rows + 1;
  const int weight_unknown = problem.num_rows;
  ExactSystem system(size);
  for (int row = 0; row < problem.num_rows; ++row) {
    for (const auto [entry_row, a] : problem.packed_matrix.ColumnRange(basis[row])) {
      system.AddProduct(row, entry_row, a, 1.0);
    }
    system.AddProduct(row, size, basic_weights[row], 1.0);
  }
  for (const auto [entry_row, a] : problem.packed_matrix.ColumnRange(col)) {
    system.AddProduct(weight_unknown, entry_row, a, 1.0);
  }
  system.AddProduct(weight_unknown, weight_unknown, -1.0, 1.0);
  system.AddProduct(weight_unknown, size, less, 1.0);
  return system;
}

bool SimplexState::ExactWeightSign(int col, const DenseVector& basic_weights, double less,
                                   double& work_left, int& sign) {
  const ExactSystem system = WeightSystem(col, basic_weights, less);
  const double work = system.WorkFor(1);
  if (work > work_left) return false;
  work_left -= work;
  std::vector<int> signs;
  if (!system.SolutionSigns({problem.num_rows}, work, signs)) return false;
  sign = signs[0];
  return true;
}

// What A makes of the direction, nearly exactly, solved with the basis: the change of the basic
// part that takes it back.
DenseVector SimplexState::BasicCorrectionOf(const DenseVector& direction) {
  std::vector<ExactishValue> sums(problem.num_rows);
  for (int col = 0; col < problem.num_cols; ++col) {
    if (direction[col] == 0.0) continue;
    for (const auto [row, a] : problem.packed_matrix.ColumnRange(col)) {
      sums[row].AddProduct(a, direction[col]);
    }
  }
  DenseVector correction(problem.num_rows);
  for (int row = 0; row < problem.num_rows; ++row) correction[row] = sums[row].value();
  factorization.Ftran(correction);
  return correction;
}

// The solve's own error grows with the basis's condition, which rows that are nearly multiples of
// each other make large: a basic part that the correction cancels down to 1e-30 may be that error
// alone, which solving once more for what A makes of the corrected direction takes back. A second
// solve may also lose what the first found (below 1e-46, say): either proof will do.
bool SimplexState::ProvesUnboundedDirection(const DenseVector& direction) {
  ExactPartSigns exact_signs;
  return ProvesUnboundedDirection(direction, exact_signs);
}

bool SimplexState::ProvesUnboundedDirection(const DenseVector& direction,
                                            ExactPartSigns& exact_signs) {
  return DirectionProvesUnbounded(direction, /*solves=*/1, exact_signs) ||
         DirectionProvesUnbounded(direction, /*solves=*/2, exact_signs);
}

bool SimplexState::BendsIntoUnboundedDirection(const ExactPartSigns& exact_signs,
                                               DenseVector& direction) {
  if (!exact_signs.worked_out || exact_signs.rate_sign >= 0) return false;
  // The basis rows whose parts meet a bound, each with the sign of its part. A part with bounds on
  // both sides could be bent only to exactly 0.
  std::vector<std::pair<int, int>> stops;
  for (size_t i = 0; i < exact_signs.rows.size(); ++i) {
    const int row = exact_signs.rows[i];
    const Bounds bounds = problem.BoundsOf(basis[row]);
    const int sign = exact_signs.signs[i];
    if ((sign > 0 && bounds.HasUpper()) || (sign < 0 && bounds.HasLower())) {
      if (bounds.HasLower() && bounds.HasUpper()) return false;
      stops.push_back({row, sign});
    }
  }
  if (stops.empty()) return false;
  ExactishSum rate;
  for (int col = 0; col < problem.num_cols; ++col) {
    if (direction[col] != 0.0) rate.AddProduct(problem.objective[col], direction[col]);
  }
  if (!(rate.value() < 0.0)) return false;
  const DenseVector& reduced = reduced_costs.Values();
  IndexedVector bend;
  int bends_left = kMaxBends;
  for (int col = 0; col < problem.num_cols && bends_left > 0; ++col) {
    if (direction[col] != 0.0 || statuses.variable_statuses()[col] == VariableStatus::BASIC) {
      continue;
    }
    const Bounds bounds = problem.BoundsOf(col);
    for (const double side : {1.0, -1.0}) {
      if ((side > 0.0 && bounds.HasUpper()) || (side < 0.0 && bounds.HasLower())) continue;
      factorization.FtranColumn(col, bend);
      // Moving the column by `side` moves the part of basis row r by -side * bend[r]; it must
      // carry every stopped part away from its bound.
      bool carries_away = true;
      for (const auto& [row, sign] : stops) carries_away &= side * bend[row] * sign > 0.0;
      if (!carries_away) continue;
      --bends_left;
      // A step that costs more than half of what the direction gains would leave no gain.
      const double cost_rate = side * reduced[col];
      const double step = cost_rate > 0.0 ? std::min(1.0, 0.5 * -rate.value() / cost_rate) : 1.0;
      if (!(step >= std::numeric_limits<double>::min()) || !std::isfinite(step)) break;
      DenseVector bent = direction;
      bent[col] += side * step;
      for (int row = 0; row < problem.num_rows; ++row) {
        bent[basis[row]] -= side * step * bend[row];
      }
      if (ProvesUnboundedDirection(bent)) {
        direction = bent;
        return true;
      }
      break;
    }
  }
  return false;
}

bool SimplexState::ExactBasicPartsLeaveBounds(const DenseVector& direction, bool doubtful,
                                              ExactPartSigns& exact_signs) {
  // Where rounding leaves no part in doubt, the doubles' signs stand unless a cheap exact check
  // says otherwise; a part that the solve made exactly 0 may be a true one too. So may the costs'
  // rate: on rows that are nearly multiples of each other, a free basic column may move by 4e-10 a
  // unit where its exact part is 0, so that the direction seems to gain where it gains nothing.
  const double budget = doubtful ? kMaxExactSignWork : kMaxUncalledForExactSignWork;
  if (!exact_signs.worked_out && budget > exact_signs.budget_tried) {
    exact_signs.budget_tried = budget;
    exact_signs.rows.clear();
    for (int row = 0; row < problem.num_rows; ++row) {
      const Bounds bounds = problem.BoundsOf(basis[row]);
      if (bounds.HasLower() || bounds.HasUpper()) exact_signs.rows.push_back(row);
    }
    exact_signs.worked_out = ExactBasicPartSigns(direction, exact_signs.rows, budget,
                                                 exact_signs.signs, exact_signs.rate_sign);
    if (!exact_signs.worked_out) exact_signs.signs.clear();
  }
  if (!exact_signs.worked_out) return !doubtful || exact_signs.rows.empty();
  for (size_t i = 0; i < exact_signs.rows.size(); ++i) {
    const Bounds bounds = problem.BoundsOf(basis[exact_signs.rows[i]]);
    const int sign = exact_signs.signs[i];
    if ((sign > 0 && bounds.HasUpper()) || (sign < 0 && bounds.HasLower())) return false;
  }
  return exact_signs.rate_sign < 0;
}

// The basic parts solve B d_B = -N d_N; each is the ratio of two determinants of integers, once
// every double is written as an integer times a power of two. The costs' rate c_B d_B + c_N d_N is
// one more unknown, of the system bordered by the basic costs.
bool SimplexState::ExactBasicPartSigns(const DenseVector& direction, const std::vector<int>& rows,
                                       double max_work, std::vector<int>& signs, int& rate_sign) {
  const int size = problem.num_rows;
  const int rate = size;
  ExactSystem system(size + 1);
  std::vector<bool> is_basic(problem.num_cols, false);
  for (int row = 0; row < size; ++row) {
    is_basic[basis[row]] = true;
    for (const auto [entry_row, a] : problem.packed_matrix.ColumnRange(basis[row])) {
      system.AddProduct(entry_row, row, a, 1.0);
    }
    const double cost = problem.objective[basis[row]];
    if (cost != 0.0) system.AddProduct(rate, row, cost, -1.0);
  }
  system.AddProduct(rate, rate, 1.0, 1.0);
  for (int col = 0; col < problem.num_cols; ++col) {
    if (is_basic[col] || direction[col] == 0.0) continue;
    for (const auto [row, a] : problem.packed_matrix.ColumnRange(col)) {
      system.AddProduct(row, size + 1, a, -direction[col]);
    }
    const double cost = problem.objective[col];
    if (cost != 0.0) system.AddProduct(rate, size + 1, cost, direction[col]);
  }
  std::vector<int> unknowns = rows;
  unknowns.push_back(rate);
  std::vector<int> all_signs;
  if (!system.SolutionSigns(unknowns, max_work, all_signs)) return false;
  rate_sign = all_signs.back();
  all_signs.pop_back();
  signs = all_signs;
  return true;
}

bool SimplexState::DirectionProvesUnbounded(const DenseVector& direction, int solves,
                                            ExactPartSigns& exact_signs) {
  proof_holds_only_scaled = false;
  for (const double part : direction) {
    if (!std::isfinite(part)) return false;
  }
  // What A makes of the direction, nearly exactly; the basic part then takes back B^-1 of it.
  DenseVector correction(problem.num_rows, 0.0);
  for (int solve = 0; solve < solves; ++solve) {
    DenseVector corrected = direction;
    for (int row = 0; row < problem.num_rows; ++row) corrected[basis[row]] -= correction[row];
    const DenseVector more = BasicCorrectionOf(corrected);
    for (int row = 0; row < problem.num_rows; ++row) correction[row] += more[row];
  }
  double largest_correction = 0.0;
  for (const double value : correction) {
    if (!std::isfinite(value)) return false;
    largest_correction = std::max(largest_correction, std::abs(value));
  }
  DenseVector corrected = direction;
  // What of a basic part may be left of the correction's rounding, and what of the costs' fall may
  // be the solve's error, which is in proportion to its largest entry, at every row.
  DenseVector residue(problem.num_cols, 0.0);
  DenseVector doubt(problem.num_cols, 0.0);
  const double correction_doubt = kUnitRoundoff * (problem.num_rows + 1) * largest_correction;
  for (int row = 0; row < problem.num_rows; ++row) {
    const int col = basis[row];
    corrected[col] = direction[col] - correction[row];
    doubt[col] = correction_doubt + kUnitRoundoff * std::abs(corrected[col]);
    // What the correction brings in is known only to the correction's error: a part made of it
    // alone (where the direction was 0) may be nothing but that error.
    residue[col] = kUnitRoundoff * (problem.num_rows + 1) *
                       (std::abs(direction[col]) + std::abs(correction[row])) +
                   std::min(std::abs(correction[row]), doubt[col]);
  }
  // Where the correction itself is lost (below the smallest double, or to a basis too ill to
  // solve with), A does not turn the corrected direction into nothing: that proves nothing.
  // What is left may be the rounding of its terms and of each basic part's own correction; more
  // means that the correction was lost.
  DenseVector correction_of(problem.num_cols, 0.0);
  for (int row = 0; row < problem.num_rows; ++row) correction_of[basis[row]] = correction[row];
  std::vector<ExactishSum> left(problem.num_rows);
  DenseVector allowed(problem.num_rows, 0.0);
  for (int col = 0; col < problem.num_cols; ++col) {
    if (corrected[col] == 0.0 && correction_of[col] == 0.0) continue;
    for (const auto [row, a] : problem.packed_matrix.ColumnRange(col)) {
      left[row].AddProduct(a, corrected[col]);
      allowed[row] += kUnitRoundoff * (problem.num_rows + 1) * std::abs(a) *
                      (std::abs(corrected[col]) + std::abs(correction_of[col]));
    }
  }
  // Products below the smallest normal double may leave a row nothing, where its terms are all
  // that small: what they lost counts as left.
  for (int row = 0; row < problem.num_rows; ++row) {
    if (std::abs(left[row].value()) + left[row].lost() > allowed[row] + left[row].doubt()) {
      return false;
    }
  }
  // The correction's own error, basic part by basic part: what A still leaves of the corrected
  // direction, taken back once more through that part's row of the inverse, with the rounding of
  // those sums counted through the same row. Where that is far below the share of the largest
  // correction that every basic part may have, a part that the correction alone brings in
  // (2.7e-39 beside a correction of 1e-16 on another row) is what the direction does.
  DenseVector left_value(problem.num_rows);
  DenseVector left_rounding(problem.num_rows);
  for (int row = 0; row < problem.num_rows; ++row) {
    left_value[row] = left[row].value();
    left_rounding[row] = left[row].rounding() + left[row].lost();
  }
  int refinements_left = kMaxRefinedWeights;
  const auto refined_doubt = [&](int row) {
    DenseVector inverse_row(problem.num_rows, 0.0);
    inverse_row[row] = 1.0;
    factorization.Btran(inverse_row);
    double taken_back = 0.0;
    double doubt_of_it = 0.0;
    for (int r = 0; r < problem.num_rows; ++r) {
      const double row_doubt =
          left_rounding[r] + kUnitRoundoff * (problem.num_rows + 1) * std::abs(left_value[r]);
      taken_back += inverse_row[r] * left_value[r];
      doubt_of_it += std::abs(inverse_row[r]) * row_doubt;
      // A product below the smallest normal double keeps few of its digits or none: what a row
      // leaves of 1.6e-112, taken back through an entry of 1e-250 of the inverse, is 1.6e-362,
      // which rounds to 0 and would call a part that its bound stops exactly 0.
      const double most = std::abs(inverse_row[r]) * (std::abs(left_value[r]) + row_doubt);
      if (inverse_row[r] != 0.0 && (left_value[r] != 0.0 || row_doubt != 0.0) &&
          most < std::numeric_limits<double>::min()) {
        doubt_of_it += std::numeric_limits<double>::min();
      }
    }
    return std::abs(taken_back) + doubt_of_it;
  };
  DenseVector basic_doubt = doubt;
  // A basic part that the solve makes exactly 0, with no correction, on a column with a bound,
  // meets that bound if it is truly there on that bound's side, however far off: a row of entries
  // of 1e300 that the direction seems to leave alone may move by 1e-15, beside parts of 3e12 that
  // cancel. Its doubt is what its row of the inverse makes of what A leaves.
  std::vector<bool> zero_with_a_bound(problem.num_cols, false);
  for (int row = 0; row < problem.num_rows; ++row) {
    const int col = basis[row];
    const Bounds bounds = problem.BoundsOf(col);
    zero_with_a_bound[col] =
        corrected[col] == 0.0 && correction[row] == 0.0 && (bounds.HasLower() || bounds.HasUpper());
  }
  for (int row = 0; row < problem.num_rows; ++row) {
    const int col = basis[row];
    const double value = corrected[col];
    const Bounds bounds = problem.BoundsOf(col);
    const bool stopped = (value > 0.0 && bounds.HasUpper()) || (value < 0.0 && bounds.HasLower());
    // Only a part that its bound would stop, and that is taken for zero, is worth the solve.
    if (!(stopped || zero_with_a_bound[col]) ||
        std::abs(value) > std::min(residue[col], doubt[col]) || refinements_left == 0) {
      continue;
    }
    --refinements_left;
    basic_doubt[col] =
        zero_with_a_bound[col]
            ? refined_doubt(row)
            : std::min(doubt[col], refined_doubt(row) + kUnitRoundoff * std::abs(value));
  }
  // A basic part that the correction cancels down to its rounding may be 0 or a true part far
  // below it (1e-245 beside 1, through entries from 1e-12 to 1e300), which a bound on its side
  // stops; the exact solution's signs tell them apart.
  bool doubtful = false;
  for (int row = 0; row < problem.num_rows && !doubtful; ++row) {
    const int col = basis[row];
    const Bounds bounds = problem.BoundsOf(col);
    doubtful = (bounds.HasLower() || bounds.HasUpper()) &&
               (zero_with_a_bound[col]
                    ? basic_doubt[col] > 0.0
                    : (direction[col] != 0.0 || correction[row] != 0.0) &&
                          std::abs(corrected[col]) <= std::min(residue[col], basic_doubt[col]));
  }
  // A product below the smallest normal double loses digits that no doubt in proportion to the
  // terms covers, and one that vanishes leaves its row nothing at all: through an entry of 5e-324,
  // a part of 1e-18 moves a row by 5e-342, which stops the ray at the row's bound however far out.
  // So does a residual below the normal doubles, whose correction the solve loses (6e-317 over an
  // entry of 1e250 is 0). A bounded basic part that lies within what was lost so, taken back
  // through its row of the inverse, is in doubt even where the solve made it exactly 0.
  DenseVector underflow(problem.num_rows, 0.0);
  bool underflowed = false;
  for (int row = 0; row < problem.num_rows; ++row) {
    const double value = std::abs(left[row].value());
    underflow[row] = left[row].lost() + (value < std::numeric_limits<double>::min() ? value : 0.0);
    underflowed |= underflow[row] > 0.0;
  }
  for (int row = 0; row < problem.num_rows && underflowed && !doubtful; ++row) {
    const int col = basis[row];
    const Bounds bounds = problem.BoundsOf(col);
    if (!bounds.HasLower() && !bounds.HasUpper()) continue;
    DenseVector inverse_row(problem.num_rows, 0.0);
    inverse_row[row] = 1.0;
    factorization.Btran(inverse_row);
    double lost = 0.0;
    for (int r = 0; r < problem.num_rows; ++r) lost += std::abs(inverse_row[r]) * underflow[r];
    doubtful = std::abs(corrected[col]) <= lost;
  }
  if (!ExactBasicPartsLeaveBounds(direction, doubtful, exact_signs)) return false;
  ExactishSum change;
  double change_doubt = 0.0;
  for (int col = 0; col < problem.num_cols; ++col) {
    const double value = corrected[col];
    const Bounds bounds = problem.BoundsOf(col);
    // A part is taken for zero only where the correction cancelled it down to its rounding and it
    // lies within the correction's error; any other, however small, is what the direction does,
    // and a bound on its side stops it.
    const double taken_for_zero = std::min(residue[col], basic_doubt[col]);
    if ((value > taken_for_zero && bounds.HasUpper()) ||
        (value < -taken_for_zero && bounds.HasLower())) {
      return false;
    }
    const double cost = problem.objective[col];
    if (cost == 0.0) continue;
    change.AddProduct(cost, value);
    change_doubt +=
        std::abs(cost) * (doubt[col] + kUnitRoundoff * (problem.num_cols + 1) * std::abs(value));
  }
  return change.value() + change.doubt() + change.lost() + change_doubt < 0.0;
}

// A direction's part no larger than this many unit roundoffs a row, times its largest part, is
// what the rounding of the solves that made it may leave on a part that is truly zero.
constexpr double kPartsOfSolveRounding = 64.0;

bool SimplexState::RayHoldsWithinTheTolerance(const DenseVector& direction) const {
  double largest = 0.0;
  for (const double part : direction) {
    if (!std::isfinite(part)) return false;
    largest = std::max(largest, std::abs(part));
  }
  if (!(largest > 0.0)) return false;
  // A part of the rounding of the solves, in proportion to the largest.
  const double drift = kPartsOfSolveRounding * kUnitRoundoff * (problem.num_rows + 1) * largest;
  // What the direction's parts beyond that rounding do to each row, and the magnitude of the
  // products they sum.
  DenseVector residual(problem.num_rows, 0.0);
  DenseVector reach(problem.num_rows, 0.0);
  std::vector<int> entries(problem.num_rows, 0);
  for (int col = 0; col < problem.num_cols; ++col) {
    const double part = direction[col];
    if (!(std::abs(part) > drift)) continue;
    for (const auto [row, a] : problem.packed_matrix.ColumnRange(col)) {
      residual[row] += a * part;
      reach[row] += std::abs(a * part);
      ++entries[row];
    }
  }
  // A part toward a bound beyond the rounding of the largest is rounding only where the parts
  // beyond the drift meet the rows it enters within the rounding of their products. Where they
  // miss a row, the small part is what meets it (rows x - y >= 0 and x - 0.99999999999999 y <= 0
  // along x = y, whose second slack moves 1e-14 toward its bound), and it stops the direction.
  const auto is_rounding = [&](int col) {
    for (const auto [row, a] : problem.packed_matrix.ColumnRange(col)) {
      if (std::abs(residual[row]) > kUnitRoundoff * (entries[row] + 1) * reach[row]) return false;
    }
    return true;
  };
  ExactishSum rate;
  // The rate of the parts beyond the drift alone: the others may be the solves' rounding.
  ExactishSum rate_beyond_drift;
  double terms = 0.0;
  for (int col = 0; col < problem.num_cols; ++col) {
    const double part = direction[col];
    if (part == 0.0) continue;
    const Bounds bounds = problem.BoundsOf(col);
    if (((part > 0.0 && bounds.HasUpper()) || (part < 0.0 && bounds.HasLower())) &&
        (std::abs(part) > drift ||
         (std::abs(part) > 4.0 * kUnitRoundoff * largest && !is_rounding(col)))) {
      return false;
    }
    const double cost = problem.objective[col];
    if (cost == 0.0) continue;
    rate.AddProduct(cost, part);
    if (std::abs(part) > drift) rate_beyond_drift.AddProduct(cost, part);
    terms += std::abs(cost * part);
  }
  const double rounding = kUnitRoundoff * (problem.num_rows + 1) * terms +
                          std::max(rate.doubt(), rate_beyond_drift.doubt());
  // The tolerance is the program's, whose objective is the loop's times the cost scale: scaling
  // that divides costs of 1e4 by 4e6 leaves a ray that gains 0.25 a unit a rate of 6e-8 here.
  // So with the unit of the direction: the columns' scaling shrinks a part of 7 on a column of
  // entries near 1e-3 to one near 7e-3, and the gain a unit of that part is what the program's
  // largest part would gain 1000 times over.
  const double gain_beyond_tolerance = parameters.solution_check_tolerance() *
                                       LargestColumnPartInProgramUnits(direction) /
                                       std::abs(problem.cost_scale);
  // A gain that only parts within the drift make is none that the direction shows: beside an
  // entering slack of 1, a part of 3.3e-39 on x0 whose row's basic x1 lost its part of -2.7e-338
  // toward its bound to underflow.
  const double needed = -std::max(rounding, gain_beyond_tolerance);
  return rate.value() < needed && rate_beyond_drift.value() < needed;
}

double SimplexState::LargestColumnPartInProgramUnits(const DenseVector& direction) const {
  double largest = 0.0;
  for (int col = 0; col < problem.slack_start; ++col) {
    largest = std::max(largest, std::abs(direction[col] / ColumnUnit(col)));
  }
  return largest;
}

// Products no smaller than this part of the largest on their row are far beyond its rounding: a
// row's move within that rounding is none of theirs.
constexpr double kLikeProductSizes = 1e-8;

bool SimplexState::RayStandsWithinTheTolerance(const DenseVector& direction) const {
  if (!RayHoldsWithinTheTolerance(direction)) return false;
  if (rays_within_tolerance) return true;
  if (!rays_stopped_by_rounding) return false;
  // Each row's move, nearly exactly, from the structural parts alone: the slack's part is the
  // solve's, whose rounding says nothing of what the program's own entries do.
  //
  // The ray judged is the direction without the parts that lie within the rounding of its solves
  // (a basic column's part of 1e-18 beside parts of 1, toward its bound or not): where one of them
  // is more than rounding, a row that needs it moves without it, beyond the rounding of the
  // products left, and the ray does not stand (a part of 1.3e-38 a unit toward a bound of 1e250,
  // which an entry of 3e38 beside one of 4 makes, stops the ray, however small).
  double largest_part = 0.0;
  for (const double part : direction) largest_part = std::max(largest_part, std::abs(part));
  const double rounding_of_solves =
      kPartsOfSolveRounding * kUnitRoundoff * (problem.num_rows + 1) * largest_part;
  std::vector<ExactishSum> moves(problem.num_rows);
  DenseVector smallest(problem.num_rows, kInfinity);
  DenseVector largest(problem.num_rows, 0.0);
  std::vector<int> entries(problem.num_rows, 0);
  for (int col = 0; col < problem.slack_start; ++col) {
    const double part = direction[col];
    const Bounds bounds = problem.BoundsOf(col);
    if (std::abs(part) <= rounding_of_solves) continue;
    // A part toward a column's bound beyond that rounding may be what the column truly does: a
    // bound 1e-9 away stops the ray at once.
    if ((part > 0.0 && bounds.HasUpper()) || (part < 0.0 && bounds.HasLower())) return false;
    for (const auto [row, a] : problem.packed_matrix.ColumnRange(col)) {
      // A product below the normal doubles is lost to them, and with it what it moves its row by.
      if (std::abs(a * part) < std::numeric_limits<double>::min()) return false;
      moves[row].AddProduct(a, part);
      smallest[row] = std::min(smallest[row], std::abs(a * part));
      largest[row] = std::max(largest[row], std::abs(a * part));
      ++entries[row];
    }
  }
  for (int row = 0; row < problem.num_rows; ++row) {
    if (entries[row] == 0) continue;
    // The slack is the row's activity negated, and its bounds the row's.
    const double slack_move = -moves[row].value();
    const Bounds bounds = problem.BoundsOf(problem.SlackOf(row));
    // Products of like size that cancel but for their entries' rounding, and the parts' own, as
    // the solves left them. A product far below the others may be what the row truly moves by,
    // hidden in their rounding (rows that are multiples of each other but for a part of 4e-14 of
    // an entry of 1e-7, beside entries of 4e5), and it may stop the ray: such a row stands only
    // where it does not move at all.
    const bool like_sizes = smallest[row] >= kLikeProductSizes * largest[row];
    const double rounding =
        like_sizes ? 4.0 * kUnitRoundoff * (entries[row] + 1) * largest[row] : 0.0;
    if ((slack_move > rounding && bounds.HasUpper()) ||
        (slack_move < -rounding && bounds.HasLower())) {
      return false;
    }
  }
  return true;
}

bool SimplexState::RayStandsOnceCorrected(const DenseVector& direction) {
  if (RayStandsWithinTheTolerance(direction)) return true;
  if (rays_within_tolerance || !rays_stopped_by_rounding) return false;
  const DenseVector correction = BasicCorrectionOf(direction);
  DenseVector corrected = direction;
  for (int row = 0; row < problem.num_rows; ++row) {
    if (!std::isfinite(correction[row])) return false;
    corrected[basis[row]] -= correction[row];
  }
  return RayStandsWithinTheTolerance(corrected);
}

double SimplexState::DeterministicWork() const {
  return factorization.DeterministicWork() +
         kWorkPerEntry * (update_row.work_entries() + primal_norms.work_entries());
}

void SimplexState::ReportWork(TimeLimit& time_limit) {
  const double work = DeterministicWork();
  time_limit.AddWork(work - reported_work);
  reported_work = work;
}

bool SimplexState::MustStop(TimeLimit& time_limit) {
  ReportWork(time_limit);
  return iteration_count == parameters.iteration_limit() || time_limit.IsOverLimit();
}

}  // namespace optimization::trelp
