#include "pictor/lp/driver/lp_solver.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

#include "base/logging.h"
#include "pictor/lp/data/column_comparison.h"
#include "pictor/lp/data/exact_descent.h"
#include "pictor/lp/data/optimal_basis_in_doubles.h"
#include "pictor/lp/driver/basis_gain.h"
#include "pictor/lp/driver/exact_infeasibility_proof.h"
#include "pictor/lp/driver/solution_checks.h"
#include "pictor/lp/driver/vertex_refinement.h"
#include "pictor/lp/presolve/main_lp_preprocessor.h"
#include "pictor/lp/simplex/revised_simplex.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/lp_solver"

namespace optimization::trelp {
namespace {

// How much narrower the primal tolerance is where the first one let basic values miss their bounds
// by more than the answer may be off by.
constexpr double kNarrowerPrimalTolerance = 1e-2;

// How much narrower the dual tolerance is, each time, where the prices of an optimum that the
// simplex took for feasible on the scaled program leave a reduced cost of the wrong sign beyond the
// tolerance in the program's own units (a column scaled by 1e-5 takes 1e-10 for 1e-5), and how
// many times it narrows.
constexpr double kNarrowerDualTolerance = 1e-3;
constexpr int kMostDualNarrowings = 2;

// How much narrower the primal tolerance is where the primal simplex looks for weights of the rows
// that prove a program exactly to have no point, after a solve that decided nothing.
constexpr double kProofSearchPrimalTolerance = 1e-6;
// The most rows and columns together of a program on which that search runs.
constexpr int kMaxProofSearchSize = 20;
// The most pairs of rows, multiples of each other to within the tolerance, judged as a proof.
constexpr int kMostProportionalPairs = 64;

// The exact simplex that follows an optimum's basis for a gain that doubles cannot see runs within
// this many turns and multiplications modulo a prime (about a tenth of a second) wherever the
// basis is in doubt on programs of at most this many rows. On larger programs, most of whose
// optima are degenerate somewhere, it runs only where prices that doubles cannot tell from 0 leave
// room for such a gain.
constexpr int kMostRowsFollowedExactly = 32;
// It runs, too, on programs of at most this many rows where the basis is clear of its bounds but
// the prices, over the basic columns' values, are not the basis's own by more than the allowance.
constexpr int kMostRowsFollowedWherePricesAreOff = 64;
constexpr int kMostExactTurns = 200;
constexpr double kMostExactWork = 1e8;
// A proof of infeasible rows by the exact simplex may take twenty times that, once a solve (about
// half a second): a feasibility phase of 200 rows of decimal data may need five times as much.
constexpr double kMostExactProofWork = 2e9;
// A ray of the primal simplex, found where the dual simplex gave up, is followed exactly within ten
// times that work (about a second): on programs of decimal data of 80 to 100 rows the exact
// simplex from its vertex takes some ten turns of 8e6 multiplications to reach the ray.
constexpr double kMostExactRayWork = 1e9;
// Misses of an optimum that only a rate within rounding, or a basis singular in doubles, could
// meet are followed exactly, entering the steepest gain, within the proof's work but more turns
// (about a second): from the bases that the settings' simplexes end at on an optimum of 108 rows
// of decimal data, two of them multiples of each other but for their rounding, that takes 160 to
// 320 turns of some 5e6 multiplications (Bland's rule took 280 to 780), 50 to 160 of them to meet
// one or two misses, each step lowering them at a rate of rounding. Only such optima, which would
// otherwise be given up on, pay for it, once a solve, and within its time limit.
constexpr double kMostExactWorkOnUnpricedMisses = kMostExactProofWork;
constexpr int kMostExactTurnsOnUnpricedMisses = 1000;

// Whether the optimum's basis is in doubt in doubles: a basic column or row on a bound, or past
// it, within the tolerance (the vertex may be degenerate, or miss it exactly), or one at a bound
// whose reduced cost is of the wrong sign, or within the tolerance of 0 (it may gain). Elsewhere
// no step of the exact simplex can start, but through numbers that the other checks weigh.
bool BasisInDoubt(const CheckedSolution& checked) {
  const LinearProgram& lp = checked.program();
  const SolutionRecord& solution = checked.solution();
  const double tolerance = checked.tolerance();
  double largest_cost = 1.0;
  for (int col = 0; col < lp.num_cols(); ++col) {
    largest_cost = std::max(largest_cost, std::abs(lp.Cost(col)));
  }
  const auto near_bound = [&](Bounds bounds, double value) {
    const auto near = [&](double bound) {
      return std::isfinite(bound) &&
             !(std::abs(value - bound) > tolerance * std::max(1.0, std::abs(bound)));
    };
    return near(bounds.lower) || near(bounds.upper) || bounds.Violation(value) > 0.0;
  };
  // The reduced cost in minimising form, at a bound or free.
  const auto may_gain = [&](int status, double reduced_cost) {
    const double cost = lp.DirectionSign() * reduced_cost;
    if (!(std::abs(cost) > tolerance * largest_cost)) return true;
    return (status == static_cast<int>(VariableStatus::AT_LOWER_BOUND) && cost < 0.0) ||
           (status == static_cast<int>(VariableStatus::AT_UPPER_BOUND) && cost > 0.0) ||
           status == static_cast<int>(VariableStatus::FREE);
  };
  for (int col = 0; col < lp.num_cols(); ++col) {
    const VariableStatus status = solution.variable_statuses[col];
    if (status == VariableStatus::FIXED_VALUE) continue;
    if (status == VariableStatus::BASIC
            ? near_bound(lp.VariableBounds(col), solution.primal_values[col])
            : may_gain(static_cast<int>(status), checked.reduced_costs()[col])) {
      return true;
    }
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    const ConstraintStatus status = solution.constraint_statuses[row];
    if (status == ConstraintStatus::FIXED_VALUE) continue;
    if (status == ConstraintStatus::BASIC
            ? near_bound(lp.ConstraintBounds(row), checked.activities()[row])
            : may_gain(static_cast<int>(status), solution.dual_values[row])) {
      return true;
    }
  }
  return false;
}

// Whether some column or row off the basis, not fixed, has a reduced cost within the rounding of
// the prices of 0 and a room along which that rounding, as a rate, would gain more than the
// allowance. The rounding is the bound of the prices' error that their solves leave, the unit
// roundoff times the rows and the largest price, times the column's largest entry (1 for a row).
bool PriceInDoubtOverItsRoom(const CheckedSolution& checked, double allowance) {
  const LinearProgram& lp = checked.program();
  const SolutionRecord& solution = checked.solution();
  double largest_price = 0.0;
  for (const double dual : solution.dual_values) {
    largest_price = std::max(largest_price, std::abs(dual));
  }
  const double price_rounding = kUnitRoundoff * (lp.num_rows() + 1) * largest_price;
  const auto in_doubt = [&](Bounds bounds, double reduced_cost, double largest_entry) {
    const double rounding = price_rounding * largest_entry;
    return rounding > 0.0 && !(std::abs(reduced_cost) > rounding) &&
           !(rounding * (bounds.upper - bounds.lower) <= allowance);
  };
  for (int col = 0; col < lp.num_cols(); ++col) {
    const VariableStatus status = solution.variable_statuses[col];
    if (status == VariableStatus::BASIC || status == VariableStatus::FIXED_VALUE) continue;
    double largest_entry = 0.0;
    for (const auto [row, a] : lp.Column(col)) largest_entry = std::max(largest_entry, std::abs(a));
    if (in_doubt(lp.VariableBounds(col), checked.reduced_costs()[col], largest_entry)) return true;
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    const ConstraintStatus status = solution.constraint_statuses[row];
    if (status == ConstraintStatus::BASIC || status == ConstraintStatus::FIXED_VALUE) continue;
    if (in_doubt(lp.ConstraintBounds(row), solution.dual_values[row], 1.0)) return true;
  }
  return false;
}

// Whether the exact optimum of the program lies farther from the claimed one than the answer may
// be off by, or the program has none since it is unbounded, as the exact simplex from the
// optimum's basis finds, where that basis is in doubt: at a degenerate vertex a reduced cost that
// doubles take for 0 may lead, past steps of length 0 into a basis that doubles call singular, to
// steps long enough to gain far more (a rate of 3.5e-10 over a step of 6.4e13, then a gain of
// 1.4e11). On programs of at most 32 rows, a basis whose reduced costs off it are no more than the
// rounding of its prices, over a room where that rounding would gain more than the allowance, is
// in doubt too, whatever its values show: rows that are multiples of each other by 1e8 but for a
// part in 1e9 of an entry make a basis priced at 3e23, whose exact vertex misses a bound by 4e13
// while its values in doubles meet every row within a thousandth, at an objective 4e8 times the
// optimum's.
bool ExactOptimumLiesElsewhere(const CheckedSolution& checked) {
  const LinearProgram& lp = checked.program();
  // The objective as the answer gives it, its constant included, which may cancel terms far
  // larger than the allowance.
  const double objective = checked.PrimalObjective() + lp.objective_offset();
  const double allowance = checked.ObjectiveErrorBound();
  // Prices that are not the basis's own by more than the allowance, over the basic columns'
  // values, bound nothing, however clear of its bounds the basis is.
  const bool prices_off = lp.num_rows() <= kMostRowsFollowedWherePricesAreOff &&
                          checked.BasicReducedCostsWorthMoreThan(allowance);
  if (!prices_off) {
    if (lp.num_rows() > kMostRowsFollowedExactly) {
      // Prices that are the basis's own to the last bit leave no reduced cost in doubt.
      if (!BasisInDoubt(checked) || checked.PricesAreTheBasisOwnExactly() ||
          !PriceInDoubtOverItsRoom(checked, allowance)) {
        return false;
      }
    } else if (!BasisInDoubt(checked) && !PriceInDoubtOverItsRoom(checked, allowance)) {
      return false;
    }
  }
  const SolutionRecord& solution = checked.solution();
  // A basis that doubles show to be exactly an optimal one within the allowance is where the
  // exact simplex would end at its first turn (most degenerate optima of modelled programs lie
  // on their bounds by the pattern of the basis alone).
  if (ExactlyOptimalInDoubles(lp, solution.variable_statuses, solution.constraint_statuses,
                              objective, allowance)) {
    return false;
  }
  const ExactOptimumVerdict verdict =
      ExactOptimumBeside(lp, solution.variable_statuses, solution.constraint_statuses, objective,
                         allowance, kMostExactWork, kMostExactTurns);
  if (verdict == ExactOptimumVerdict::kOutside) {
    LOG(WARNING) << "Followed exactly from the optimum's basis, the program's optimum lies "
                 << "farther from its objective than " << allowance << "; the answer is imprecise.";
    return true;
  }
  if (verdict == ExactOptimumVerdict::kUnbounded) {
    LOG(WARNING) << "Followed exactly from the optimum's basis, the program's objective gains "
                 << "without end; the answer is imprecise.";
    return true;
  }
  return false;
}

// Whether the exact simplex, followed from the optimum's basis, ends within the answer's allowance
// of its objective, but for rays that gain no more than `ray_rate` a unit: the optimum that doubles
// found is then the program's own within the tolerance, however spread its numbers are.
bool ExactOptimumConfirms(const CheckedSolution& checked, double ray_rate) {
  const LinearProgram& lp = checked.program();
  const SolutionRecord& solution = checked.solution();
  if (ExactlyOptimalInDoubles(lp, solution.variable_statuses, solution.constraint_statuses,
                              checked.PrimalObjective() + lp.objective_offset(),
                              checked.ObjectiveErrorBound())) {
    return true;
  }
  const ExactOptimumVerdict verdict =
      ExactOptimumBeside(lp, solution.variable_statuses, solution.constraint_statuses,
                         checked.PrimalObjective() + lp.objective_offset(),
                         checked.ObjectiveErrorBound(), kMostExactWork, kMostExactTurns, ray_rate);
  if (verdict == ExactOptimumVerdict::kWithin) return true;
  // An answer to a program widened by the tolerance, of one that has no point exactly, is an
  // optimum within the tolerance wherever it passes the checks: the exact simplex, where its turns
  // run out before it ends (on bases of 100 to 300 rows of decimal data, a turn takes a tenth of
  // its work), neither confirms it nor finds it off.
  return ray_rate > 0.0 && verdict == ExactOptimumVerdict::kUndecided;
}

// Without costs every point of the program is an optimum of it, at the same objective: the checks
// of the point are all that such an optimum stands on.
bool HasNoCosts(const LinearProgram& lp) {
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (lp.Cost(col) != 0.0) return false;
  }
  return true;
}

void MovePrimalValuesWithinBounds(const LinearProgram& lp, DenseVector& values) {
  for (int col = 0; col < lp.num_cols(); ++col) {
    values[col] =
        std::clamp(values[col], lp.VariableBounds(col).lower, lp.VariableBounds(col).upper);
  }
}

bool AnyValueOutsideBounds(const LinearProgram& lp, const DenseVector& values) {
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (lp.VariableBounds(col).Violation(values[col]) > 0.0) return true;
  }
  return false;
}

