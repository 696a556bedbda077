// Solves a linear program from end to end: presolves a copy, runs the simplex on what is left, maps
// the answer back, and verifies it on the program as it was given.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pictor/lp/control/time_limit.h"
#include "pictor/lp/data/linear_program.h"
#include "pictor/lp/data/solution_record.h"
#include "pictor/lp/schemas/trelp_parameters.pb.h"

namespace optimization::trelp {

class CheckedSolution;
class RevisedSimplex;

class LPSolver {
 public:
  LPSolver();
  ~LPSolver();

  void SetParameters(const TrelpParameters& parameters) { parameters_ = parameters; }

  // A program that is not clean, or not valid, is INVALID_PROBLEM. An answer that fails its
  // verification is IMPRECISE, or ABNORMAL when it is not even a basic solution.
  ProblemStatus SolveWithTimeLimit(const LinearProgram& lp, TimeLimit* time_limit);

  // The last solve's answer. The vectors have the program's size whatever the status.

  double objective_value() const { return objective_value_; }
  const DenseVector& primal_values() const { return solution_.primal_values; }
  const DenseVector& dual_values() const { return solution_.dual_values; }
  const DenseVector& reduced_costs() const { return reduced_costs_; }
  const DenseVector& constraint_activities() const { return constraint_activities_; }
  const std::vector<VariableStatus>& variable_statuses() const {
    return solution_.variable_statuses;
  }
  const std::vector<ConstraintStatus>& constraint_statuses() const {
    return solution_.constraint_statuses;
  }

  bool may_have_multiple_solutions() const { return may_have_multiple_solutions_; }
  double max_primal_infeasibility() const { return max_primal_infeasibility_; }
  double max_dual_infeasibility() const { return max_dual_infeasibility_; }
  int64_t iteration_count() const { return iteration_count_; }
  int num_solves() const { return num_solves_; }

