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
#include "pictor/lp/driver/exact_infeasibility_proof.h"
#include "pictor/lp/driver/solution_checks.h"
#include "pictor/lp/presolve/main_lp_preprocessor.h"
#include "pictor/lp/simplex/revised_simplex.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/trelp/lp_solver"

namespace optimization::trelp {
namespace {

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

// The exact simplex that follows an optimum's basis for a gain that doubles cannot see runs once a
// solve, within this many turns and multiplications modulo a prime (about a third of a second),
// wherever the basis is in doubt on programs of at most this many rows. On larger programs, most
// of whose optima are degenerate somewhere, it runs only where prices that doubles cannot tell
// from 0 leave room for such a gain.
constexpr int kMostRowsFollowedExactly = 32;
// It runs, too, on programs of at most this many rows where the basis is clear of its bounds but
// the prices, over the basic columns' values, are not the basis's own by more than the allowance.
constexpr int kMostRowsFollowedWherePricesAreOff = 64;
constexpr int kMostExactTurns = 200;
// Its work is counted ahead of each turn, so that a budget of 1e8 left the optimum of a program of
// 72 rows of decimal data unchecked, at a planted vertex 5,818 worse than the program's optimum of
// 776,625, which 3e8 finds in some 0.04 s.
constexpr double kMostExactWork = 3e8;
// A proof of infeasible rows by the exact simplex, where a solve decided nothing, may take three
// times that (about a third of a second), once a solve.
constexpr double kMostExactProofWork = 3e8;
// So may a ray of the primal simplex, found where the dual simplex gave up: on programs of decimal
// data of 80 to 100 rows the exact simplex from its vertex takes some ten turns of 8e6
// multiplications to reach the ray.
constexpr double kMostExactRayWork = 3e8;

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
  const double allowance = checked.ObjectiveAllowance();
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
                              checked.ObjectiveAllowance())) {
    return true;
  }
  const ExactOptimumVerdict verdict =
      ExactOptimumBeside(lp, solution.variable_statuses, solution.constraint_statuses,
                         checked.PrimalObjective() + lp.objective_offset(),
                         checked.ObjectiveAllowance(), kMostExactWork, kMostExactTurns, ray_rate);
  if (verdict == ExactOptimumVerdict::kWithin) return true;
  // An answer to a program widened by the tolerance, of one that has no point exactly, is an
  // optimum within the tolerance wherever it passes the checks: the exact simplex, where its turns
  // run out before it ends (on bases of 100 to 300 rows of decimal data, a turn takes a tenth of
  // its work), neither confirms it nor finds it off.
  return ray_rate > 0.0 && verdict == ExactOptimumVerdict::kUndecided;
}

// Without costs every point of the program is an optimum of it, at the same objective.
bool HasNoCosts(const LinearProgram& lp) {
  for (int col = 0; col < lp.num_cols(); ++col) {
    if (lp.Cost(col) != 0.0) return false;
  }
  return true;
}