void MoveDualValuesWithinBounds(const LinearProgram& lp, DenseVector& duals) {
  for (int row = 0; row < lp.num_rows(); ++row) {
    const Bounds bounds = lp.ConstraintBounds(row);
    if (!(lp.DirectionSign() * duals[row] > 0.0 ? bounds.HasLower() : bounds.HasUpper()))
      duals[row] = 0.0;
  }
}

}  // namespace

LPSolver::LPSolver() = default;
LPSolver::~LPSolver() = default;

ProblemStatus LPSolver::SolveWithTimeLimit(const LinearProgram& lp, TimeLimit* time_limit) {
  if (time_limit == nullptr) {
    LOG(ERROR) << "SolveWithTimeLimit() called with a nullptr time_limit.";
    return ProblemStatus::ABNORMAL;
  }
  ++num_solves_;
  time_limit_ = time_limit;
  iteration_count_ = 0;
  solved_dual_ = false;
  if (!lp.IsClean()) {
    LOG(ERROR) << "The columns of the given linear program should be ordered by row and contain no "
               << "zero coefficients. Call CleanUp() on it before calling Solve().";
    return PublishNothing(lp, ProblemStatus::INVALID_PROBLEM);
  }
  if (!lp.IsValid()) {
    LOG(ERROR) << "The given linear program is invalid. It contains NaNs, infinite coefficients or "
               << "invalid bounds specification. You can construct it in debug mode to get the "
               << "exact cause.";
    return PublishNothing(lp, ProblemStatus::INVALID_PROBLEM);
  }
  if (parameters_.solve_method() == TrelpParameters::PATH_FOLLOWING) {
    LOG_IF(ERROR, !time_limit->IsOverLimit())
        << "Path following method is not currently supported with ANDROID_JNI";
    return AdoptSolution(lp, SolutionRecord(lp.num_rows(), lp.num_cols()));
  }
  // The attempts of a solve may narrow its tolerances; the next solve starts from the given ones.
  const TrelpParameters given = parameters_;
  least_objective_ = -kInfinity;
  infeasibility_weights_.clear();
  rows_have_no_point_exactly_ = false;
  misses_followed_exactly_ = false;
  ProblemStatus status = SolveInAttempts(lp, *time_limit);
  parameters_ = given;
  // A proof of no point holds within the tolerance only where the program widened by it has none
  // either: a combination of rows that asks 1e-4 more than their bounds allow has points within
  // the camera path's tolerance of 1e-3, where the answer is one of them.
  bool solved_within_the_tolerance = false;
  if (IsProofWithoutPoint(status) && !solves_widened_ && !time_limit->IsOverLimit() &&
      !ProofHoldsOfTheWidenedProgram(lp)) {
    status = SolveWithinTheTolerance(lp, status, *time_limit);
    solved_within_the_tolerance = true;
    parameters_ = given;
  }
  // A program known only to be infeasible or unbounded (presolve's column that may run away at a
  // cost, with rows of no known point) is as undecided for a caller who must tell the two apart.
  const auto undecided = [](ProblemStatus status) {
    return !MakesAClaim(status) || status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED;
  };
  if (undecided(status) && !time_limit->IsOverLimit()) {
    // A claim of no point holds where none meets the rows and bounds within the tolerance that the
    // checks of an answer allow: the proofs judge the program widened by it. A program that misses
    // a row by the rounding of its decimals alone (rows that are multiples of each other, both at
    // their bounds, 5e-14 apart) has points within the tolerance, and is no more infeasible than
    // an answer there is wrong.
    const LinearProgram widened = WidenedByTolerance(lp, Tolerance());
    status = ClaimExactProof(widened, status);
    if (undecided(status)) status = ClaimProofOfASingleRow(widened, status);
    if (undecided(status)) status = ClaimProofOfProportionalRows(widened, status);
    if (undecided(status)) status = LookForAnExactProof(lp, widened, status, *time_limit);
    if (undecided(status)) {
      status = ClaimProofOfTheExactFeasibilityPhase(widened, status, *time_limit);
    }
    parameters_ = given;
    if (undecided(status) && !solves_widened_ && !solved_within_the_tolerance &&
        !time_limit->IsOverLimit()) {
      status = SolveWithinTheTolerance(lp, status, *time_limit);
    }
  }
  parameters_ = given;
  if ((status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED ||
       status == ProblemStatus::DUAL_INFEASIBLE) &&
      !solves_widened_ && !time_limit->IsOverLimit()) {
    status = TellUnboundedFromInfeasible(lp, status, *time_limit);
  }
  return status;
}

// A program whose costs fall without end along a direction that its bounds never stop, or one
// that presolve found free to run away at a cost, is unbounded where it has a point and infeasible
// where it has none: the program without its costs tells which, its optimum a point within the
// tolerance of its rows, and its proof of no point one within the tolerance too. The facade can
// report neither DUAL_INFEASIBLE nor INFEASIBLE_OR_UNBOUNDED.
ProblemStatus LPSolver::TellUnboundedFromInfeasible(const LinearProgram& lp,
                                                    ProblemStatus undecided,
                                                    TimeLimit& time_limit) {
  if (stopped_short_ || IterationLimitSpent()) return undecided;
  LinearProgram without_costs;
  without_costs.CopyFrom(lp);
  for (int col = 0; col < lp.num_cols(); ++col) without_costs.SetObjectiveCoefficient(col, 0.0);
  TrelpParameters parameters = parameters_;
  if (parameters.iteration_limit() >= 0) {
    parameters.set_iteration_limit(parameters.iteration_limit() - iteration_count_);
  }
  LPSolver finder;
  finder.SetParameters(parameters);
  finder.solves_widened_ = solves_widened_;
  const ProblemStatus found = finder.SolveWithTimeLimit(without_costs, &time_limit);
  iteration_count_ += finder.iteration_count_;
  LOG(WARNING) << "The program is " << ProblemStatusName(undecided) << "; without its costs it "
               << "ends " << ProblemStatusName(found) << ".";
  if (found == ProblemStatus::OPTIMAL) {
    RestorePublished(finder.KeepPublished());
    double objective = lp.objective_offset();
    for (int col = 0; col < lp.num_cols(); ++col) {
      objective += lp.Cost(col) * solution_.primal_values[col];
    }
    objective_value_ = lp.objective_scaling_factor() * objective;
    solution_.status = ProblemStatus::PRIMAL_UNBOUNDED;
    may_have_multiple_solutions_ = false;
    return solution_.status;
  }
  if (found == ProblemStatus::PRIMAL_INFEASIBLE || found == ProblemStatus::DUAL_UNBOUNDED) {
    solution_.status = ProblemStatus::PRIMAL_INFEASIBLE;
    may_have_multiple_solutions_ = false;
    return solution_.status;
  }
  return undecided;
}

// Rows that have no point exactly, where no proof holds of the program widened by the tolerance,
// may have points within it: the answer there is what the checks allow an answer to be, an optimum
// or an endless ray at a point that misses the rows by less than the tolerance. The program widened
// by a millionth of the tolerance, whose answers are checked to the rest of it, gives such a point
// where its rows miss by their rounding alone (rows that are multiples of each other, both at
// their bounds, 5e-14 apart), and an optimum as near the one meant as that widening leaves it; one
// widened by nine tenths of it, checked to a twentieth, where they miss by more; and one widened
// by 0.99 of it, checked to a two-hundredth, where they miss by more than nine tenths of it (a
// combination of rows that asks 1.95e-6 more than their bounds allow, beside a tolerance of 1e-6
// on each). Each point misses the program's rows and bounds by less than the tolerance. A proof
// that a widened program has no point is not taken for one of the program; but where the program
// widened the most has none, the proof of the program's own rows stands.
ProblemStatus LPSolver::SolveWithinTheTolerance(const LinearProgram& lp, ProblemStatus undecided,
                                                TimeLimit& time_limit) {
  if (stopped_short_ || IterationLimitSpent()) return undecided;
  // A claim of no point that the solve made is proof enough that the doubles have none.
  const bool claimed_no_point = IsProofWithoutPoint(undecided);
  only_weighs_proofs_ = true;
  const bool no_point_exactly = claimed_no_point || rows_have_no_point_exactly_ ||
                                ClaimExactProof(lp, undecided) != undecided ||
                                ClaimProofOfASingleRow(lp, undecided) != undecided ||
                                ClaimProofOfProportionalRows(lp, undecided) != undecided;
  only_weighs_proofs_ = false;
  if (!no_point_exactly) return undecided;
  constexpr struct {
    double widening;
    double check;
  } kWidenings[] = {{1e-6, 1.0 - 1e-5}, {0.9, 0.05}, {0.99, 0.005}};
  // Whether the solve of the rows widened the most proves that they have no point either.
  bool widest_has_no_point = false;
  for (const auto [widening, check] : kWidenings) {
    if (time_limit.IsOverLimit() || IterationLimitSpent()) break;
    LOG(WARNING) << "The program's rows have no point exactly, but may within the tolerance; the "
                 << "program widened by " << widening << " of it is solved.";
    TrelpParameters parameters = parameters_;
    parameters.set_solution_check_tolerance(check * Tolerance());
    if (parameters.iteration_limit() >= 0) {
      parameters.set_iteration_limit(parameters.iteration_limit() - iteration_count_);
    }
    LPSolver widened_solver;
    widened_solver.SetParameters(parameters);
    widened_solver.solves_widened_ = true;
    const LinearProgram widened = WidenedByTolerance(lp, widening * Tolerance());
    ProblemStatus status = widened_solver.SolveWithTimeLimit(widened, &time_limit);
    // A ray of the widened program, or presolve's column that runs away at a cost, is an
    // unbounded program where the widened rows have a point, as for any program.
    if ((status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED ||
         status == ProblemStatus::DUAL_INFEASIBLE) &&
        !time_limit.IsOverLimit()) {
      status = widened_solver.TellUnboundedFromInfeasible(widened, status, time_limit);
    }
    iteration_count_ += widened_solver.iteration_count_;
    LOG(WARNING) << "Widened by " << widening << " of the tolerance, the program ends "
                 << ProblemStatusName(status) << ".";
    if (status == ProblemStatus::OPTIMAL || status == ProblemStatus::PRIMAL_UNBOUNDED) {
      RestorePublished(widened_solver.KeepPublished());
      return status;
    }
    widest_has_no_point =
        widening == kWidenings[std::size(kWidenings) - 1].widening && IsProofWithoutPoint(status);
  }
  // Where the rows widened by 0.99 of the tolerance have no point either, the proof on the
  // program's own rows, true of its doubles, stands.
  if (widest_has_no_point) {
    if (claimed_no_point) return undecided;
    ProblemStatus status = ClaimExactProof(lp, undecided);
    if (status == undecided) status = ClaimProofOfASingleRow(lp, undecided);
    if (status == undecided) status = ClaimProofOfProportionalRows(lp, undecided);
    return status;
  }
  // Where that solve ended undecided (on a ray that rounding stops, or at an optimum that its
  // checks doubt), or never ran, nothing says that the rows have no point within the tolerance: a
  // proof of the program's own rows is true of its doubles alone. Only a proof of the program
  // widened by the whole tolerance, which the caller looks for next, claims that none meets them.
  if (!claimed_no_point) return undecided;
  LOG(WARNING) << "The claim " << ProblemStatusName(undecided) << " holds of the program's "
               << "doubles, but no proof holds of the program widened by the tolerance; the answer "
               << "is imprecise.";
  solution_.status = ProblemStatus::IMPRECISE;
  may_have_multiple_solutions_ = false;
  return solution_.status;
}