 private:
  // The solve proper, with every attempt that its checks call for.
  ProblemStatus SolveInAttempts(const LinearProgram& lp, TimeLimit& time_limit);
  SolutionRecord PresolveAndSolve(const LinearProgram& lp, TimeLimit& time_limit);
  // In place of a dual's proof that rests on rounded costs: solves the program without dualizing
  // it, and where that decides nothing and `widen_dual`, its dual on bounds widened by their
  // rounding.
  SolutionRecord SolveAsItIs(const LinearProgram& lp, TimeLimit& time_limit, bool widen_dual);
  // Where the optimum's prices miss the costs beyond the tolerance: the program solved again, at
  // most a few times, each with a narrower dual tolerance, whose claim replaces `status` where it
  // claims more. `gave_up` and `may_try_again` follow the last attempt whose answer is kept.
  ProblemStatus NarrowTheDualTolerance(const LinearProgram& lp, ProblemStatus status,
                                       TimeLimit& time_limit, bool* gave_up, bool* may_try_again);
  // One more attempt on the parameters as they are, with the narrowing that the first one has.
  ProblemStatus SolveOnceMore(const LinearProgram& lp, TimeLimit& time_limit);
  // The answer of the second solve stands, whatever it is.
  ProblemStatus SolveAgainWithoutPresolve(const LinearProgram& lp, ProblemStatus undecided,
                                          TimeLimit& time_limit);
  // Where the answer of the program that presolve simplified misses the given program's rows, or
  // scaling gave up: the program solved without presolve, and where `unscaled` without scaling,
  // whose answer stands unless it is an optimum, which is left IMPRECISE.
  ProblemStatus SolveAgainForAProof(const LinearProgram& lp, bool unscaled, TimeLimit& time_limit);
  // The answer to the program that presolve leaves, each bound that its steps rounded moved
  // outwards by its error, and by its rounded entries' errors over their columns' reach, and not
  // taken to its dual: it holds every point of the program as given, so its proof that it has
  // none holds of that program too.
  ProblemStatus SolveOnWidenedBounds(const LinearProgram& lp, TimeLimit& time_limit);
  // What a proof of infeasible rows, made of the program that presolve leaves, may rest on beyond
  // the given program's own numbers.
  enum class ProofRounding { kRowsMovedByRoundedEntries, kRoundedBounds };
  std::optional<SolutionRecord> CheckProofWithoutPresolve(const LinearProgram& lp,
                                                          ProblemStatus proof,
                                                          ProofRounding rounding,
                                                          TimeLimit& time_limit);
  // Whether the last attempt's dual simplex gave up on its own, short of any limit.
  bool DualSimplexGaveUp() const;
  // A proof of the primal simplex that the program is infeasible stands; any other claim is left
  // as the undecided answer given.
  ProblemStatus SolveAgainByThePrimalSimplex(const LinearProgram& lp, ProblemStatus undecided,
                                             TimeLimit& time_limit);
  // Where the last attempt's simplex ended on an endless direction that it could not prove, the
  // exact simplex from its basis may still reach the ray that the program has: DUAL_INFEASIBLE
  // (the program has no optimum, and the caller finds its point) where it does, and the
  // undecided answer given where it does not.
  ProblemStatus ProveTheUnprovenRayExactly(const LinearProgram& lp, ProblemStatus undecided,
                                           TimeLimit& time_limit);
  void RunSimplex(SolutionRecord& solution, const DenseVector& row_units,
                  const DenseVector& column_units, TimeLimit& time_limit);
  // `at_proven_vertex` says that the solution's values are those of its basis's vertex, proven a
  // better point than the answer that the solve gave: where they fail the checks, the answer is
  // imprecise.
  ProblemStatus AdoptSolution(const LinearProgram& lp, SolutionRecord solution,
                              bool at_proven_vertex = false);
  // `gap_of_price_rounding` is the part of the gap that the rounding of the prices alone makes.
  ProblemStatus Verify(const CheckedSolution& checked, double duality_gap,
                       double gap_of_price_rounding);
  bool MissesCostMoreThanAllowed(const CheckedSolution& checked) const;
  // Whether the last answer is the simplex's ray of the program as given, left IMPRECISE only
  // because the point it leaves from misses the rows: the program has no optimum all the same.
  bool RayStandsWhereItsPointMisses() const;
  // Where meeting an optimum's misses could not be priced: whether the exact simplex from its basis
  // ends within the answer's allowance, where `optimum_may_stand`; false after the first time in a
  // solve. Where it finds that the rows have no point, notes it in rows_have_no_point_exactly_.
  bool MissesSettledExactly(const CheckedSolution& checked, bool optimum_may_stand);
  // Whether the objective moved, from the simplex's point `found` to the one within the bounds,
  // past what meeting the bounds through the basis accounts for, beyond the answer's allowance.
  bool MovedPastWhatItsBasisAccountsFor(const SolutionRecord& found, double found_objective,
                                        const CheckedSolution& moved, double duality_gap);
  // Raises least_objective_ to an answer's objective, found from that answer's basis to rise by at
  // least `rise`.
  void NoteLeastObjective(const LinearProgram& lp, double objective, double rise,
                          double duality_gap);
  bool PricesWithinBoundsLeaveGains(const LinearProgram& lp) const;
  double Tolerance() const { return parameters_.solution_check_tolerance(); }
  bool IterationLimitSpent() const {
    return parameters_.iteration_limit() >= 0 && iteration_count_ >= parameters_.iteration_limit();
  }
  static bool MakesAClaim(ProblemStatus status);
  // Where weights that an attempt on the program as given offered for its rows prove exactly that
  // they have no point, PRIMAL_INFEASIBLE; `undecided` otherwise.
  ProblemStatus ClaimExactProof(const LinearProgram& lp, ProblemStatus undecided);
  // Where a row of the program alone proves exactly that no point meets it, PRIMAL_INFEASIBLE;
  // `undecided` otherwise.
  ProblemStatus ClaimProofOfASingleRow(const LinearProgram& lp, ProblemStatus undecided);
  // Where two rows that are multiples of each other to within the presolve tolerance, weighted by
  // each other's first entries, prove exactly that the rows have no point, PRIMAL_INFEASIBLE;
  // `undecided` otherwise.
  ProblemStatus ClaimProofOfProportionalRows(const LinearProgram& lp, ProblemStatus undecided);
  // Where an attempt's feasibility phase ended on rows that it cannot meet and no weights that it
  // offered prove it: PRIMAL_INFEASIBLE where the exact simplex from the answer's basis, lowering
  // the sum of its basic values' misses, ends with misses left, within the time limit; `undecided`
  // otherwise.
  ProblemStatus ClaimProofOfTheExactFeasibilityPhase(const LinearProgram& lp,
                                                     ProblemStatus undecided,
                                                     TimeLimit& time_limit);
  // Claims PRIMAL_INFEASIBLE, with a log line that says what proved it and how.
  ProblemStatus ClaimInfeasible(ProblemStatus undecided, const char* proof);
  // Where no attempt's weights prove that: the primal simplex run once more on the program as
  // given, with a narrower primal tolerance, for weights that prove it of `widened`, the program
  // widened by the tolerance; its answer is not taken.
  ProblemStatus LookForAnExactProof(const LinearProgram& lp, const LinearProgram& widened,
                                    ProblemStatus undecided, TimeLimit& time_limit);
  // Keeps the weights that the last simplex offered for infeasible rows, as weights of the given
  // program's `num_rows` rows, where that simplex solved the given program scaled by `row_units`.
  void KeepInfeasibilityWeights(const DenseVector& row_units, int num_rows);
  // Whether the status claims infeasible rows: the simplex proves such a claim by a combination of
  // rows, checked where it ends, on the program it solved. A direction that proves infeasible
  // prices is judged with the point where it was found: its rows' products may hide, past the
  // doubles, the move that a row stops it by.
  static bool IsProofWithoutPoint(ProblemStatus status);
  ProblemStatus PublishNothing(const LinearProgram& lp, ProblemStatus status);

