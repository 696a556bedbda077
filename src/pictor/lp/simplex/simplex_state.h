// Everything that the primal and the dual loop work on, and the steps that they share.
#pragma once

#include <cstdint>
#include <vector>

#include "base/random.h"
#include "pictor/lp/control/time_limit.h"
#include "pictor/lp/data/exact_signs.h"
#include "pictor/lp/data/norms.h"
#include "pictor/lp/simplex/dual_edge_norms.h"
#include "pictor/lp/simplex/entering_variable.h"
#include "pictor/lp/simplex/variable_values.h"

namespace optimization::trelp {

// The components refer to the members declared before them, so a state cannot be copied or moved.
struct SimplexState {
  struct IterationStats : StatGroup {
    IterationStats() : StatGroup("IterationStats") {}
    TimeDistribution total{"total", this};
    TimeDistribution normal{"normal", this};
    TimeDistribution bound_flip{"bound_flip", this};
    TimeDistribution degenerate{"degenerate", this};
    IntegerDistribution degenerate_run_size{"degenerate_run_size", this};
  };

  struct RatioTestStats : StatGroup {
    RatioTestStats() : StatGroup("RatioTestStats") {}
    DoubleDistribution bound_shift{"bound_shift", this};
    DoubleDistribution abs_used_pivot{"abs_used_pivot", this};
    DoubleDistribution abs_tested_pivot{"abs_tested_pivot", this};
    DoubleDistribution abs_skipped_pivot{"abs_skipped_pivot", this};
    RatioDistribution direction_density{"direction_density", this};
    IntegerDistribution leaving_choices{"leaving_choices", this};
    IntegerDistribution num_perfect_ties{"num_perfect_ties", this};
  };

  // The generator seeded from the solver's fixed text. Seeding takes longer than many a small
  // solve, so it is done once, and every state starts from a copy.
  static base::MTRandom SeededGenerator();

  // Keeps the parameters and hands them to every component.
  void ApplyParameters(const TrelpParameters& new_parameters);

  void SetNonBasicStatusAndValue(int col, VariableStatus status);

  // Factorises afresh if the basis has changed and the caller or the reduced costs want it.
  Status RefactorIfRequested(bool requested);

  // Reorders the basis by the factors' column permutation, which later solves can then skip.
  void AbsorbFactorPermutation();

  // Sets `direction` to B^-1 times the column: the rate at which each basic value falls as the
  // column rises.
  void ComputeEnteringDirection(int col);

  // The change of the entering column that brings the row's basic column to `target`.
  double StepToBound(int row, double target) const {
    return (values[basis[row]] - target) / direction[row];
  }

  // Exchanges the row's basic column, which leaves at its bound `target`, for the entering one.
  Status PivotBasis(int entering_col, int leaving_row, double target);

  // The objective of the current phase, without shifts.
  double PhaseObjective() const;
  // Whether the column's value lies outside its bounds by more than the answer's check allows
  // (`solution_check_tolerance` times the bound, at least 1): only then does a loop that cannot
  // reduce the violation prove that no feasible point exists. Less may be rounding, in a program
  // whose values spread over many orders of magnitude.
  bool ViolatesBeyondDoubt(int col) const;

  // Every turn of every loop of a solve, whether it pivots, flips a bound or only asks for better
  // numbers, counts against one budget, so that no loop can go round for ever, whatever the
  // numbers do. An honest solve takes a few turns for each row and column; the budget allows
  // many times that. Starts the count for a solve of the program as loaded.
  void StartTurnBudget();
  // Counts a turn. Once the budget is spent, says so in the log, sets ABNORMAL and returns false:
  // the loop must end.
  bool TakeTurn();

  // Whether the rows weighed by `row_weights` prove that no point meets them within the bounds:
  // the combination of the rows is 0 at every point that meets them, so it proves infeasibility
  // when its least value over the bounds lies above 0, or its largest below, by more than the
  // rounding of its weights, terms and sum could account for; where rounding cannot tell the
  // weight of a column without a bound on some side from 0, the exact weight's sign decides. A
  // claim of infeasibility needs it. `basic_weights` are the weights that the basis meant each
  // row's basic column to get.
  bool ProvesInfeasibility(const DenseVector& row_weights, const DenseVector& basic_weights);
  // Keeps those weights, and the same changed to meet the basis, as the loop's offer of a proof.
  void OfferInfeasibilityWeights(const DenseVector& row_weights, const DenseVector& basic_weights);
  // The weight that the combination of rows meeting the basis exactly gives the column, from its
  // weight under the corrected weights and what those still miss of the basic columns' weights
  // (by basis row, with the rounding of each), and how far it may lie from the truth.
  ExactishSum WeightMeetingTheBasis(int col, const ExactishSum& weight, const DenseVector& miss,
                                    const DenseVector& miss_rounding, double rows_rounding,
                                    double& doubt);