bool LPSolver::ProofHoldsOfTheWidenedProgram(const LinearProgram& lp) {
  const LinearProgram widened = WidenedByTolerance(lp, Tolerance());
  constexpr ProblemStatus kUndecided = ProblemStatus::ABNORMAL;
  only_weighs_proofs_ = true;
  const bool holds = ClaimExactProof(widened, kUndecided) != kUndecided ||
                     ClaimProofOfASingleRow(widened, kUndecided) != kUndecided ||
                     ClaimProofOfProportionalRows(widened, kUndecided) != kUndecided;
  only_weighs_proofs_ = false;
  return holds;
}

LPSolver::Published LPSolver::KeepPublished() const {
  return {solution_,
          reduced_costs_,
          constraint_activities_,
          objective_value_,
          may_have_multiple_solutions_,
          max_primal_infeasibility_,
          max_dual_infeasibility_};
}

void LPSolver::RestorePublished(Published published) {
  solution_ = std::move(published.solution);
  reduced_costs_ = std::move(published.reduced_costs);
  constraint_activities_ = std::move(published.activities);
  objective_value_ = published.objective;
  may_have_multiple_solutions_ = published.on_facet;
  max_primal_infeasibility_ = published.primal_infeasibility;
  max_dual_infeasibility_ = published.dual_infeasibility;
}

// An answer left undecided may be an optimum that misses rows within the tolerance, of a program
// that has no point at all (an empty row that misses its bound by 1e-9): the simplex never looked
// for a proof there. The primal simplex's feasibility phase on the program as given, with a primal
// tolerance that leaves such misses standing, offers weights of its rows; nothing but an exact
// proof of them is taken from that attempt, whose answer is otherwise dropped.
ProblemStatus LPSolver::LookForAnExactProof(const LinearProgram& lp, const LinearProgram& widened,
                                            ProblemStatus undecided, TimeLimit& time_limit) {
  // On larger programs most such solves end on optima of feasible programs, where the search finds
  // nothing and costs more than the solve did.
  if (lp.num_rows() + lp.num_cols() > kMaxProofSearchSize || IterationLimitSpent() ||
      time_limit.IsOverLimit()) {
    return undecided;
  }
  const auto kept = std::make_tuple(simplified_answer_misses_, simplex_status_,
                                    proof_holds_only_scaled_, stopped_short_, solved_dual_,
                                    scaling_gave_up_, presolve_gave_up_, presolve_simplified_);
  parameters_.set_enable_presolve(false);
  parameters_.set_run_dual_simplex(false);
  parameters_.set_primal_tolerance(parameters_.primal_tolerance() * kProofSearchPrimalTolerance);
  // It may take half as many turns as the solve took to give up, or one for each row and column.
  const int64_t limit =
      iteration_count_ + std::max<int64_t>(iteration_count_ / 2, lp.num_rows() + lp.num_cols());
  parameters_.set_iteration_limit(
      parameters_.iteration_limit() >= 0 ? std::min(parameters_.iteration_limit(), limit) : limit);
  infeasibility_weights_.clear();
  // The next solve resumes from the basis of this one's answer, not of this attempt.
  std::unique_ptr<RevisedSimplex> answers_simplex = std::move(revised_simplex_);
  PresolveAndSolve(lp, time_limit);
  revised_simplex_ = std::move(answers_simplex);
  std::tie(simplified_answer_misses_, simplex_status_, proof_holds_only_scaled_, stopped_short_,
           solved_dual_, scaling_gave_up_, presolve_gave_up_, presolve_simplified_) = kept;
  return ClaimExactProof(widened, undecided);
}

// The checks of a proof of infeasible rows weigh it in doubles, on the program that the simplex
// solved, and give up where rounding could account for it. Weights that an attempt on the program
// as given offered may still prove it exactly, with nothing rounded: a program infeasible by 1e-9
// beside entries of 1e300, or through a column whose weight cancelled in the scaled entries.
// Where they leave a free column an entry of their rounding alone, the same weights, repaired to
// take it out exactly, may prove it.
ProblemStatus LPSolver::ClaimExactProof(const LinearProgram& lp, ProblemStatus undecided) {
  for (const bool repaired : {false, true}) {
    for (const DenseVector& weights : infeasibility_weights_) {
      if (repaired ? RepairedRowWeightsProveNoPoint(lp, weights)
                   : RowWeightsProveNoPoint(lp, weights)) {
        return ClaimInfeasible(undecided,
                               repaired ? "weights of the program's rows that an attempt offered, "
                                          "repaired to cancel its columns without a bound exactly, "
                                          "prove exactly that no point meets them"
                                        : "weights of the program's rows that an attempt offered "
                                          "prove exactly that no point meets them");
      }
    }
  }
  return undecided;
}

// Rows that are multiples of each other but for the last digits of an entry, whose bounds leave
// them no common point, may be all that makes a program infeasible: presolve, which merges them,
// claims nothing where they part along a column without a bound, and the simplex takes their miss
// for rounding, so that no attempt offers their weights. Each row of a class weighted by the first
// entry of the class's first row, and that row by minus the row's own, is judged exactly, repaired.
ProblemStatus LPSolver::ClaimProofOfProportionalRows(const LinearProgram& lp,
                                                     ProblemStatus undecided) {
  const SparseMatrix& transpose = lp.TransposeMatrix();
  const DenseVector firsts = FirstCoefficients(transpose);
  int pairs = 0;
  for (const IndexList& members :
       ProportionalClasses(transpose, parameters_.presolve_zero_tolerance())) {
    for (size_t i = 1; i < members.size() && pairs < kMostProportionalPairs; ++i, ++pairs) {
      DenseVector weights(lp.num_rows(), 0.0);
      weights[members.front()] = firsts[members[i]];
      weights[members[i]] = -firsts[members.front()];
      if (RowWeightsProveNoPoint(lp, weights) || RepairedRowWeightsProveNoPoint(lp, weights)) {
        return ClaimInfeasible(undecided,
                               "two of the program's rows that are multiples of each other to "
                               "within the tolerance prove exactly that no point meets them");
      }
    }
  }
  return undecided;
}

// A row whose activity over the column bounds misses its bounds by less than the rounding of its
// terms, or an empty row that misses them by less than the program's largest terms round, is left
// to the simplex by presolve, and the simplex's answer may meet it within the tolerance.
ProblemStatus LPSolver::ClaimProofOfASingleRow(const LinearProgram& lp, ProblemStatus undecided) {
  const SparseMatrix& transpose = lp.TransposeMatrix();
  for (int row = 0; row < lp.num_rows(); ++row) {
    if (RowAloneProvesNoPoint(lp, transpose, row)) {
      return ClaimInfeasible(undecided,
                             "a row of the program proves exactly that no point within "
                             "the column bounds meets it");
    }
  }
  return undecided;
}

// The weights that a feasibility phase in doubles ends on cancel the rows' entries on the columns
// only to within their rounding: a combination of rows that share columns, whose decimals the
// doubles round, leaves entries of 1e-17 of its terms on columns without a bound, which make its
// extreme endless, and at that basis some such column gains, exactly, at that rate. The exact
// simplex takes those steps, however small their gain, until no column gains.
ProblemStatus LPSolver::ClaimProofOfTheExactFeasibilityPhase(const LinearProgram& lp,
                                                             ProblemStatus undecided,
                                                             TimeLimit& time_limit) {
  if (time_limit.IsOverLimit() || infeasibility_weights_.empty() ||
      Size(solution_.variable_statuses) != lp.num_cols() ||
      Size(solution_.constraint_statuses) != lp.num_rows()) {
    return undecided;
  }
  // The program judged may be the given one widened by the tolerance, whose equalities are ranges:
  // a variable fixed in the answer's basis sits at the lower end of its range there.
  std::vector<VariableStatus> column_statuses = solution_.variable_statuses;
  for (int col = 0; col < lp.num_cols(); ++col) {
    const Bounds bounds = lp.VariableBounds(col);
    if (column_statuses[col] == VariableStatus::FIXED_VALUE && bounds.lower != bounds.upper) {
      column_statuses[col] = VariableStatus::AT_LOWER_BOUND;
    }
  }
  std::vector<ConstraintStatus> row_statuses = solution_.constraint_statuses;
  for (int row = 0; row < lp.num_rows(); ++row) {
    const Bounds bounds = lp.ConstraintBounds(row);
    if (row_statuses[row] == ConstraintStatus::FIXED_VALUE && bounds.lower != bounds.upper) {
      row_statuses[row] = ConstraintStatus::AT_LOWER_BOUND;
    }
  }
  // Its budget is many times a solve's own work: the time limit, and an interrupt, stop it too.
  if (!ExactInfeasibilityBeside(lp, column_statuses, row_statuses, kMostExactProofWork,
                                kMostExactTurns,
                                [&time_limit] { return time_limit.IsOverLimit(); })) {
    return undecided;
  }
  return ClaimInfeasible(undecided,
                         "the exact simplex from the answer's basis ends with the sum of its "
                         "misses of the rows' and columns' bounds above 0");
}

ProblemStatus LPSolver::ClaimInfeasible(ProblemStatus undecided, const char* proof) {
  if (only_weighs_proofs_) return ProblemStatus::PRIMAL_INFEASIBLE;
  LOG(WARNING) << "The answer was " << ProblemStatusName(undecided) << ", but " << proof
               << ": the program is infeasible.";
  solution_.status = ProblemStatus::PRIMAL_INFEASIBLE;
  may_have_multiple_solutions_ = false;
  return solution_.status;
}

// Weights of the simplex's rows are weights of the given program's rows only where presolve left
// the rows as they were but for scaling: a scaled row is the given one over its row's factor.
void LPSolver::KeepInfeasibilityWeights(const DenseVector& row_units, int num_rows) {
  for (const DenseVector& weights : revised_simplex_->InfeasibilityWeights()) {
    if (Size(weights) != num_rows) continue;
    DenseVector given(num_rows);
    for (int row = 0; row < num_rows; ++row) {
      given[row] = row_units.empty() ? weights[row] : weights[row] / row_units[row];
    }
    if (Size(infeasibility_weights_) >= kMaxKeptInfeasibilityWeights) {
      infeasibility_weights_.erase(infeasibility_weights_.begin());
    }
    infeasibility_weights_.push_back(std::move(given));
  }
}

