// Solves a linear program from end to end: presolves a copy, runs the simplex on what is left, maps
// the answer back, and verifies it on the program as it was given.
#pragma once

#include <cstdint>
#include <memory>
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
  // The solve with its further attempts: an optimum whose prices miss the costs is solved again
  // with a narrower dual tolerance, an answer that decides nothing, of a program that presolve
  // changed, once more without presolve, and one where the dual simplex gave up by the primal
  // simplex.
  ProblemStatus SolveInAttempts(const LinearProgram& lp, TimeLimit& time_limit);
  // Where the last answer is an optimum whose prices alone miss the costs beyond the tolerance: the
  // program solved again, at most twice, each time with a dual tolerance a thousandth as wide.
  ProblemStatus NarrowTheDualTolerance(const LinearProgram& lp, ProblemStatus status,
                                       TimeLimit& time_limit);
  // Whether the last attempt's dual simplex gave up on its own, short of any limit.
  bool DualSimplexGaveUp() const;
  // A proof of the primal simplex that the program is infeasible stands; its optimum or ray only
  // where the exact simplex from its basis confirms it; any other claim is left as the undecided
  // answer given.
  ProblemStatus SolveAgainByThePrimalSimplex(const LinearProgram& lp, ProblemStatus undecided,
                                             TimeLimit& time_limit);
  // What a solve publishes, kept while a later attempt may replace it.
  struct Kept {
    SolutionRecord solution;
    DenseVector reduced_costs;
    DenseVector activities;
    double objective;
    bool on_facet;
    double primal_infeasibility;
    double dual_infeasibility;
  };
  Kept Keep() const;
  void Restore(const Kept& kept);
  // Whether the last answer, ending `status`, contradicts the kept optimum beyond the tolerance:
  // it says the program has no optimum, or its point is better than the optimum's.
  bool Contradicts(const LinearProgram& lp, ProblemStatus status, const Kept& optimum) const;
  // One attempt: presolve, the simplex, postsolve and the checks of the answer.
  ProblemStatus SolveOnce(const LinearProgram& lp, TimeLimit& time_limit);
  SolutionRecord PresolveAndSolve(const LinearProgram& lp, TimeLimit& time_limit);
  void RunSimplex(SolutionRecord& solution, const DenseVector& row_units,
                  const DenseVector& column_units, TimeLimit& time_limit);
  ProblemStatus AdoptSolution(const LinearProgram& lp, SolutionRecord solution);
  // The six measurements and the gap tests on the answer that AdoptSolution() published, whose
  // objectives and gap, worked out again nearly exactly, are those before any value was moved.
  ProblemStatus Verify(const CheckedSolution& checked, double duality_gap,
                       double gap_of_price_rounding);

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
  // the sum of its basic values' misses, ends with misses left, within its budget and the time
  // limit; `undecided` otherwise.
  ProblemStatus ClaimProofOfTheExactFeasibilityPhase(const LinearProgram& lp,
                                                     ProblemStatus undecided,
                                                     TimeLimit& time_limit);
  // Where no attempt's weights prove that: the primal simplex run once more on a small program as
  // given, with a narrower primal tolerance, for weights that prove it of `widened`, the program
  // widened by the tolerance; its answer is not taken.
  ProblemStatus LookForAnExactProof(const LinearProgram& lp, const LinearProgram& widened,
                                    ProblemStatus undecided, TimeLimit& time_limit);
  // Claims PRIMAL_INFEASIBLE, with a log line that says what proved it and how.
  ProblemStatus ClaimInfeasible(ProblemStatus undecided, const char* proof);
  // Keeps the weights that the last simplex offered for infeasible rows, as weights of the given
  // program's `num_rows` rows, where that simplex solved the given program scaled by `row_units`.
  void KeepInfeasibilityWeights(const DenseVector& row_units, int num_rows);

  // Whether the answer's prices, moved within their bounds, leave a column a reduced cost beyond
  // the tolerance.
  bool PricesWithinBoundsLeaveGains(const LinearProgram& lp) const;
  double Tolerance() const { return parameters_.solution_check_tolerance(); }
  bool IterationLimitSpent() const {
    return parameters_.iteration_limit() >= 0 && iteration_count_ >= parameters_.iteration_limit();
  }
  static bool MakesAClaim(ProblemStatus status);
  // Whether the status claims infeasible rows: the simplex proves such a claim by a combination of
  // rows, checked where it ends, on the program it solved.
  static bool IsProofWithoutPoint(ProblemStatus status);
  // Publishes zeros and FREE statuses of the program's size, and an objective of 0: vectors only
  // resized would still show an earlier solve's values beside this solve's status.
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
  double max_primal_infeasibility_ = 0.0;
  double max_dual_infeasibility_ = 0.0;
  // Counted in 64 bits, as the simplex counts them and the back end reports them: a solve of more
  // than 2^31 iterations, under a limit that large, would wrap a narrower count.
  int64_t iteration_count_ = 0;
  // The last answer's primal and dual objectives before any value was moved.
  double primal_objective_ = 0.0;
  double dual_objective_ = 0.0;

  // What the checks of an answer know of how the last attempt found it.
  // Whether presolve's steps changed the program, or decided it.
  bool presolve_simplified_ = false;
  // Whether the simplex solved the program as given (scaled at most), neither simplified nor taken
  // to its dual.
  bool simplex_solves_program_as_given_ = false;
  // Whether the simplex stopped at its iteration limit or turn budget.
  bool stopped_short_ = false;
  // Whether scaling rounded the program that the simplex solved.
  bool scaling_rounded_ = false;
  // What the simplex concluded, before postsolve; INIT when it did not run.
  ProblemStatus simplex_status_ = ProblemStatus::INIT;
  // Whether the simplex's proof of infeasibility may hold of the scaled program alone.
  bool proof_holds_only_scaled_ = false;
  // Whether the simplex solved the program's dual, and whether the dual's optimum leaves a column
  // of the program a gain along a direction without end.
  bool solved_dual_ = false;
  bool dual_optimum_doubted_ = false;
  // Whether the last answer was an optimum whose point passes the checks but whose prices miss the
  // costs beyond the tolerance: the simplex judged them within its dual tolerance on the scaled
  // program.
  bool prices_miss_tolerance_ = false;

  // Of this solve as a whole.
  // Whether this solver solves a program that another widened by its tolerance.
  bool solves_widened_ = false;
  // Whether the simplex keeps an optimum that its search for a hidden ray ends at (the re-solve of
  // an optimum whose prices miss the costs).
  bool keeps_optima_of_ray_search_ = false;
  // Whether the proofs of no point are only weighed, and claim nothing.
  bool only_weighs_proofs_ = false;
  // The weights of the given program's rows that the attempts offered as proofs of infeasible
  // rows, the latest few.
  static constexpr int kMaxKeptInfeasibilityWeights = 8;
  std::vector<DenseVector> infeasibility_weights_;
};

}  // namespace optimization::trelp