// How far apart the primal and dual objectives of an optimum may be: each column's cost times the
// tolerance times its value, or 1 where that is smaller.
double ObjectiveErrorBound(const LinearProgram& lp, const DenseVector& values, double tolerance) {
  double bound = 0.0;
  for (int col = 0; col < lp.num_cols(); ++col) {
    bound += std::abs(lp.Cost(col)) * tolerance * std::max(std::abs(values[col]), 1.0);
  }
  return bound;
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
  iteration_count_ = 0;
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
  infeasibility_weights_.clear();
  ProblemStatus status = SolveInAttempts(lp, *time_limit);
  parameters_ = given;
  // A proof of no point holds within the tolerance only where the program widened by it has none
  // either: a combination of rows that asks 1e-4 more than their bounds allow has points within
  // the camera path's tolerance of 1e-3, where the answer is one of them.
  if (IsProofWithoutPoint(status)) {
    if (!solves_widened_ && !time_limit->IsOverLimit() && !ProofHoldsOfTheWidenedProgram(lp)) {
      status = SolveWithinTheTolerance(lp, status, *time_limit);
    }
    parameters_ = given;
    return status;
  }
  if (MakesAClaim(status) || time_limit->IsOverLimit()) return status;
  // A claim of no point holds where none meets the rows and bounds within the tolerance that the
  // checks of an answer allow: the proofs judge the program widened by it. A program that misses
  // a row by the rounding of its decimals alone (rows that are multiples of each other, both at
  // their bounds, 5e-14 apart) has points within the tolerance, and is no more infeasible than
  // an answer there is wrong.
  const LinearProgram widened = WidenedByTolerance(lp, Tolerance());
  status = ClaimExactProof(widened, status);
  if (!MakesAClaim(status)) status = ClaimProofOfASingleRow(widened, status);
  if (!MakesAClaim(status)) status = ClaimProofOfProportionalRows(widened, status);
  if (!MakesAClaim(status)) status = LookForAnExactProof(lp, widened, status, *time_limit);
  // The exact feasibility phase runs once a solve: a solve of a widened program leaves it to the
  // solve that widened it, which runs it on the program widened by the whole tolerance.
  if (!MakesAClaim(status) && !solves_widened_) {
    status = ClaimProofOfTheExactFeasibilityPhase(widened, status, *time_limit);
  }
  parameters_ = given;
  if (!MakesAClaim(status) && !solves_widened_ && !time_limit->IsOverLimit()) {
    status = SolveWithinTheTolerance(lp, status, *time_limit);
  }
  parameters_ = given;
  return status;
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
  const bool no_point_exactly = claimed_no_point || ClaimExactProof(lp, undecided) != undecided ||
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
    const ProblemStatus status = widened_solver.SolveWithTimeLimit(widened, &time_limit);
    iteration_count_ += widened_solver.iteration_count_;
    LOG(WARNING) << "Widened by " << widening << " of the tolerance, the program ends "
                 << ProblemStatusName(status) << ".";
    if (status == ProblemStatus::OPTIMAL || status == ProblemStatus::PRIMAL_UNBOUNDED) {
      solution_ = widened_solver.solution_;
      reduced_costs_ = widened_solver.reduced_costs_;
      constraint_activities_ = widened_solver.constraint_activities_;
      objective_value_ = widened_solver.objective_value_;
      may_have_multiple_solutions_ = widened_solver.may_have_multiple_solutions_;
      max_primal_infeasibility_ = widened_solver.max_primal_infeasibility_;
      max_dual_infeasibility_ = widened_solver.max_dual_infeasibility_;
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
  const auto kept = std::make_tuple(simplex_status_, proof_holds_only_scaled_, stopped_short_,
                                    solved_dual_, presolve_simplified_);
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
  std::tie(simplex_status_, proof_holds_only_scaled_, stopped_short_, solved_dual_,
           presolve_simplified_) = kept;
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

// An optimum whose prices the simplex took for feasible on the scaled program may price a column of
// the program as given beyond the tolerance: with a narrower dual tolerance, the simplex goes on
// from its basis to prices that meet the costs there too. A column of endless range that the
// optimum left off its basis, at a gain within the allowance, is priced off its cost however narrow
// the tolerance: the simplex's search for a hidden ray enters it, and its optimum is then taken.
// Only an answer that claims more than the first one did replaces it. The later attempts of the
// solve keep the narrower tolerance.
LPSolver::Kept LPSolver::Keep() const {
  return {solution_,
          reduced_costs_,
          constraint_activities_,
          objective_value_,
          may_have_multiple_solutions_,
          max_primal_infeasibility_,
          max_dual_infeasibility_};
}

void LPSolver::Restore(const Kept& kept) {
  solution_ = kept.solution;
  reduced_costs_ = kept.reduced_costs;
  constraint_activities_ = kept.activities;
  objective_value_ = kept.objective;
  may_have_multiple_solutions_ = kept.on_facet;
  max_primal_infeasibility_ = kept.primal_infeasibility;
  max_dual_infeasibility_ = kept.dual_infeasibility;
}

ProblemStatus LPSolver::NarrowTheDualTolerance(const LinearProgram& lp, ProblemStatus status,
                                               TimeLimit& time_limit) {
  for (int narrowing = 0; narrowing < kMostDualNarrowings && prices_miss_tolerance_ &&
                          !time_limit.IsOverLimit() && !IterationLimitSpent();
       ++narrowing) {
    const double narrower = parameters_.dual_tolerance() * kNarrowerDualTolerance;
    LOG(WARNING) << "The optimum's prices miss the costs beyond the tolerance; the program is "
                 << "solved again with the simplex's dual tolerance narrowed from "
                 << parameters_.dual_tolerance() << " to " << narrower << ".";
    parameters_.set_dual_tolerance(narrower);
    const Kept kept = Keep();
    keeps_optima_of_ray_search_ = true;
    const ProblemStatus narrowed = SolveOnce(lp, time_limit);
    keeps_optima_of_ray_search_ = false;
    if (!MakesAClaim(narrowed) || narrowed == ProblemStatus::PRIMAL_FEASIBLE ||
        narrowed == ProblemStatus::DUAL_FEASIBLE) {
      Restore(kept);
      break;
    }
    status = narrowed;
  }
  return status;
}

ProblemStatus LPSolver::SolveInAttempts(const LinearProgram& lp, TimeLimit& time_limit) {
  ProblemStatus status = NarrowTheDualTolerance(lp, SolveOnce(lp, time_limit), time_limit);
  // The dual's optimum, which passed every check of the program's own point and prices, stands
  // unless the program's own answer, with presolve or without, contradicts it: a claim that the
  // program has no optimum, or a point better than it beyond the allowance. A feasible point
  // within the allowance of it, or an answer that decides nothing, leaves it standing (a camera
  // path's optimum of 9.1e-4 at the camera's tolerance of 1e-3 was given up for a feasible point
  // 1.3e-6 lower).
  std::optional<Kept> dual_optimum;
  if (status == ProblemStatus::OPTIMAL && dual_optimum_doubted_ && !time_limit.IsOverLimit()) {
    LOG(WARNING) << "The dual's optimum leaves a column of the program a gain along a direction "
                 << "without end; the program is solved again as it is.";
    dual_optimum = Keep();
    parameters_.set_dualize(TrelpParameters::NEVER);
    status = NarrowTheDualTolerance(lp, SolveOnce(lp, time_limit), time_limit);
  }
  // Presolve's steps round the entries that they work out (a third as 0.33333333333333331), and
  // its doubts of what they rounded leave a claim undecided: the program as given, without those
  // steps, may decide it. A solve that stopped at a limit is not tried again: the limit holds for
  // the whole solve.
  if (!MakesAClaim(status) && presolve_simplified_ && !stopped_short_ && !IterationLimitSpent() &&
      !time_limit.IsOverLimit()) {
    LOG(WARNING) << "The program that presolve simplified ends " << ProblemStatusName(status)
                 << "; the program is solved again without presolve.";
    parameters_.set_enable_presolve(false);
    status = NarrowTheDualTolerance(lp, SolveOnce(lp, time_limit), time_limit);
  }
  if (!MakesAClaim(status) && DualSimplexGaveUp() && !time_limit.IsOverLimit()) {
    status = SolveAgainByThePrimalSimplex(lp, status, time_limit);
  }
  if (dual_optimum.has_value() && !Contradicts(lp, status, *dual_optimum)) {
    Restore(*dual_optimum);
    status = ProblemStatus::OPTIMAL;
  }
  return status;
}

bool LPSolver::Contradicts(const LinearProgram& lp, ProblemStatus status,
                           const Kept& optimum) const {
  if (status == ProblemStatus::PRIMAL_UNBOUNDED || status == ProblemStatus::DUAL_INFEASIBLE ||
      status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED) {
    return true;
  }
  if (status != ProblemStatus::OPTIMAL && status != ProblemStatus::PRIMAL_FEASIBLE) return false;
  // Compared before the program's scaling factor, as the check of the move compares them: the
  // factor changes only the units of the objective, and its sign turns the published objective
  // round but not the direction that the program gains in.
  const double factor = lp.objective_scaling_factor();
  const double kept = optimum.objective / factor;
  const double allowance = Tolerance() * std::max(1.0, std::abs(kept));
  return lp.DirectionSign() * (kept - objective_value_ / factor) > allowance;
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
  const ProblemStatus status = SolveOnce(lp, time_limit);
  parameters_ = given;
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

ProblemStatus LPSolver::SolveOnce(const LinearProgram& lp, TimeLimit& time_limit) {
  const ProblemStatus status = AdoptSolution(lp, PresolveAndSolve(lp, time_limit));
  // The proofs of the simplex, exact or weighed against rounding, are of the program that it
  // solved: scaled by factors that round, that program differs from the given one in the last
  // digits of its entries, bounds and costs, and rows that are multiples of each other only to
  // within those digits may be exact multiples there (a ray that gains 1e-7 a unit, below the
  // tolerance, stopped at an optimum of -4.8e9, was called unbounded). A claim of no optimum
  // stands only as the program as given, unscaled, makes it.
  const bool claims_no_optimum = MakesAClaim(status) && status != ProblemStatus::OPTIMAL &&
                                 status != ProblemStatus::PRIMAL_FEASIBLE &&
                                 status != ProblemStatus::DUAL_FEASIBLE;
  if (!claims_no_optimum || !scaling_rounded_ || time_limit.IsOverLimit()) return status;
  LOG(WARNING) << "The scaled program ends " << ProblemStatusName(status)
               << ", which scaling's rounding may make; the program is solved again unscaled.";
  const bool scaled = parameters_.enable_scaling();
  parameters_.set_enable_scaling(false);
  const ProblemStatus unscaled = AdoptSolution(lp, PresolveAndSolve(lp, time_limit));
  parameters_.set_enable_scaling(scaled);
  return unscaled;
}

SolutionRecord LPSolver::PresolveAndSolve(const LinearProgram& lp, TimeLimit& time_limit) {
  // What the checks of the answer know of how it was found is of this attempt alone.
  simplex_status_ = ProblemStatus::INIT;
  proof_holds_only_scaled_ = false;
  stopped_short_ = false;
  simplex_solves_program_as_given_ = false;
  current_linear_program_.CopyFrom(lp);
  MainLpPreprocessor preprocessor;
  preprocessor.SetParameters(parameters_);
  const bool needs_recovery = preprocessor.Run(&current_linear_program_, &time_limit);
  scaling_rounded_ = preprocessor.scaling_rounded();
  solved_dual_ = preprocessor.dualized();
  // Presolve's own ABNORMAL is a doubt of the numbers that its steps worked out (a cost within
  // rounding of zero on a column of endless range, a bound that overflowed), which the program as
  // given may not share.
  presolve_simplified_ =
      preprocessor.simplified_program() != nullptr ||
      (parameters_.enable_presolve() && preprocessor.status() != ProblemStatus::INIT);

  SolutionRecord solution(current_linear_program_.num_rows(), current_linear_program_.num_cols());
  solution.status = preprocessor.status();
  if (solution.status == ProblemStatus::INIT && !time_limit.IsOverLimit()) {
    simplex_solves_program_as_given_ =
        preprocessor.simplified_program() == nullptr && !preprocessor.dualized();
    RunSimplex(solution, preprocessor.row_units(), preprocessor.column_units(), time_limit);
    if (simplex_solves_program_as_given_ && revised_simplex_ != nullptr) {
      KeepInfeasibilityWeights(preprocessor.row_units(), lp.num_rows());
    }
    // Only a proof that the rows and bounds have no point holds where scaling lost costs.
    if (preprocessor.scaling_lost_costs() && MakesAClaim(solution.status) &&
        !IsProofWithoutPoint(solution.status)) {
      LOG(ERROR) << "Scaling carries a cost of the program below the smallest normal double, "
                 << "where it loses digits; the answer " << ProblemStatusName(solution.status)
                 << " is not decided.";
      solution.status = ProblemStatus::ABNORMAL;
    }
  }
  if (needs_recovery) {
    preprocessor.RecoverSimplified(solution);
    preprocessor.Postsolve(&solution);
  }
  // Where presolve's steps rounded what a claim of no optimum rests on, the claim may hold only of
  // the program that they left: it is not decided.
  const ProblemStatus status = solution.status;
  const bool claims_a_ray =
      status == ProblemStatus::PRIMAL_UNBOUNDED || status == ProblemStatus::DUAL_INFEASIBLE;
  const bool claims_no_point =
      status == ProblemStatus::PRIMAL_INFEASIBLE || status == ProblemStatus::DUAL_UNBOUNDED;
  const bool claims_either = status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED;
  const char* doubt = nullptr;
  if (!preprocessor.KeepsInfeasibilityAndRays() &&
      (claims_a_ray || claims_no_point || claims_either)) {
    doubt =
        "presolve changed rows by amounts that grow without bound along columns without a bound";
  } else if ((!preprocessor.KeepsRays() && (claims_a_ray || claims_either)) ||
             (!preprocessor.KeepsDualRays() && (claims_no_point || claims_either))) {
    doubt =
        "presolve left columns whose entries or costs it rounded into what may be a ray of the "
        "program it left";
  } else if (claims_a_ray && simplex_status_ == status && preprocessor.rays_rest_on_rounding()) {
    doubt = "the ray may gain only by the rounding of the costs or entries that presolve rewrote";
  } else if (claims_a_ray && preprocessor.dualized()) {
    // On rows that are multiples of each other but for their last digits, the dual's weights meet
    // its free and one-sided columns within their rounding where the program's rows stop every
    // such direction far out (an optimum of 9.6e18 called unbounded).
    doubt = "the ray is the dual's proof that its rows have no point";
  } else if ((claims_no_point || (claims_either && preprocessor.dualized())) &&
             (preprocessor.rows_give_way_by_rounded_entries() ||
              preprocessor.dual_costs_rounded() || preprocessor.dual_costs_moved() ||
              (preprocessor.bounds_rounded() && simplex_status_ == status))) {
    // Rounded entries may move the rows of the program that presolve leaves by more than the
    // tolerance (over free columns, whose only points lie near 1e37, an entry of -8 + 2.1e-37 kept
    // as -8), and bounds that its steps derived may be infeasible by their rounding alone (a gap
    // of 6e-10 below a bound of 0 that is known to within 1e-9).
    doubt =
        "the proof rests on bounds, entries or costs that presolve knows only to within their "
        "rounding";
  }
  if (doubt != nullptr) {
    LOG(WARNING) << "The answer " << ProblemStatusName(status) << " is not decided: " << doubt
                 << ".";
    solution.status = ProblemStatus::ABNORMAL;
  }
  return solution;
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
  proof_holds_only_scaled_ = simplex.ProofHoldsOnlyScaled();
  stopped_short_ = simplex.StoppedShort();
  for (int col = 0; col < simplex.ColumnCount(); ++col) {
    solution.SetColumn(col, simplex.ColumnValue(col), simplex.ColumnStatus(col));
  }
  for (int row = 0; row < simplex.RowCount(); ++row) {
    solution.SetRow(row, simplex.RowDualValue(row), simplex.RowStatus(row));
  }
}

ProblemStatus LPSolver::AdoptSolution(const LinearProgram& lp, SolutionRecord solution) {
  prices_miss_tolerance_ = false;
  dual_optimum_doubted_ = false;
  if (parameters_.solve_method() != TrelpParameters::PATH_FOLLOWING &&
      !SolutionIsConsistent(lp, solution)) {
    return PublishNothing(lp, ProblemStatus::ABNORMAL);
  }
  solution_ = std::move(solution);
  const double tolerance = Tolerance();
  double duality_gap = 0.0;
  double gap_of_price_rounding = 0.0;
  {
    const CheckedSolution as_found(lp, solution_, tolerance);
    primal_objective_ = as_found.PrimalObjective();
    dual_objective_ = as_found.DualObjective();
    duality_gap = as_found.DualityGap();
    gap_of_price_rounding = as_found.GapOfPriceRounding();
  }
  if (solution_.status == ProblemStatus::OPTIMAL && parameters_.move_values_within_bounds()) {
    MovePrimalValuesWithinBounds(lp, solution_.primal_values);
    MoveDualValuesWithinBounds(lp, solution_.dual_values);
  }
  const CheckedSolution checked(lp, solution_, tolerance);
  objective_value_ =
      lp.objective_scaling_factor() * (checked.PrimalObjective() + lp.objective_offset());
  reduced_costs_ = checked.reduced_costs();
  constraint_activities_ = checked.activities();
  if (parameters_.solve_method() == TrelpParameters::PATH_FOLLOWING) {
    // Nothing verified this answer: an earlier solve's facet does not stand for it.
    may_have_multiple_solutions_ = false;
    return solution_.status;
  }
  const ProblemStatus claimed = solution_.status;
  solution_.status = Verify(checked, duality_gap, gap_of_price_rounding);
  // An endless ray of the program as given, which the simplex proved or let stand once corrected
  // for rounding, says that the program has no optimum whatever point it leaves from: a long step
  // along a direction that only rounding stops (a move of 1e9 over rows whose products cancel as
  // decimals) leaves values that miss their rows by its rounding, beyond the tolerance. Without a
  // point the objective is not shown unbounded, and the program may have none: the claim is only
  // that it has no optimum. Of a program that presolve changed, the ray is the simplified
  // program's, which its rounded steps may have opened; an answer to a program widened by the
  // tolerance is no answer to the program.
  if (claimed == ProblemStatus::PRIMAL_UNBOUNDED && solution_.status == ProblemStatus::IMPRECISE &&
      simplex_status_ == ProblemStatus::PRIMAL_UNBOUNDED && simplex_solves_program_as_given_ &&
      !solves_widened_) {
    LOG(WARNING) << "The simplex's ray leaves from a point that misses the program's rows beyond "
                 << "the tolerance: the program has no optimum, and may have no point.";
    solution_.status = ProblemStatus::INFEASIBLE_OR_UNBOUNDED;
  }
  // Values put back within their bounds move the objective by their misses times their costs: a
  // camera path's L1 terms of 1e4 a unit, missed by 1e-9, move an optimum of 3.7e-4 by 1.9e-5.
  // The point that the simplex found meets the program within the tolerance, and the point
  // published is then worse than it by the move: on the path of 30 frames of seed 1 without
  // presolve, 8.077e-3 against an exact optimum of 8.060e-3, eight times what an optimum may be
  // off by. Whether the exact optimum lies nearer the one or the other only the exact simplex
  // tells, in seconds. An optimum may be off by twice the objective's tolerance, the gap's and the
  // move's.
  const double moved_by = lp.DirectionSign() * (checked.PrimalObjective() - primal_objective_);
  if (solution_.status == ProblemStatus::OPTIMAL &&
      moved_by > 2.0 * tolerance *
                     std::max(1.0, std::abs(checked.PrimalObjective() + lp.objective_offset()))) {
    LOG(WARNING) << "Putting the optimum's values back within their bounds moves its objective by "
                 << moved_by << "; the answer is imprecise.";
    solution_.status = ProblemStatus::IMPRECISE;
  }
  // Without costs every point of the program is an optimum of it, at the same objective: the
  // checks of the point are all that such an optimum stands on. An optimum of a program widened
  // by the tolerance stands on them too.
  if (solution_.status == ProblemStatus::OPTIMAL && !parameters_.move_values_within_bounds() &&
      PricesWithinBoundsLeaveGains(lp)) {
    LOG(WARNING) << "Prices of the wrong sign within the tolerance hide reduced costs beyond it; "
                 << "the answer is imprecise.";
    solution_.status = ProblemStatus::IMPRECISE;
  }
  if (solution_.status == ProblemStatus::OPTIMAL && !solves_widened_ && !HasNoCosts(lp) &&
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

ProblemStatus LPSolver::Verify(const CheckedSolution& checked, double duality_gap,
                               double gap_of_price_rounding) {
  const Violation values = checked.MaxVariableBoundViolation();
  const Violation activities = checked.MaxActivityViolation();
  const Violation duals = checked.MaxDualSignViolation();
  const Violation reduced_costs = checked.MaxReducedCostViolation();
  max_primal_infeasibility_ = std::max(values.largest, activities.largest);
  max_dual_infeasibility_ = std::max(duals.largest, reduced_costs.largest);
  const LinearProgram& lp = checked.program();

  const ProblemStatus status = solution_.status;
  const bool is_optimal = status == ProblemStatus::OPTIMAL;
  bool is_imprecise = false;
  if (is_optimal && parameters_.move_values_within_bounds()) {
    LOG_IF(ERROR, values.largest != 0.0 || duals.largest != 0.0)
        << "Primal/dual values have been moved to their bounds. Therefore the primal/dual "
        << "infeasibilities should be exactly zero (but not the residuals). If this message "
        << "appears, there is probably a bug in MovePrimalValuesWithinBounds() or in "
        << "MoveDualValuesWithinBounds().";
    is_imprecise = checked.MaxCostShift().too_large || checked.MaxBoundShift().too_large;
  }
  // The gap of the primal and dual objectives may reach each cost times the tolerance times its
  // value. Beside values far larger than the objective, that lets an optimum lie far off (16/9
  // called 1.7777862 beside bounds near 1e10, 1000 called 1036 beside a costly column of tiny
  // value): the gap, worked out again nearly exactly, must lie within the objective's own
  // tolerance too, and the rounding of the basic columns' prices excuses no more of it than that
  // tolerance over again. A gap that is not a number, where a price of 5e299 meets an entry of 1e9,
  // vouches for nothing.
  if (is_optimal) {
    const double error_bound =
        ObjectiveErrorBound(lp, checked.solution().primal_values, checked.tolerance());
    const double allowance = checked.ObjectiveAllowance();
    is_imprecise |= !(std::abs(primal_objective_ - dual_objective_) <= error_bound) ||
                    !(duality_gap <= allowance + std::min(gap_of_price_rounding, allowance));
  }
  // An unbounded objective needs a feasible point as much as an optimum does. A row is missed in
  // its own units too: one whose entries are all below 1 is measured as if divided by its largest,
  // so that a row of 1e-15 x >= -1e-15 cannot be missed by seven times its bound.
  bool misses_rows = false;
  if (is_optimal || status == ProblemStatus::PRIMAL_FEASIBLE ||
      status == ProblemStatus::PRIMAL_UNBOUNDED) {
    misses_rows = values.too_large || activities.too_large ||
                  checked.MaxActivityViolationInRowUnits().too_large;
    is_imprecise |= misses_rows;
  }
  // A free column of cost 1e-15 and no price cannot keep its cost as its reduced cost either.
  if (is_optimal || status == ProblemStatus::DUAL_FEASIBLE) {
    const bool prices_miss = duals.too_large || reduced_costs.too_large ||
                             checked.MaxReducedCostViolationInColumnUnits().too_large;
    // Only an optimum whose point passes, and whose prices alone miss, is solved again for them.
    prices_miss_tolerance_ = is_optimal && !misses_rows && prices_miss;
    is_imprecise |= prices_miss;
  }
  // Misses that each bound allows can still move an objective of large costs far from the
  // optimum: a column of cost 1e250 that misses a bound of 1e-15 within the tolerance, beside a
  // row that only it meets.
  if (is_optimal && !is_imprecise) {
    const double moved = checked.ObjectiveMovedByMisses() + checked.ObjectiveMovedByBoundMisses();
    if (moved > Tolerance() * std::max(1.0, std::abs(checked.PrimalObjective()))) {
      LOG(WARNING) << "Meeting the rows and bounds that the optimum misses within the tolerance "
                   << "moves its objective by " << moved << "; the answer is imprecise.";
      is_imprecise = true;
    }
  }
  // A wrong-signed reduced cost within the tolerance can still be worth far more than the answer
  // may be off by, over a long range, or beside a constant that cancels the objective.
  const double allowance =
      Tolerance() * std::max(1.0, std::abs(checked.PrimalObjective() + lp.objective_offset()));
  is_imprecise |= is_optimal && checked.GainLeftAtBounds() > allowance;
  // Prices of 1.25e14 that cancel over a free basic column leave it -0.035 a unit, which their
  // plain sum rounds to 0: such prices are no prices of the basis, and vouch for no optimum.
  // The dual's optimum gives the program prices of its own: where they leave a column of endless
  // range a gain, the program's own simplex decides whether it has an optimum at all (a program of
  // decimal data that gains without end was called optimal at 4e7 through its dual).
  dual_optimum_doubted_ =
      is_optimal && !is_imprecise && solved_dual_ && checked.MayGainAlongAnEndlessDirection();
  if (is_optimal && !is_imprecise && checked.BasicColumnOffItsPricesBeyondTolerance()) {
    LOG(WARNING) << "The optimum's prices, summed nearly exactly, leave a basic column a gain "
                 << "beyond the tolerance; the answer is imprecise.";
    is_imprecise = true;
  }
  return is_imprecise ? ProblemStatus::IMPRECISE : status;
}

// Values left unmoved keep the prices too: a price of the wrong sign that the tolerance lets pass
// may still stand, over an entry of 1e300, for a reduced cost of 8e250 of a column's cost of
// 1e250. The prices moved within their bounds must price the columns as well.
bool LPSolver::PricesWithinBoundsLeaveGains(const LinearProgram& lp) const {
  SolutionRecord moved = solution_;
  MoveDualValuesWithinBounds(lp, moved.dual_values);
  if (moved.dual_values == solution_.dual_values) return false;
  const CheckedSolution checked(lp, moved, Tolerance());
  return checked.MaxCostShift().too_large || checked.MaxReducedCostViolation().too_large ||
         checked.MaxReducedCostViolationInColumnUnits().too_large;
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

ProblemStatus LPSolver::PublishNothing(const LinearProgram& lp, ProblemStatus status) {
  solution_ = SolutionRecord(lp.num_rows(), lp.num_cols());
  reduced_costs_.assign(lp.num_cols(), 0.0);
  constraint_activities_.assign(lp.num_rows(), 0.0);
  objective_value_ = 0.0;
  may_have_multiple_solutions_ = false;
  return status;
}

}  // namespace optimization::trelp