ProblemStatus LPSolver::SolveInAttempts(const LinearProgram& lp, TimeLimit& time_limit) {
  dual_optimum_doubted_ = false;
  SolutionRecord solution = PresolveAndSolve(lp, time_limit);
  // Where presolve or the simplex gave up: an answer that its checks doubt may pass them on the
  // program as given, where no check sees the bounds that presolve derived. A solve that stopped
  // at a limit is not tried again either: the limit holds for the whole solve.
  bool may_try_again = presolve_simplified_ && !stopped_short_ && !IterationLimitSpent();
  bool gave_up = !MakesAClaim(solution.status);
  ProblemStatus status = AdoptSolution(lp, std::move(solution));
  // The simplex's tolerance let basic values miss their bounds where meeting them costs more than
  // the answer may be off by, or where putting them back onto them moves the objective so far:
  // with a narrower one, it goes on from its basis to one whose values meet them nearly exactly.
  // The later attempts of this solve keep it.
  if (basic_misses_too_costly_ && !time_limit.IsOverLimit() && !IterationLimitSpent()) {
    const double narrower = parameters_.primal_tolerance() * kNarrowerPrimalTolerance;
    LOG(WARNING) << "The program is solved again with the simplex's primal tolerance narrowed from "
                 << parameters_.primal_tolerance() << " to " << narrower << ".";
    parameters_.set_primal_tolerance(narrower);
    dual_optimum_doubted_ = false;
    SolutionRecord again = PresolveAndSolve(lp, time_limit);
    gave_up = !MakesAClaim(again.status);
    status = AdoptSolution(lp, std::move(again));
    may_try_again = presolve_simplified_ && !stopped_short_ && !IterationLimitSpent();
    // Values that postsolve worked out from presolve's rounded steps may miss their bounds
    // whatever the simplex's tolerance: the program as given has no such steps. Misses that
    // merely cost too much to meet through the basis are no sign of those steps, and the program
    // as given is not solved again for them: its own optimum would stand on the same checks.
    gave_up |= values_moved_past_basis_;
  }
  status = NarrowTheDualTolerance(lp, status, time_limit, &gave_up, &may_try_again);

  if (!dual_optimum_doubted_ || time_limit.IsOverLimit()) {
    ProblemStatus result = status;
    if (!MakesAClaim(status) && may_try_again && !time_limit.IsOverLimit()) {
      if (gave_up && presolve_gave_up_) {
        // Presolve's own doubt of the numbers (a cost within rounding of zero on an endless column,
        // a sum that overflowed, rows merged that are multiples of each other only to within the
        // tolerance) is often the program's too: rows near multiples of each other, or entries far
        // apart, where an optimum passes its checks at times though it is far off.
        LOG(WARNING) << "Presolve gives up on the program; it is solved again without presolve, "
                     << "for a proof.";
        result = SolveAgainForAProof(lp, /*unscaled=*/false, time_limit);
      } else if (gave_up) {
        result = SolveAgainWithoutPresolve(lp, status, time_limit);
      } else if (answer_misses_rows_) {
        LOG(WARNING) << "The answer to the program that presolve simplified misses the program's "
                     << "rows beyond the tolerance; the program is solved again without presolve, "
                     << "for a proof.";
        result = SolveAgainForAProof(lp, /*unscaled=*/false, time_limit);
      }
    }
    if (!MakesAClaim(result) && simplex_left_ray_unproven_ && !time_limit.IsOverLimit()) {
      result = ProveTheUnprovenRayExactly(lp, result, time_limit);
    }
    if (!MakesAClaim(result) && DualSimplexGaveUp() && !time_limit.IsOverLimit()) {
      result = SolveAgainByThePrimalSimplex(lp, result, time_limit);
    }
    if (!MakesAClaim(result) && scaling_gave_up_ && parameters_.enable_scaling() &&
        !IterationLimitSpent() && !time_limit.IsOverLimit()) {
      LOG(WARNING) << "Scaling carries a bound or cost of the program past what doubles hold; the "
                   << "program is solved again without presolve or scaling, for a proof.";
      result = SolveAgainForAProof(lp, /*unscaled=*/true, time_limit);
    }
    return result;
  }
  // The program's own primal simplex goes on past the short step, which the dual's cannot.
  LOG(WARNING) << "The dual's optimum leaves a column of the program a gain that its basis "
               << "cannot follow; the program is solved again as it is.";
  const TrelpParameters given = parameters_;
  parameters_.set_dualize(TrelpParameters::NEVER);
  parameters_.set_run_dual_simplex(false);
  dual_optimum_doubted_ = false;
  Published first = KeepPublished();
  const ProblemStatus again = AdoptSolution(lp, PresolveAndSolve(lp, time_limit));
  parameters_ = given;
  if (MakesAClaim(again)) return again;
  // Where the program as it is decides nothing, the dual's answer is all there is to go on.
  LOG(WARNING) << "Solved as it is, the program ends " << ProblemStatusName(again)
               << "; the dual's answer " << ProblemStatusName(status) << " stands.";
  RestorePublished(std::move(first));
  return status;
}

// An optimum whose prices the simplex took for feasible on the scaled program may price a column
// of the program as given beyond the tolerance: with a narrower dual tolerance, the simplex goes
// on from its basis to prices that meet the costs there too. The narrower tolerance stays for the
// later attempts of the solve.
ProblemStatus LPSolver::NarrowTheDualTolerance(const LinearProgram& lp, ProblemStatus status,
                                               TimeLimit& time_limit, bool* gave_up,
                                               bool* may_try_again) {
  for (int narrowing = 0;
       narrowing < kMostDualNarrowings && prices_miss_tolerance_ && !dual_optimum_doubted_ &&
       !time_limit.IsOverLimit() && !IterationLimitSpent();
       ++narrowing) {
    const double narrower = parameters_.dual_tolerance() * kNarrowerDualTolerance;
    LOG(WARNING) << "The optimum's prices miss the costs beyond the tolerance; the program is "
                 << "solved again with the simplex's dual tolerance narrowed from "
                 << parameters_.dual_tolerance() << " to " << narrower << ".";
    parameters_.set_dual_tolerance(narrower);
    Published before = KeepPublished();
    const bool gave_up_before = *gave_up;
    // A column of endless range that the optimum left off its basis, at a gain within the
    // allowance, is priced off its cost however narrow the tolerance: the simplex's search for a
    // hidden ray enters it, and its optimum is then taken.
    keeps_optima_of_ray_search_ = true;
    SolutionRecord again = PresolveAndSolve(lp, time_limit);
    keeps_optima_of_ray_search_ = false;
    *gave_up = !MakesAClaim(again.status);
    const ProblemStatus narrowed = AdoptSolution(lp, std::move(again));
    *may_try_again = presolve_simplified_ && !stopped_short_ && !IterationLimitSpent();
    // Only an answer that claims more than the first one did replaces it.
    if (!MakesAClaim(narrowed) || narrowed == ProblemStatus::PRIMAL_FEASIBLE ||
        narrowed == ProblemStatus::DUAL_FEASIBLE) {
      RestorePublished(std::move(before));
      *gave_up = gave_up_before;
      break;
    }
    status = narrowed;
  }
  return status;
}

// An attempt after the first, on parameters that the caller set: its optimum whose prices miss the
// costs is solved again with a narrower dual tolerance, as the first attempt's is.
ProblemStatus LPSolver::SolveOnceMore(const LinearProgram& lp, TimeLimit& time_limit) {
  dual_optimum_doubted_ = false;
  const ProblemStatus status = AdoptSolution(lp, PresolveAndSolve(lp, time_limit));
  bool gave_up = !MakesAClaim(status);
  bool may_try_again = false;
  return NarrowTheDualTolerance(lp, status, time_limit, &gave_up, &may_try_again);
}

// Presolve's steps round the entries that they work out (a third as 0.33333333333333331), and a
// proof or an optimum that holds of the program as given may then hold of the simplified one only
// within that rounding, which the checks cannot tell from a fault.
ProblemStatus LPSolver::SolveAgainWithoutPresolve(const LinearProgram& lp, ProblemStatus undecided,
                                                  TimeLimit& time_limit) {
  LOG(WARNING) << "The program that presolve simplified ends " << ProblemStatusName(undecided)
               << "; the program is solved again without presolve.";
  const TrelpParameters given = parameters_;
  parameters_.set_enable_presolve(false);
  ProblemStatus status = SolveOnceMore(lp, time_limit);
  parameters_ = given;
  return status;
}

// A point that the simplex found for the program that presolve simplified, and that misses the
// given program's rows or bounds by more than the tolerance, shows presolve to have taken for
// rounding what is not so (a row that it found without terms, whose bounds miss 0 by less than the
// rounding of the program's largest terms); and scaling that carries a bound past what doubles
// hold leaves the program to the simplex's absolute tolerances unscaled. The program as given may
// then prove itself infeasible, or unbounded, by a proof that holds of its own rows. An optimum
// that the second solve finds stands on the checks that optima of widely spread numbers still
// pass at times where they should not (unscaled, -1e285 where the true one lies past the
// doubles): it is not taken.
ProblemStatus LPSolver::SolveAgainForAProof(const LinearProgram& lp, bool unscaled,
                                            TimeLimit& time_limit) {
  const TrelpParameters given = parameters_;
  parameters_.set_enable_presolve(false);
  if (unscaled) parameters_.set_enable_scaling(false);
  const ProblemStatus status = SolveOnceMore(lp, time_limit);
  parameters_ = given;
  if (status != ProblemStatus::OPTIMAL || HasNoCosts(lp)) return status;
  const double ray_rate = solves_widened_ ? Tolerance() : 0.0;
  if (ExactOptimumConfirms(CheckedSolution(lp, solution_, Tolerance()), ray_rate)) return status;
  LOG(WARNING) << "Solved again, the program has an optimum that the first answer's doubt leaves "
               << "unproven; the answer is imprecise.";
  solution_.status = ProblemStatus::IMPRECISE;
  may_have_multiple_solutions_ = false;
  return solution_.status;
}

// The dual simplex gives up where a row that it cannot repair proves nothing beyond rounding, as
// where the pivot that would repair it is too small to take: the primal simplex's own loop and
// proof may still decide the program, and its answer has the same checks as any.
bool LPSolver::DualSimplexGaveUp() const {
  return parameters_.run_dual_simplex() &&
         (simplex_status_ == ProblemStatus::IMPRECISE ||
          simplex_status_ == ProblemStatus::ABNORMAL) &&
         !stopped_short_ && !IterationLimitSpent();
}

ProblemStatus LPSolver::SolveAgainByThePrimalSimplex(const LinearProgram& lp,
                                                     ProblemStatus undecided,
                                                     TimeLimit& time_limit) {
  LOG(WARNING) << "The dual simplex ends " << ProblemStatusName(undecided)
               << "; the program is solved again by the primal simplex.";
  const TrelpParameters given = parameters_;
  parameters_.set_run_dual_simplex(false);
  SolutionRecord again = PresolveAndSolve(lp, time_limit);
  parameters_ = given;
  const ProblemStatus status = AdoptSolution(lp, std::move(again));
  if (status == ProblemStatus::PRIMAL_INFEASIBLE || !MakesAClaim(status)) return status;
  if (status == ProblemStatus::OPTIMAL && HasNoCosts(lp)) return status;
  // Where the dual simplex cannot take the pivots that the program needs (rows near multiples of
  // each other, entries far apart), the primal simplex meets the same numbers, and its optimum or
  // ray passes checks that such programs still pass at times where they should not: they stand
  // only where the exact simplex from their basis ends at that optimum, or along a ray that gains
  // beyond the tolerance.
  // The exact ray's budget is many times a solve's own work: the time limit, and an interrupt,
  // stop it too, and leave the ray unproven.
  const CheckedSolution checked(lp, solution_, Tolerance());
  const double ray_rate = solves_widened_ ? Tolerance() : 0.0;
  if (status == ProblemStatus::OPTIMAL && ExactOptimumConfirms(checked, ray_rate)) return status;
  if (status == ProblemStatus::PRIMAL_UNBOUNDED && !time_limit.IsOverLimit() &&
      ExactRayBeside(lp, solution_.variable_statuses, solution_.constraint_statuses,
                     kMostExactRayWork, kMostExactTurns, Tolerance(),
                     [&time_limit] { return time_limit.IsOverLimit(); })) {
    return status;
  }
  LOG(WARNING) << "Solved by the primal simplex after the dual simplex gave up, the program ends "
               << ProblemStatusName(status) << ", which is left unproven; the answer is "
               << ProblemStatusName(undecided) << ".";
  solution_.status = undecided;
  may_have_multiple_solutions_ = false;
  return solution_.status;
}