  // Whether `direction`, a change of every column that A turns into nothing, proves that no prices
  // meet the costs: along it no bound is ever met and the costs fall. It is worked out again first,
  // its basic part made to cancel the rest nearly exactly; a part that still leaves a bound, or
  // costs that do not fall, beyond what rounding could account for, prove nothing. Where rounding
  // cannot tell a basic part with a bound from 0, the exact part's sign decides, and a proof whose
  // exact parts are too costly to work out proves nothing. A claim of an unbounded objective or of
  // infeasible prices needs it.
  bool ProvesUnboundedDirection(const DenseVector& direction);
  struct ExactPartSigns;
  // The same, keeping the exact signs of the basic parts where it worked them out.
  bool ProvesUnboundedDirection(const DenseVector& direction, ExactPartSigns& exact_signs);
  // A direction that its exact basic parts, as that proof worked them out, show stopped, by parts
  // that rounding cannot tell from 0 (-1.6e-362 a unit toward a bound of -1), may still be bent
  // into one that is not: a column off the basis whose room has no end moves those parts away
  // from their bounds. Where the bent direction, for one of a few such columns, passes
  // ProvesUnboundedDirection(), it replaces `direction` and the answer is true.
  bool BendsIntoUnboundedDirection(const ExactPartSigns& exact_signs, DenseVector& direction);
  // The steps of the two proofs.
  // The exact signs of the basic parts on columns with a bound that a proof has worked out, kept
  // for its second try.
  // With them, the exact sign of the rate at which the costs change along the direction.
  struct ExactPartSigns {
    std::vector<int> rows;   // The basis rows of those columns.
    std::vector<int> signs;  // Of each: -1, 0 or 1; empty while not worked out.
    int rate_sign = 0;       // Of the costs' rate: -1, 0 or 1, once the signs are worked out.
    bool worked_out = false;
    double budget_tried = 0.0;
  };
  bool DirectionProvesUnbounded(const DenseVector& direction, int solves,
                                ExactPartSigns& exact_signs);
  // Whether the exact basic parts of the direction, given its non-basic parts, meet no bound of
  // their columns, and lower the costs. Where some part is `doubtful`, they must be worked out,
  // within the larger budget, or the answer is false; otherwise only within the smaller one, and
  // the answer is true where they are not.
  bool ExactBasicPartsLeaveBounds(const DenseVector& direction, bool doubtful,
                                  ExactPartSigns& exact_signs);
  // The signs of the basic parts of those rows, and of the costs' rate along the direction.
  bool ExactBasicPartSigns(const DenseVector& direction, const std::vector<int>& rows,
                           double max_work, std::vector<int>& signs, int& rate_sign);
  bool WeightsProveInfeasibility(const DenseVector& row_weights, const DenseVector& basic_weights,
                                 const DenseVector& solved_weights);
  DenseVector WeightChangeOf(const DenseVector& row_weights, const DenseVector& basic_weights);
  // The exact sign of the weight that the rows meeting the basic weights exactly give the column,
  // less `less`, within the work left, which it takes from; false where it cannot be told.
  bool ExactWeightSign(int col, const DenseVector& basic_weights, double less, double& work_left,
                       int& sign);
  // A column off the basis, with both bounds, that meets only rows the doubles leave unweighted,
  // where the weights that meet the basis exactly may weight them: what its weight may be, and
  // that over its reach.
  struct UnweightedColumn {
    int col;
    double weight_doubt;
    double doubt;
  };
  // Adds to the doubts of the combination's least and largest values that of those columns whose
  // exact weights are not 0, given the margins by which the proof holds without them; false where
  // a column's exact weight lies beyond its doubt, or the work left cannot tell.
  bool WeighUnweightedBoxedColumns(std::vector<UnweightedColumn>& cols,
                                   const DenseVector& basic_weights, double least_margin,
                                   double largest_margin, double& work_left, double& least_doubt,
                                   double& largest_doubt);
  // That weight less `less` as one system, whose last unknown it is.
  ExactSystem WeightSystem(int col, const DenseVector& basic_weights, double less) const;
  DenseVector BasicCorrectionOf(const DenseVector& direction);

  double DeterministicWork() const;
  void ReportWork(TimeLimit& time_limit);
  // Reports the work, and says whether the limits forbid another iteration.
  bool MustStop(TimeLimit& time_limit);

  TrelpParameters parameters;
  SimplexProblem problem;
  DenseVector phase_costs;
  IndexList basis;  // The basic column of each row.
  base::MTRandom random = SeededGenerator();