  TrelpParameters parameters_;
  LinearProgram current_linear_program_;
  std::unique_ptr<RevisedSimplex> revised_simplex_;  // Kept, so that the next solve can resume.
  int num_solves_ = 0;

  SolutionRecord solution_{0, 0};
  DenseVector reduced_costs_;
  DenseVector constraint_activities_;
  double objective_value_ = 0.0;
  bool may_have_multiple_solutions_ = false;
  // Whether the simplex's optimum, on the program that presolve simplified, misses that program's
  // bounds by more than the objective may be off by.
  bool simplified_answer_misses_ = false;
  // Whether the last verified answer's point misses the given program's rows or bounds by more
  // than the tolerance.
  bool answer_misses_rows_ = false;
  // Whether scaling, in the last PresolveAndSolve(), carried a bound past what doubles hold.
  bool scaling_gave_up_ = false;
  // Whether presolve itself gave up on the program in the last PresolveAndSolve(), or on the claim
  // of infeasibility or of an endless ray that the simplex made of the program that it left.
  bool presolve_gave_up_ = false;
  // Whether presolve's steps changed the program, or decided it, in the last PresolveAndSolve().
  bool presolve_simplified_ = false;
  // Whether the simplex, in the last PresolveAndSolve(), solved the program as given (scaled at
  // most), neither simplified nor taken to its dual.
  bool simplex_solves_program_as_given_ = false;
  // Whether the simplex stopped at its iteration limit or turn budget in the last solve.
  bool stopped_short_ = false;
  // What the simplex concluded in the last solve, before postsolve; INIT when it did not run.
  ProblemStatus simplex_status_ = ProblemStatus::INIT;
  // Whether the simplex, in the last solve, ended on an endless direction of the program's own
  // columns (not of its dual's) that it could not prove.
  bool simplex_left_ray_unproven_ = false;
  // Whether presolve is to take the dual of the program with its rounded bounds moved outwards.
  bool widens_rounded_dual_costs_ = false;
  // Whether presolve is to move the bounds that it knows only to within their rounding outwards by
  // their errors.
  bool widens_rounded_bounds_ = false;
  // Whether the simplex's proof of infeasibility may hold of the scaled program alone.
  bool proof_holds_only_scaled_ = false;
  // Whether the simplex solved the program's dual, and whether the dual's optimum, checked on the
  // program, leaves a gain that only the program's own simplex can follow.
  bool solved_dual_ = false;
  bool dual_optimum_doubted_ = false;
  // Whether the last answer's basic values miss their bounds within the simplex's tolerance where
  // meeting them costs more than the answer may be off by, or, put back onto those bounds, moved
  // the objective past what its basis accounts for.
  bool basic_misses_too_costly_ = false;
  // What a solve publishes, kept while a later attempt may replace it.
  struct Published {
    SolutionRecord solution{0, 0};
    DenseVector reduced_costs;
    DenseVector activities;
    double objective = 0.0;
    bool on_facet = false;
    double primal_infeasibility = 0.0;
    double dual_infeasibility = 0.0;
  };
  Published KeepPublished() const;
  void RestorePublished(Published published);
  // Where the program's rows have no point exactly, but may within the tolerance: the program
  // widened by part of it, checked to the rest, solved by a solver of these parameters; its optimum
  // or endless ray is published as this solve's. Where the program widened the most has no point
  // either, the proof of the program's own rows, or `undecided`. Otherwise `undecided`, or
  // IMPRECISE where that was a claim of no point.
  ProblemStatus SolveWithinTheTolerance(const LinearProgram& lp, ProblemStatus undecided,
                                        TimeLimit& time_limit);
  // Whether weights that the solve's attempts offered, a row alone, or two rows that are multiples
  // of each other to within the tolerance prove exactly that the program widened by the tolerance
  // has no point.
  bool ProofHoldsOfTheWidenedProgram(const LinearProgram& lp);
  // Where the program is known only to be infeasible or unbounded, or to have no prices that meet
  // its costs: PRIMAL_UNBOUNDED at a point within the tolerance of its rows, where the program
  // without its costs has one, PRIMAL_INFEASIBLE where it has none; `undecided` otherwise.
  ProblemStatus TellUnboundedFromInfeasible(const LinearProgram& lp, ProblemStatus undecided,
                                            TimeLimit& time_limit);
  // Whether the exact simplex, in this solve, followed an optimum's unpriced misses, and whether it
  // found that the program's rows have no point.
  bool misses_followed_exactly_ = false;
  bool rows_have_no_point_exactly_ = false;
  // The limit of the solve under way, for the checks of its answers, which are given none.
  TimeLimit* time_limit_ = nullptr;
  // Whether this solver solves a program that another widened by its tolerance.
  bool solves_widened_ = false;
  // Whether the simplex keeps an optimum that its search for a hidden ray ends at (the re-solve of
  // an optimum whose prices miss the costs).
  bool keeps_optima_of_ray_search_ = false;
  // Whether the proofs of no point are only weighed, and claim nothing.
  bool only_weighs_proofs_ = false;
  // Whether the last answer was an optimum whose point passes the checks but whose prices leave a
  // reduced cost of the wrong sign beyond the tolerance of the given program's units: the simplex
  // judged them within its dual tolerance on the scaled program.
  bool prices_miss_tolerance_ = false;
  // Of those, whether its values, put back onto their bounds, moved the objective past what its
  // basis accounts for: values that postsolve worked out from presolve's rounded steps.
  bool values_moved_past_basis_ = false;
  // The columns' values at the last answer's basis's vertex, where the checks proved it a point
  // of the program below the answer's objective by more than its allowance; empty otherwise.
  DenseVector proven_vertex_below_answer_;
  // Whether the duality gap of the answer being checked, at that vertex, is the one that the
  // basis's prices refined to double-doubles leave, rather than the prices as doubles.
  bool gap_at_refined_prices_ = false;
  // Of this solve, the least that its optimum's objective (as one to minimise) may be, by what the
  // checks of its attempts' answers proved meeting their misses to cost.
  double least_objective_ = -kInfinity;
  // Of this solve, the weights of the given program's rows that its attempts offered as proofs of
  // infeasible rows, the latest few.
  static constexpr int kMaxKeptInfeasibilityWeights = 8;
  std::vector<DenseVector> infeasibility_weights_;
  double max_primal_infeasibility_ = 0.0;
  double max_dual_infeasibility_ = 0.0;
  int64_t iteration_count_ = 0;
};

}  // namespace optimization::trelp