// Columns whose entries cancel on their rows as decimals but not quite as doubles leave the
// simplex's endless direction parts of rounding (1e-18 a unit on a basic column toward its bound,
// products of 4e-16 beside ones of 2): neither its proof nor the tolerance can take such a
// direction, yet the program's doubles may be unbounded along another, a few pivots away. The exact
// simplex from the basis that the loop ended at decides that; its proof holds of the program as
// given, whatever the attempt solved, and the values of a loop that ended in its feasibility phase
// are no point of it: the caller finds one.
ProblemStatus LPSolver::ProveTheUnprovenRayExactly(const LinearProgram& lp, ProblemStatus undecided,
                                                   TimeLimit& time_limit) {
  if (!ExactRayBeside(lp, solution_.variable_statuses, solution_.constraint_statuses,
                      kMostExactRayWork, kMostExactTurns, Tolerance(),
                      [&time_limit] { return time_limit.IsOverLimit(); })) {
    return undecided;
  }
  LOG(WARNING) << "The exact simplex from the basis of the unproven endless direction ends along "
               << "a ray: the program has no optimum.";
  solution_.status = ProblemStatus::DUAL_INFEASIBLE;
  may_have_multiple_solutions_ = false;
  return solution_.status;
}

SolutionRecord LPSolver::PresolveAndSolve(const LinearProgram& lp, TimeLimit& time_limit) {
  // What the checks of the answer know of how it was found is of this attempt alone.
  simplified_answer_misses_ = false;
  simplex_status_ = ProblemStatus::INIT;
  simplex_left_ray_unproven_ = false;
  proof_holds_only_scaled_ = false;
  stopped_short_ = false;
  current_linear_program_.CopyFrom(lp);
  MainLpPreprocessor preprocessor;
  preprocessor.SetParameters(parameters_);
  if (widens_rounded_dual_costs_) preprocessor.WidenRoundedDualCosts();
  if (widens_rounded_bounds_) preprocessor.WidenRoundedBounds();
  const bool needs_recovery = preprocessor.Run(&current_linear_program_, &time_limit);
  solved_dual_ = preprocessor.dualized();
  scaling_gave_up_ = preprocessor.scaling_gave_up();
  presolve_gave_up_ = preprocessor.status() == ProblemStatus::ABNORMAL;
  // Presolve's own ABNORMAL is a doubt of the numbers that its steps worked out (a cost within
  // rounding of zero on a column of endless range, a bound that overflowed), which the program as
  // given may not share: the simplex may decide that, and its answer has the same checks as any.
  presolve_simplified_ =
      preprocessor.simplified_program() != nullptr ||
      (parameters_.enable_presolve() && preprocessor.status() != ProblemStatus::INIT);

  SolutionRecord solution(current_linear_program_.num_rows(), current_linear_program_.num_cols());
  solution.status = preprocessor.status();
  if (solution.status == ProblemStatus::INIT && !time_limit.IsOverLimit()) {
    simplex_solves_program_as_given_ =
        preprocessor.simplified_program() == nullptr && !preprocessor.dualized();
    RunSimplex(solution, preprocessor.row_units(), preprocessor.column_units(), time_limit);
    if (preprocessor.simplified_program() == nullptr && !preprocessor.dualized() &&
        revised_simplex_ != nullptr) {
      KeepInfeasibilityWeights(preprocessor.row_units(), lp.num_rows());
    }
    // Only a proof that the rows and bounds have no point holds where scaling lost costs; any
    // other claim is taken again without scaling.
    if (preprocessor.scaling_lost_costs() && MakesAClaim(solution.status) &&
        !IsProofWithoutPoint(solution.status)) {
      LOG(ERROR) << "Scaling carries a cost of the program below the smallest normal double, "
                 << "where it loses digits; the answer " << ProblemStatusName(solution.status)
                 << " is not decided.";
      solution.status = ProblemStatus::ABNORMAL;
      scaling_gave_up_ = true;
    }
  }
  if (needs_recovery) {
    // Bounds that presolve derived hold only in the program it simplified: postsolve carries a
    // miss of one into rows of the given program, where it may lie below their rounding.
    preprocessor.RecoverSimplified(solution);
    const LinearProgram* simplified = preprocessor.simplified_program();
    if (solution.status == ProblemStatus::OPTIMAL && simplified != nullptr) {
      simplified_answer_misses_ =
          MissesCostMoreThanAllowed(CheckedSolution(*simplified, solution, Tolerance()));
    }
    preprocessor.Postsolve(&solution);
  }
  if (!preprocessor.KeepsInfeasibilityAndRays() &&
      (solution.status == ProblemStatus::PRIMAL_INFEASIBLE ||
       solution.status == ProblemStatus::DUAL_UNBOUNDED ||
       solution.status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED ||
       solution.status == ProblemStatus::PRIMAL_UNBOUNDED ||
       solution.status == ProblemStatus::DUAL_INFEASIBLE)) {
    LOG(WARNING) << "Presolve changed rows by amounts that grow without bound along columns "
                 << "without a bound; the answer " << ProblemStatusName(solution.status)
                 << " may hold only of the program it left, and is abnormal.";
    solution.status = ProblemStatus::ABNORMAL;
    presolve_gave_up_ = true;
  }
  const bool doubtful_ray =
      (!preprocessor.KeepsRays() && (solution.status == ProblemStatus::PRIMAL_UNBOUNDED ||
                                     solution.status == ProblemStatus::DUAL_INFEASIBLE)) ||
      (!preprocessor.KeepsDualRays() && (solution.status == ProblemStatus::PRIMAL_INFEASIBLE ||
                                         solution.status == ProblemStatus::DUAL_UNBOUNDED));
  const bool doubtful_either = (!preprocessor.KeepsRays() || !preprocessor.KeepsDualRays()) &&
                               solution.status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED;
  if (doubtful_ray || doubtful_either) {
    LOG(WARNING) << "Presolve left columns whose entries or costs it rounded into what may be a "
                 << "ray of the program it left alone; the answer "
                 << ProblemStatusName(solution.status) << " is abnormal.";
    solution.status = ProblemStatus::ABNORMAL;
    presolve_gave_up_ = true;
  }
  // The simplex proved its ray exactly, but of the program that presolve left, whose steps may
  // have moved costs or rewritten entries with rounding: a direction that gains nothing in the
  // given program (a degenerate vertex's edge of cost 0) may gain that rounding there. The
  // program is solved again without presolve, whose ray, if it finds one, is the program's own.
  const bool claims_a_ray = solution.status == ProblemStatus::PRIMAL_UNBOUNDED ||
                            solution.status == ProblemStatus::DUAL_INFEASIBLE;
  if (claims_a_ray && simplex_status_ == solution.status && !preprocessor.dualized() &&
      preprocessor.rays_rest_on_rounding() && parameters_.enable_presolve() &&
      !time_limit.IsOverLimit()) {
    LOG(WARNING) << "The ray that makes the program " << ProblemStatusName(solution.status)
                 << " may gain only by the rounding of the costs or entries that presolve "
                 << "rewrote; the program is solved again without presolve.";
    const TrelpParameters given = parameters_;
    parameters_.set_enable_presolve(false);
    SolutionRecord again = PresolveAndSolve(lp, time_limit);
    parameters_ = given;
    const bool again_a_ray = again.status == ProblemStatus::PRIMAL_UNBOUNDED ||
                             again.status == ProblemStatus::DUAL_INFEASIBLE;
    if (again_a_ray) return again;
    // An optimum found without presolve stands on the checks that optima next to a ray still
    // pass at times (a ray that rests on digits below 1e-9): with an exact ray against it,
    // neither answer is taken.
    LOG(WARNING) << "Solved without presolve, the program ends " << ProblemStatusName(again.status)
                 << "; the ray is left unproven, and the answer is imprecise.";
    again.status = ProblemStatus::IMPRECISE;
    return again;
  }
  // The dual's proof that its rows have no point is the program's ray: a combination of the
  // dual's rows, which are the program's columns, weighted by the ray's parts. On rows that are
  // multiples of each other but for their last digits, the dual's weights meet its free and
  // one-sided columns within their rounding where the program's rows stop every such direction
  // far out (an optimum of 9.6e18 called unbounded). The program as it is, not dualized, proves
  // its ray on its own rows, by the setting's simplex or, where that decides nothing, by the
  // other one, and then by each without presolve; the claim stands only where one of them finds
  // a ray too, or proves the program infeasible, whose dual may have no point either.
  if (claims_a_ray && preprocessor.dualized() && !time_limit.IsOverLimit()) {
    LOG(WARNING) << "The dual's proof that the program is " << ProblemStatusName(solution.status)
                 << " is checked on the program as it is.";
    const TrelpParameters given = parameters_;
    parameters_.set_dualize(TrelpParameters::NEVER);
    SolutionRecord again = PresolveAndSolve(lp, time_limit);
    // Each simplex, with presolve as the setting has it and then without, whose rounded steps
    // may hide the ray from the first.
    for (const bool presolved : {true, false}) {
      if (!presolved && !given.enable_presolve()) break;
      parameters_.set_enable_presolve(presolved && given.enable_presolve());
      for (const bool own_simplex : {true, false}) {
        if (presolved && own_simplex) continue;
        if (MakesAClaim(again.status) || time_limit.IsOverLimit()) break;
        LOG(WARNING) << "Solved as it is, the program ends " << ProblemStatusName(again.status)
                     << "; it is solved again by the " << (own_simplex ? "same" : "other")
                     << " simplex" << (presolved ? "" : " without presolve") << ".";
        parameters_.set_run_dual_simplex(own_simplex == given.run_dual_simplex());
        again = PresolveAndSolve(lp, time_limit);
      }
    }
    parameters_ = given;
    const bool again_no_optimum = again.status == ProblemStatus::PRIMAL_UNBOUNDED ||
                                  again.status == ProblemStatus::DUAL_INFEASIBLE ||
                                  again.status == ProblemStatus::PRIMAL_INFEASIBLE ||
                                  again.status == ProblemStatus::DUAL_UNBOUNDED ||
                                  again.status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED;
    if (again_no_optimum) return again;
    LOG(WARNING) << "Solved as it is, the program ends " << ProblemStatusName(again.status)
                 << "; the dual's ray is left unproven, and the answer is imprecise.";
    again.status = ProblemStatus::IMPRECISE;
    return again;
  }
  // A dual's presolve that finds a column of the dual free to run away at a cost calls the
  // program infeasible or unbounded on that cost's sign alone.
  const bool claims_infeasible_rows =
      solution.status == ProblemStatus::DUAL_UNBOUNDED ||
      solution.status == ProblemStatus::PRIMAL_INFEASIBLE ||
      (solution.status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED && preprocessor.dualized());
  if (claims_infeasible_rows && !time_limit.IsOverLimit()) {
    // Rounded entries may move the rows of the program that presolve leaves by more than any
    // widening of its bounds by their errors takes in: over free columns, whose only points lie
    // near 1e37, an entry of -8 + 2.1e-37 kept as -8 leaves a program without points where the
    // given one has them. The program without presolve decides; where it decides nothing, the
    // proof stands only where the program that presolve leaves, its rows widened by those moves
    // as well, is proven to have no point either.
    if (preprocessor.rows_give_way_by_rounded_entries() && parameters_.enable_presolve()) {
      std::optional<SolutionRecord> again = CheckProofWithoutPresolve(
          lp, solution.status, ProofRounding::kRowsMovedByRoundedEntries, time_limit);
      if (again) return *std::move(again);
    }
    if (preprocessor.dual_costs_rounded()) {
      LOG(WARNING) << "The dual's proof that the program is " << ProblemStatusName(solution.status)
                   << " rests on costs that are bounds known only to within their rounding; the "
                   << "program is solved again as it is.";
      return SolveAsItIs(lp, time_limit, /*widen_dual=*/true);
    }
    // Widening the bounds would not take the rounding of the dual's moved costs out of its dual.
    if (preprocessor.dual_costs_moved()) {
      LOG(WARNING) << "The dual's proof that the program is " << ProblemStatusName(solution.status)
                   << " rests on costs that the dual's own steps moved and rounded; the program "
                   << "is solved again as it is.";
      return SolveAsItIs(lp, time_limit, /*widen_dual=*/false);
    }
    // The simplex proved infeasible the program that presolve left, whose bounds may be
    // infeasible by the rounding of the steps that derived them alone: a gap of 6e-10 below a
    // bound of 0 that is known to within 1e-9. Where the program without presolve decides
    // nothing, the proof stands only where the program that presolve leaves, each rounded bound
    // and entry moved outwards by its error, has no point either, which then holds of the program
    // itself, however far those bounds give way (a lower bound of 8e250 known to within 9e248
    // proves nothing that the widened program does not). Where the widened program has a point,
    // or decides nothing, the proof may rest on that rounding alone (rows near multiples of each
    // other, whose remainders are known to a few parts in a hundred, that are feasible only at one
    // vertex).
    if (preprocessor.bounds_rounded() && simplex_status_ == solution.status &&
        parameters_.enable_presolve()) {
      std::optional<SolutionRecord> again =
          CheckProofWithoutPresolve(lp, solution.status, ProofRounding::kRoundedBounds, time_limit);
      if (again) return *std::move(again);
    }
  }
  return solution;
}