  BasisFactorization factorization{problem.matrix_view, basis};
  VariableStatusSets statuses{problem};
  VariableValues values{problem, basis, statuses, factorization};
  DualEdgeNorms dual_norms{problem, factorization};
  PrimalEdgeNorms primal_norms{problem, statuses, factorization};
  UpdateRow update_row{problem, statuses, factorization};
  ReducedCosts reduced_costs{problem, phase_costs, basis, statuses, factorization, random};
  EnteringVariable entering_variable{problem, statuses, random, reduced_costs, primal_norms};

  IndexedVector direction;
  double direction_max_abs = 0.0;

  // Whether a ray that the exact proof leaves undecided may stand on the tolerance: one whose parts
  // toward a bound are all within the rounding of its largest, and which no row needs to meet
  // the direction beyond the rounding of its products, and whose costs fall beyond the
  // tolerance a unit of its largest part on the columns, in the program's units of the objective,
  // and beyond their rounding and that of its basic parts. For a program widened by the tolerance
  // from one whose rows have no point exactly, whose answer the checks alone prove.
  bool rays_within_tolerance = false;
  bool RayHoldsWithinTheTolerance(const DenseVector& direction) const;
  // Whether a ray that the exact proof leaves undecided stands within the tolerance: on a widened
  // program as above; on any other, only where moreover its parts on the structural columns beyond
  // the rounding of the solves that made them, none of them toward a column's bound, move no row
  // toward a bound by more than the rounding of the products that the row sums, each no smaller
  // than a part in 1e8 of the largest: products of like size that cancel as decimals do
  // (0.3 - 3 x 0.1) but not as doubles. A ray that only that rounding stops, at an optimum of 1e15
  // or more, gains beyond the tolerance within the rows widened by it. Only for the program as
  // given: presolve's steps may drop the row that stops such a ray, its terms rounding onto its
  // bound.
  bool RayStandsWithinTheTolerance(const DenseVector& direction) const;
  // The same of the direction, or else of it corrected once by what A makes of it, nearly exactly:
  // the basic parts that the solves left carry their rounding (3e-15 of a part of 0.02), which
  // moves a row whose products cancel as decimals beyond their own rounding.
  bool RayStandsOnceCorrected(const DenseVector& direction);
  bool rays_stopped_by_rounding = false;
  // Whether the loop ended on an endless direction of the program's columns that it could neither
  // prove nor let stand on the tolerance (the primal simplex's endless step, the dual simplex's
  // prices that no dual step makes feasible): the rounding of its solves may hide the ray that the
  // program has, a few pivots away.
  bool ended_on_unproven_ray = false;

  // What each row was divided by when the program was scaled; empty when it was not.
  DenseVector row_units;
  double RowUnit(int row) const { return row_units.empty() ? 1.0 : row_units[row]; }
  // What each structural column was multiplied by when the program was scaled; empty when it was
  // not.
  DenseVector column_units;
  double ColumnUnit(int col) const {
    return col < static_cast<int>(column_units.size()) ? column_units[col] : 1.0;
  }
  // The largest magnitude of a direction's parts on the structural columns in the program's units
  // before scaling, each divided by its column's unit: the size of the program's ray, whose gain
  // the tolerance weighs as it weighs the costs. A slack's part is what the ray moves its row by,
  // and a row of entries of 1000 would make it 1000 times the ray's.
  double LargestColumnPartInProgramUnits(const DenseVector& direction) const;

  ProblemStatus problem_status = ProblemStatus::INIT;
  // Whether the last proof of infeasible rows may hold of the scaled program alone: a point that
  // meets the program before scaling, through a column whose weight cancelled in the scaled
  // entries, may lie past the largest double.
  bool proof_holds_only_scaled = false;
  bool seeking_feasibility = true;
  int64_t iteration_count = 0;
  double reported_work = 0.0;
  int64_t turns = 0;
  int64_t turn_budget = 0;

  // The primal loop stops below the first, the dual loop above the second.
  double primal_stop_value = -kInfinity;
  double dual_stop_value = kInfinity;
  bool limit_hit = false;

  // The proof of PRIMAL_UNBOUNDED, by column, and of DUAL_UNBOUNDED, by row.
  DenseVector primal_ray;
  DenseVector dual_ray;
  // Where a loop ended on rows that it cannot meet, the weights of the rows that it offered as
  // their proof, whether or not they proved it beyond rounding, as solved and as changed to meet
  // the basis; empty otherwise.
  std::vector<DenseVector> infeasibility_weights;

  IterationStats iteration_stats;
  RatioTestStats ratio_test_stats;
  StatGroup function_stats{"SimplexFunctionStats"};
};

}  // namespace optimization::trelp