// Solves the program again without presolve, for a proof of infeasible rows that the program that
// presolve left gave, where that proof may rest on what presolve rounded. The answer without
// presolve replaces the proof where it claims something. Otherwise a proof of the simplex's stands
// only where the program that presolve leaves, widened by that rounding, is proven to have no point
// either (nothing is returned), and the answer without presolve replaces it where the widened
// program has a point or decides nothing. A proof that presolve's own steps made stands as it is:
// each step that finds no point weighs the errors of the bounds and entries it judges, and the
// widened program would only be simplified to the same finding before its widening applied.
std::optional<SolutionRecord> LPSolver::CheckProofWithoutPresolve(const LinearProgram& lp,
                                                                  ProblemStatus proof,
                                                                  ProofRounding rounding,
                                                                  TimeLimit& time_limit) {
  const bool of_entries = rounding == ProofRounding::kRowsMovedByRoundedEntries;
  const char* const rests_on =
      of_entries
          ? "rows that presolve's rounded entries move by more than an answer may miss them by"
          : "bounds that presolve knows only to within their rounding";
  const char* const widened_by = of_entries
                                     ? "rows widened by what its rounded entries move them by"
                                     : "rounded bounds and entries widened by their errors";
  LOG(WARNING) << "The proof that the program is " << ProblemStatusName(proof) << " rests on "
               << rests_on << "; the program is solved again without presolve.";
  const TrelpParameters given = parameters_;
  const ProblemStatus first_simplex_status = simplex_status_;
  const bool first_proof_holds_only_scaled = proof_holds_only_scaled_;
  // Where the dual's steps found it, the widened program, which is not dualized, is a check of its
  // own.
  const bool found_by_simplifying_steps =
      first_simplex_status == ProblemStatus::INIT && !solved_dual_;
  parameters_.set_enable_presolve(false);
  SolutionRecord again = PresolveAndSolve(lp, time_limit);
  parameters_ = given;
  if (MakesAClaim(again.status)) return again;
  if (found_by_simplifying_steps) {
    LOG(WARNING) << "Solved without presolve, the program ends " << ProblemStatusName(again.status)
                 << "; the proof of presolve's own steps, which weighed the rounding of what they "
                 << "judged, stands.";
    simplex_status_ = first_simplex_status;
    proof_holds_only_scaled_ = first_proof_holds_only_scaled;
    return std::nullopt;
  }
  const ProblemStatus widened = SolveOnWidenedBounds(lp, time_limit);
  if (widened != ProblemStatus::PRIMAL_INFEASIBLE && widened != ProblemStatus::DUAL_UNBOUNDED) {
    LOG(WARNING) << "Solved without presolve, the program ends " << ProblemStatusName(again.status)
                 << ", and the program that presolve leaves, its " << widened_by << ", ends "
                 << ProblemStatusName(widened) << ": the proof that it is "
                 << ProblemStatusName(proof) << " may rest on that rounding, and the answer is "
                 << ProblemStatusName(again.status) << ".";
    // The answer stands as what this attempt concluded: where it gives up, the later attempts
    // (the primal simplex's, where the dual simplex gave up) have their turn.
    simplex_status_ = again.status;
    proof_holds_only_scaled_ = false;
    return again;
  }
  LOG(WARNING) << "Solved without presolve, the program ends " << ProblemStatusName(again.status)
               << "; the first proof stands on the program that presolve leaves, its " << widened_by
               << ".";
  simplex_status_ = first_simplex_status;
  proof_holds_only_scaled_ = first_proof_holds_only_scaled;
  return std::nullopt;
}

ProblemStatus LPSolver::SolveOnWidenedBounds(const LinearProgram& lp, TimeLimit& time_limit) {
  if (time_limit.IsOverLimit()) return ProblemStatus::ABNORMAL;
  // What the checks know of the attempt before stays that attempt's.
  const auto kept = std::make_tuple(simplified_answer_misses_, simplex_status_,
                                    proof_holds_only_scaled_, stopped_short_, solved_dual_,
                                    scaling_gave_up_, presolve_gave_up_, presolve_simplified_);
  const TrelpParameters given = parameters_;
  parameters_.set_dualize(TrelpParameters::NEVER);
  widens_rounded_bounds_ = true;
  ProblemStatus widened = PresolveAndSolve(lp, time_limit).status;
  widens_rounded_bounds_ = false;
  parameters_ = given;
  // Only the simplex judges the widened program: a step of its presolve that found no point did so
  // before the widening applied.
  if (simplex_status_ != widened) {
    LOG_IF(WARNING, MakesAClaim(widened))
        << "Presolve decides the widened program " << ProblemStatusName(widened) << " before its "
        << "widening applies; that decides nothing of it.";
    widened = ProblemStatus::ABNORMAL;
  }
  std::tie(simplified_answer_misses_, simplex_status_, proof_holds_only_scaled_, stopped_short_,
           solved_dual_, scaling_gave_up_, presolve_gave_up_, presolve_simplified_) = kept;
  return widened;
}

// A proof of the dual's on rounded costs proves nothing of the program, however the program solved
// as it is ends. Where presolve's own roundings leave that undecided too, the program is solved
// once more without presolve, on its numbers as given; and where that decides nothing either, the
// dual is taken again of the program with each rounded bound moved outwards by its error, whose
// proof that no point exists holds of the program itself.
SolutionRecord LPSolver::SolveAsItIs(const LinearProgram& lp, TimeLimit& time_limit,
                                     bool widen_dual) {
  const TrelpParameters given = parameters_;
  parameters_.set_dualize(TrelpParameters::NEVER);
  SolutionRecord again = PresolveAndSolve(lp, time_limit);
  if (!MakesAClaim(again.status) && parameters_.enable_presolve() && !time_limit.IsOverLimit()) {
    LOG(WARNING) << "Solved as it is, the program ends " << ProblemStatusName(again.status)
                 << "; it is solved again without presolve.";
    parameters_.set_enable_presolve(false);
    again = PresolveAndSolve(lp, time_limit);
  }
  // Prices that cannot meet the costs leave the program infeasible or unbounded, which the dual
  // simplex does not tell apart: the primal simplex does. Where it decides nothing, the dual
  // simplex's claim, which rests on no point, stands. Where the dual simplex decides nothing (a
  // row that it cannot repair, whose proof fails to rounding), the primal simplex's own loop and
  // proof may still show the program infeasible; its optimum or ray on such numbers is not taken.
  const bool dual_decided_nothing = !MakesAClaim(again.status);
  if ((again.status == ProblemStatus::DUAL_INFEASIBLE || dual_decided_nothing) &&
      parameters_.run_dual_simplex() && !time_limit.IsOverLimit()) {
    LOG(WARNING) << "Solved as it is by the dual simplex, the program ends "
                 << ProblemStatusName(again.status) << "; the primal simplex tells what it is.";
    parameters_.set_run_dual_simplex(false);
    SolutionRecord primal = PresolveAndSolve(lp, time_limit);
    const bool taken = dual_decided_nothing ? primal.status == ProblemStatus::PRIMAL_INFEASIBLE
                                            : MakesAClaim(primal.status);
    if (taken) again = std::move(primal);
  }
  parameters_ = given;
  if (widen_dual && !MakesAClaim(again.status) && !time_limit.IsOverLimit()) {
    LOG(WARNING) << "Solved as it is, the program ends " << ProblemStatusName(again.status)
                 << "; its dual is taken again with each rounded bound moved outwards by its "
                 << "error.";
    widens_rounded_dual_costs_ = true;
    again = PresolveAndSolve(lp, time_limit);
    widens_rounded_dual_costs_ = false;
  }
  LOG_IF(WARNING, !MakesAClaim(again.status))
      << "Neither the program as it is nor its dual on widened bounds decides it: the answer is "
      << ProblemStatusName(again.status) << ".";
  return again;
}

void LPSolver::RunSimplex(SolutionRecord& solution, const DenseVector& row_units,
                          const DenseVector& column_units, TimeLimit& time_limit) {
  current_linear_program_.ClearTranspose();
  if (revised_simplex_ == nullptr) revised_simplex_ = std::make_unique<RevisedSimplex>();
  RevisedSimplex& simplex = *revised_simplex_;
  // The iteration limit holds for the whole solve: an attempt after another has what is left.
  TrelpParameters parameters = parameters_;
  if (parameters.iteration_limit() >= 0) {
    parameters.set_iteration_limit(
        std::max<int64_t>(0, parameters.iteration_limit() - iteration_count_));
  }
  simplex.ApplyParameters(parameters);
  simplex.SetUnits(row_units, column_units);
  simplex.AcceptRaysWithinTheTolerance(solves_widened_);
  simplex.AcceptRaysStoppedByRounding(simplex_solves_program_as_given_);
  simplex.KeepOptimaOfTheRaySearch(keeps_optima_of_ray_search_);
  if (!simplex.Solve(current_linear_program_, &time_limit).ok()) {
    solution.status = ProblemStatus::ABNORMAL;
    return;
  }

  iteration_count_ += simplex.IterationCount();
  solution.status = simplex.ResultStatus();
  simplex_status_ = solution.status;
  simplex_left_ray_unproven_ = simplex.EndedOnAnUnprovenRay() && !solved_dual_;
  proof_holds_only_scaled_ = simplex.ProofHoldsOnlyScaled();
  stopped_short_ = simplex.StoppedShort();
  for (int col = 0; col < simplex.ColumnCount(); ++col) {
    solution.SetColumn(col, simplex.ColumnValue(col), simplex.ColumnStatus(col));
  }
  for (int row = 0; row < simplex.RowCount(); ++row) {
    solution.SetRow(row, simplex.RowDualValue(row), simplex.RowStatus(row));
  }
}

ProblemStatus LPSolver::AdoptSolution(const LinearProgram& lp, SolutionRecord solution,
                                      bool at_proven_vertex) {
  basic_misses_too_costly_ = false;
  values_moved_past_basis_ = false;
  proven_vertex_below_answer_.clear();
  if (!SolutionIsConsistent(lp, solution)) return PublishNothing(lp, ProblemStatus::ABNORMAL);
  solution_ = std::move(solution);

  const double tolerance = parameters_.solution_check_tolerance();
  std::optional<CheckedSolution> as_found(std::in_place, lp, solution_, tolerance);
  // The checks below weigh the point that the basis stands for, not the rounding of its solves:
  // an optimum's, a feasible point's, or the vertex from which an endless ray leaves.
  const bool claims_a_point = solution_.status == ProblemStatus::OPTIMAL ||
                              solution_.status == ProblemStatus::PRIMAL_FEASIBLE ||
                              solution_.status == ProblemStatus::PRIMAL_UNBOUNDED;
  if (claims_a_point && !MeetsThePrimalChecks(*as_found) &&
      RefineBasicValues(lp, tolerance, solution_)) {
    as_found.emplace(lp, solution_, tolerance);
  }
  double duality_gap = as_found->DualityGap();
  // At the basis's own vertex, the prices as doubles may leave a gap of their rounding alone,
  // over bounds far larger than the objective: the prices refined say how far the optimum may lie.
  // They bound it from the exact vertex, proven a point of the program, so the misses that the
  // rounding of its values leaves need not be met to vouch for the objective.
  gap_at_refined_prices_ = false;
  if (at_proven_vertex && duality_gap > as_found->ObjectiveErrorBound()) {
    const double refined_gap = GapAtRefinedBasisPrices(*as_found);
    gap_at_refined_prices_ = refined_gap < duality_gap;
    duality_gap = std::min(duality_gap, refined_gap);
  }
  const double gap_of_price_rounding = as_found->GapOfPriceRounding();
  // The simplex's own point, where putting its values back within their bounds moves it.
  std::optional<SolutionRecord> found;
  const double found_objective = as_found->PrimalObjective();
  if (solution_.status == ProblemStatus::OPTIMAL && parameters_.move_values_within_bounds()) {
    if (AnyValueOutsideBounds(lp, solution_.primal_values)) found = solution_;
    MovePrimalValuesWithinBounds(lp, solution_.primal_values);
    MoveDualValuesWithinBounds(lp, solution_.dual_values);
  }

  const CheckedSolution checked(lp, solution_, tolerance);
  objective_value_ =
      lp.objective_scaling_factor() * (checked.PrimalObjective() + lp.objective_offset());
  reduced_costs_ = checked.reduced_costs();
  constraint_activities_ = checked.activities();
  solution_.status = Verify(checked, duality_gap, gap_of_price_rounding);
  if (solution_.status == ProblemStatus::IMPRECISE && RayStandsWhereItsPointMisses()) {
    LOG(WARNING) << "The simplex's ray leaves from a point that misses the program's rows beyond "
                 << "the tolerance: the program has no optimum, and may have no point.";
    solution_.status = ProblemStatus::DUAL_INFEASIBLE;
  }
  // The basis's own vertex, a point of the program better than the answer beyond its allowance,
  // is the answer that the basis stands for: its values, rounded, are checked as any are, once.
  if (!proven_vertex_below_answer_.empty()) {
    if (at_proven_vertex) {
      LOG(WARNING) << "The answer at its basis's vertex is imprecise.";
      may_have_multiple_solutions_ = false;
      return solution_.status;
    }
    SolutionRecord at_vertex = solution_;
    at_vertex.status = ProblemStatus::OPTIMAL;
    at_vertex.primal_values = std::move(proven_vertex_below_answer_);
    LOG(WARNING) << "The answer's values are put onto that vertex and checked again.";
    return AdoptSolution(lp, std::move(at_vertex), true);
  }
  if (basic_misses_too_costly_) {
    // Priced at the simplex's own point, whose basic values are its basis's: put back within their
    // bounds, their rows' misses grow by the moves.
    const CheckedSolution at_found(lp, found.has_value() ? *found : solution_, tolerance);
    NoteLeastObjective(lp, found_objective,
                       BasisRiseToMeetBounds(at_found, DoubtfulRates::kAtTheirLeast), duality_gap);
  }
  // Where the costly misses are given up on already, values moved past what their basis accounts
  // for still say that presolve's rounded steps put them there, which the program as given lacks.
  if ((solution_.status == ProblemStatus::OPTIMAL || basic_misses_too_costly_) &&
      found.has_value() &&
      MovedPastWhatItsBasisAccountsFor(*found, found_objective, checked, duality_gap)) {
    solution_.status = ProblemStatus::IMPRECISE;
    basic_misses_too_costly_ = true;
    values_moved_past_basis_ = true;
  }
  if (solution_.status == ProblemStatus::OPTIMAL &&
      lp.DirectionSign() * checked.PrimalObjective() <
          least_objective_ - Tolerance() * std::max(1.0, std::abs(least_objective_))) {
    LOG(WARNING) << "The optimum's objective lies below what meeting an earlier answer's misses "
                 << "through its basis proved it to reach; the answer is imprecise.";
    solution_.status = ProblemStatus::IMPRECISE;
  }
  if (solution_.status == ProblemStatus::OPTIMAL && !parameters_.move_values_within_bounds() &&
      PricesWithinBoundsLeaveGains(lp)) {
    LOG(WARNING) << "Prices of the wrong sign within the tolerance hide reduced costs beyond it; "
                 << "the answer is imprecise.";
    solution_.status = ProblemStatus::IMPRECISE;
  }
  if (solution_.status == ProblemStatus::OPTIMAL && !solves_widened_ &&
      ExactOptimumLiesElsewhere(checked)) {
    solution_.status = ProblemStatus::IMPRECISE;
  }
  // A proof of infeasibility that the simplex checked holds of the program's rows, bounds and
  // costs alone: the point where the loop stopped is no part of that claim, unless the proof may
  // hold of the scaled program alone.
  const bool proven_without_point = IsProofWithoutPoint(simplex_status_) &&
                                    IsProofWithoutPoint(solution_.status) &&
                                    !proof_holds_only_scaled_;
  // Where presolve alone decided that no optimum exists, no simplex ran, and the values that
  // postsolve left (a column of no rows pushed to 1e22) are no point of the claim.
  const bool presolve_claims_no_optimum =
      simplex_status_ == ProblemStatus::INIT &&
      (IsProofWithoutPoint(solution_.status) ||
       solution_.status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED ||
       solution_.status == ProblemStatus::DUAL_INFEASIBLE);
  if (MakesAClaim(solution_.status) && !proven_without_point && !presolve_claims_no_optimum &&
      checked.PastWhatDoublesDecide()) {
    LOG(ERROR) << "The program's numbers at the answer's point are past what doubles can decide; "
               << "the answer " << ProblemStatusName(solution_.status) << " is abnormal.";
    solution_.status = ProblemStatus::ABNORMAL;
  }
  may_have_multiple_solutions_ =
      solution_.status == ProblemStatus::OPTIMAL && checked.SolutionOnFacet();
  return solution_.status;
}

// Values left unmoved keep the prices too: a price of the wrong sign that the tolerance lets pass
// may still stand, over an entry of 1e300, for a reduced cost of 8e250 of a column's cost of
// 1e250. The prices moved within their bounds must price the columns as well.
bool LPSolver::PricesWithinBoundsLeaveGains(const LinearProgram& lp) const {
  SolutionRecord moved = solution_;
  MoveDualValuesWithinBounds(lp, moved.dual_values);
  if (moved.dual_values == solution_.dual_values) return false;
  const CheckedSolution checked(lp, moved, parameters_.solution_check_tolerance());
  return checked.MaxCostShift().too_large || checked.MaxReducedCostViolation().too_large ||
         checked.MaxReducedCostViolationInColumnUnits().too_large;
}

// The objective in the simplified program's units is the given one's, its constant included.
bool LPSolver::MissesCostMoreThanAllowed(const CheckedSolution& checked) const {
  const LinearProgram& lp = checked.program();
  const double scale = std::abs(lp.objective_scaling_factor());
  const double objective = scale * std::abs(checked.PrimalObjective() + lp.objective_offset());
  return scale * checked.ObjectiveMovedByBoundMisses() > Tolerance() * std::max(1.0, objective);
}

// A ray that the simplex proved, or let stand on the tolerance, of the program as given holds
// whatever point it leaves from: a long step of a direction that only rounding stops (a move of
// 1e9 over rows whose products cancel as decimals) leaves values that miss their rows by its
// rounding, beyond the tolerance, and says no less that the program has no optimum. Of a program
// that presolve changed, the ray is the simplified program's, which its rounded steps may have
// opened; an answer to a program widened by the tolerance is no answer to the program.
bool LPSolver::RayStandsWhereItsPointMisses() const {
  return simplex_status_ == ProblemStatus::PRIMAL_UNBOUNDED && answer_misses_rows_ &&
         simplex_solves_program_as_given_ && !solves_widened_;
}

// ABNORMAL, IMPRECISE and INIT say nothing about the program, and an invalid program was not
// solved.
bool LPSolver::MakesAClaim(ProblemStatus status) {
  return status != ProblemStatus::ABNORMAL && status != ProblemStatus::IMPRECISE &&
         status != ProblemStatus::INIT && status != ProblemStatus::INVALID_PROBLEM;
}

bool LPSolver::IsProofWithoutPoint(ProblemStatus status) {
  return status == ProblemStatus::PRIMAL_INFEASIBLE || status == ProblemStatus::DUAL_UNBOUNDED;
}

ProblemStatus LPSolver::Verify(const CheckedSolution& checked, double duality_gap,
                               double gap_of_price_rounding) {
  const Violation values = checked.MaxVariableBoundViolation();
  const Violation activities = checked.MaxActivityViolation();
  const Violation duals = checked.MaxDualSignViolation();
  const Violation reduced_costs = checked.MaxReducedCostViolation();
  max_primal_infeasibility_ = std::max(values.largest, activities.largest);
  max_dual_infeasibility_ = std::max(duals.largest, reduced_costs.largest);

  const ProblemStatus status = solution_.status;
  prices_miss_tolerance_ = false;
  answer_misses_rows_ = false;
  const bool is_optimal = status == ProblemStatus::OPTIMAL;
  // A gap that overflows, where a price of 5e299 meets an entry of 1e9, shows nothing of the
  // optimum: it cannot vouch for it either. The rounding of the basic columns' prices excuses no
  // more of it than the objective's tolerance over again, the most a claimed optimum may be off.
  bool is_imprecise = is_optimal && !(duality_gap <= checked.ObjectiveErrorBound() +
                                                         std::min(gap_of_price_rounding,
                                                                  checked.ObjectiveErrorBound()));
  if (is_optimal && parameters_.move_values_within_bounds()) {
    LOG_IF(ERROR, values.largest != 0.0 || duals.largest != 0.0)
        << "Primal/dual values have been moved to their bounds. Therefore the primal/dual "
        << "infeasibilities should be exactly zero (but not the residuals). If this message "
        << "appears, there is probably a bug in MovePrimalValuesWithinBounds() or in "
        << "MoveDualValuesWithinBounds().";
  }
  // Values left where the simplex put them need these as much as moved ones: a basic column whose
  // prices leave it a reduced cost, or a row at a bound that its activity is far from, says that
  // the basis is not optimal, whatever the bounds and signs show.
  is_imprecise |=
      is_optimal && (checked.MaxCostShift().too_large || checked.MaxBoundShift().too_large);
  // An unbounded objective needs a feasible point as much as an optimum does.
  if (is_optimal || status == ProblemStatus::PRIMAL_FEASIBLE ||
      status == ProblemStatus::PRIMAL_UNBOUNDED) {
    answer_misses_rows_ = values.too_large || activities.too_large ||
                          checked.MaxActivityViolationInRowUnits().too_large;
    is_imprecise |= answer_misses_rows_;
  }
  if (is_optimal || status == ProblemStatus::DUAL_FEASIBLE) {
    const bool prices_miss = duals.too_large || reduced_costs.too_large ||
                             checked.MaxReducedCostViolationInColumnUnits().too_large;
    // Only an optimum whose point passes, and whose prices alone miss, is solved again for them.
    prices_miss_tolerance_ = is_optimal && !answer_misses_rows_ &&
                             !checked.MaxBoundShift().too_large &&
                             (prices_miss || checked.MaxCostShift().too_large);
    is_imprecise |= prices_miss;
  }
  // Misses that each bound allows can still move an objective of large costs far from the optimum,
  // unless the gap is known from the basis's refined prices, at its proven vertex.
  if (is_optimal && !is_imprecise && !gap_at_refined_prices_) {
    const double moved = checked.ObjectiveMovedByMisses() + checked.ObjectiveMovedByBoundMisses();
    if (moved > parameters_.solution_check_tolerance() *
                    std::max(1.0, std::abs(checked.PrimalObjective()))) {
      LOG(WARNING) << "Meeting the rows and bounds that the optimum misses within the tolerance "
                   << "moves its objective by " << moved << "; the answer is imprecise.";
      is_imprecise = true;
    }
  }
  if (is_optimal && simplified_answer_misses_) {
    LOG(WARNING) << "The answer misses bounds that presolve derived by more than its objective may "
                 << "be off by; the answer is imprecise.";
    is_imprecise = true;
  }
  const double allowance =
      parameters_.solution_check_tolerance() *
      std::max(1.0, std::abs(checked.PrimalObjective() + checked.program().objective_offset()));
  // A miss that the tolerance lets pass may still be one that only a costly change of basis mends.
  // A program widened by the tolerance of one that has no point exactly has no optimum beyond the
  // tolerance to lie off: the checks above are the proof of its answer, as of any point within the
  // tolerance of the rows it was widened from, and its misses, gains and vertex are not weighed
  // further; nor are those of rows without costs, whose every point is an optimum.
  if (is_optimal && !is_imprecise && !solves_widened_ && !HasNoCosts(checked.program())) {
    bool undecided = false;
    double rise = BasisRiseToMeetBounds(checked, DoubtfulRates::kLeftOut, allowance + duality_gap,
                                        &undecided, &proven_vertex_below_answer_);
    if (!proven_vertex_below_answer_.empty()) {
      LOG(WARNING) << "The optimum's basis has a vertex, proven to meet every row and bound, "
                   << "whose objective lies below the answer's by more than it may be off by.";
    } else if (undecided) {
      LOG(WARNING) << "A bound that the optimum's basis misses within the tolerance can be met "
                   << "only through a rate below the rounding of doubles, so where the optimum "
                   << "lies is not decided; the answer is imprecise.";
    } else if (std::isinf(rise)) {
      LOG(WARNING)
          << "Meeting the bounds that the optimum's basic values miss within the "
          << "tolerance takes a basis that doubles cannot factorise or price, its own or one a "
          << "step away, past which a miss is left; the answer is imprecise.";
    } else if (rise > allowance + duality_gap) {
      LOG(WARNING) << "Meeting the bounds that the optimum's basic values miss within the "
                   << "tolerance raises its objective by at least " << rise
                   << "; the answer is imprecise.";
    }
    // Where only a rate within rounding, or a basis that doubles call singular, meets the misses,
    // the exact simplex from the optimum's basis still tells where the optimum lies: within the
    // answer's allowance, or nowhere, the rows having no point at all (rows that are decimal
    // combinations of each other, 0.3, 2/3 and 1/15, dependent but for 1e-17 in doubles). Behind a
    // basis that doubles call singular, only the latter is taken: the camera path's programs meet
    // such bases, and their answers stay as they were.
    const bool misses_unpriced = undecided || std::isinf(rise);
    if (misses_unpriced && proven_vertex_below_answer_.empty() &&
        MissesSettledExactly(checked, /*optimum_may_stand=*/undecided)) {
      rise = 0.0;
    }
    if (rise > allowance + duality_gap && proven_vertex_below_answer_.empty()) {
      is_imprecise = true;
      basic_misses_too_costly_ = true;
    }
    is_imprecise |= !proven_vertex_below_answer_.empty();
  }
  // A wrong-signed reduced cost within the tolerance can still be worth far more than the answer
  // may be off by, over a long range, or beside a constant that cancels the objective.
  is_imprecise |= is_optimal && checked.GainLeftAtBounds() > allowance;
  // Over an endless range only the basis can say how far the column may go before a basic column
  // or row meets its bound.
  // The dual's optimum gives the program prices of its own, which need not be its basis's.
  // Products below the smallest normal double may hide a reduced cost altogether, and so may the
  // rounding of large prices that a free column off the basis meets, or one at a bound whose
  // other side has none, or whose range turns a rate within that rounding into a gain beyond the
  // allowance, or, for an optimum, prices so much larger than a basic column's cost that only
  // their sum worked out nearly exactly shows it gaining beyond the tolerance. Prices called
  // feasible where the optimum lost its point's feasibility claim as much of the dual: a gain that
  // they hide along an endless direction makes the program unbounded. Prices that cancel beside a
  // small entry may lie beyond the rounding of the largest price and still be rounding alone,
  // which only the basis's condition tells. An answer to a program widened by the tolerance is
  // weighed so too, but for endless rays that gain no more than the tolerance: the program it was
  // widened from has no point, and a ray of its rows that gains only by their rounding is no ray
  // within the tolerance. A gain over a room that ends is as much off its optimum as any.
  const bool claims_prices = is_optimal || status == ProblemStatus::DUAL_FEASIBLE;
  if (claims_prices && !is_imprecise &&
      (checked.MayGainAlongAnEndlessDirection() || checked.PricedBelowTheNormalDoubles() ||
       checked.FreeColumnPricedWithinRounding() || checked.EndlessStepPricedWithinRounding() ||
       checked.RangeGainWithinRounding(allowance) || checked.BasicColumnOffItsOwnPrices() ||
       (is_optimal && checked.BasicColumnOffItsPricesBeyondTolerance()) ||
       (solved_dual_ && checked.BasicColumnPricedOff()) ||
       PricesInDoubtOverALongRoom(checked, allowance))) {
    const BasisGain gain = FindBasisGain(
        checked, allowance, solves_widened_ ? parameters_.solution_check_tolerance() : 0.0);
    if (gain.beyond_allowance) {
      LOG(WARNING) << "A column or row of the optimum's basis could still leave its bound for a "
                   << "gain that its prices within the tolerance hide; the answer is imprecise.";
      is_imprecise = true;
      // A narrower dual tolerance lets the simplex take that gain.
      prices_miss_tolerance_ = is_optimal && !solved_dual_;
    } else if (gain.past_a_singular_stop) {
      LOG(WARNING) << "A column or row of the optimum's basis gains along a ray that only its "
                   << "corrected direction stops, past which the basis is singular in doubles; "
                   << "what it gains there is not known, and the answer is imprecise.";
      is_imprecise = true;
    } else if (gain.undecided) {
      LOG(WARNING) << "A column or row of the optimum's basis may gain for ever at a rate that "
                   << "its prices' products below the smallest normal double cannot show; the "
                   << "answer is imprecise.";
      is_imprecise = true;
    } else if (gain.past_the_doubles) {
      LOG(WARNING)
          << "A step that a column or row of the optimum's basis takes for a gain behind a "
          << "short one carries a basic value past the largest double; the answer is "
          << "imprecise.";
      is_imprecise = true;
    }
    // The dual's simplex cannot follow a gain of the program's past a degenerate vertex.
    dual_optimum_doubted_ = is_optimal && solved_dual_ &&
                            (gain.beyond_allowance || gain.behind_short_step || gain.undecided ||
                             gain.past_the_doubles);
  }
  return is_imprecise ? ProblemStatus::IMPRECISE : status;
}

bool LPSolver::MissesSettledExactly(const CheckedSolution& checked, bool optimum_may_stand) {
  if (misses_followed_exactly_) return false;
  misses_followed_exactly_ = true;
  // The exact simplex takes seconds here: it runs only within the solve's time limit.
  TimeLimit* const time_limit = time_limit_;
  const auto must_stop = [time_limit] {
    return time_limit != nullptr && time_limit->IsOverLimit();
  };
  if (must_stop()) return false;
  const LinearProgram& lp = checked.program();
  const SolutionRecord& solution = checked.solution();
  const ExactOptimumVerdict verdict = ExactOptimumBeside(
      lp, solution.variable_statuses, solution.constraint_statuses,
      checked.PrimalObjective() + lp.objective_offset(), checked.ObjectiveErrorBound(),
      kMostExactWorkOnUnpricedMisses, kMostExactTurnsOnUnpricedMisses, /*ray_rate=*/0.0, must_stop,
      ExactEntering::kSteepest);
  if (verdict == ExactOptimumVerdict::kWithin && optimum_may_stand) {
    LOG(WARNING) << "Followed exactly from its basis, the optimum lies within its allowance of the "
                 << "answer, however its misses are met.";
    return true;
  }
  if (verdict == ExactOptimumVerdict::kInfeasible) {
    LOG(WARNING) << "Followed exactly from the optimum's basis, the program's rows have no point; "
                 << "the answer is imprecise.";
    rows_have_no_point_exactly_ = true;
  }
  return false;
}

// A basic value put back onto the bound that it missed within the tolerance moves the objective,
// by its miss times its cost, away from the dual objective that the answer's prices prove at the
// simplex's own point. The optimum lies that far from it only where meeting the miss through the
// basis costs as much: a column of cost 1e15 that misses its bound of -1e-15 by 5e-15 moves the
// objective by 5, where the change of basis that meets it costs 4.6875, and the optimum lies
// between the two.
bool LPSolver::MovedPastWhatItsBasisAccountsFor(const SolutionRecord& found, double found_objective,
                                                const CheckedSolution& moved, double duality_gap) {
  const LinearProgram& lp = moved.program();
  const double allowance =
      Tolerance() * std::max(1.0, std::abs(moved.PrimalObjective() + lp.objective_offset()));
  const double moved_by = lp.DirectionSign() * (moved.PrimalObjective() - found_objective);
  if (!(moved_by > allowance + duality_gap)) return false;
  const double accounted =
      BasisRiseToMeetBounds(CheckedSolution(lp, found, Tolerance()), DoubtfulRates::kAtTheirLeast);
  NoteLeastObjective(lp, found_objective, accounted, duality_gap);
  if (!(moved_by - accounted > allowance + duality_gap)) return false;
  LOG(WARNING) << "Putting the optimum's values back within their bounds moves its objective by "
               << moved_by << ", of which meeting those bounds through its basis accounts for "
               << accounted << "; the answer is imprecise.";
  return true;
}

// A step of the dual simplex out of a basic value's miss keeps its prices feasible and raises the
// dual objective by the step's cost: an optimum of the program lies no lower than the answer's
// objective, less its duality gap, plus what meeting those misses through its basis costs. The
// answer that a later attempt of the solve gives is held to that (a narrower tolerance may let the
// simplex stop at the same vertex, its misses now too small to price).
void LPSolver::NoteLeastObjective(const LinearProgram& lp, double objective, double rise,
                                  double duality_gap) {
  least_objective_ =
      std::max(least_objective_, lp.DirectionSign() * objective + rise - duality_gap);
}

ProblemStatus LPSolver::PublishNothing(const LinearProgram& lp, ProblemStatus status) {
  solution_ = SolutionRecord(lp.num_rows(), lp.num_cols());
  reduced_costs_.assign(lp.num_cols(), 0.0);
  constraint_activities_.assign(lp.num_rows(), 0.0);
  objective_value_ = 0.0;
  may_have_multiple_solutions_ = false;
  return status;
}

}  // namespace optimization::trelp
