// Verifies a solution against the program that it claims to solve, trusting nothing that presolve
// or the simplex computed on the way.
#pragma once

#include <vector>

#include "pictor/lp/data/linear_program.h"
#include "pictor/lp/data/norms.h"
#include "pictor/lp/data/solution_record.h"

namespace optimization::trelp {

// Whether the solution has the program's size and, if it claims feasibility of any kind, statuses
// that agree with its values and make up a basis.
bool SolutionIsConsistent(const LinearProgram& lp, const SolutionRecord& solution);

// Clamps each column's value into its bounds.
void MovePrimalValuesWithinBounds(const LinearProgram& lp, DenseVector& values);
// Sets to 0 each price, in minimising form, that presses against a bound its row does not have,
// and keeps it in the program's own sign: a maximisation's cleared price is -0.
void MoveDualValuesWithinBounds(const LinearProgram& lp, DenseVector& duals);

// How far the rounding of the simplex's solves and sums may carry the activity of a row of
// `num_terms` terms whose magnitudes add up to `magnitude`: a few units in the last place of that
// sum per term.
double RowRounding(int num_terms, double magnitude);

// The worst violation of one kind, and whether any exceeds its allowance.
struct Violation {
  double largest = 0.0;
  bool too_large = false;
};

// A solution of the program's size, with what follows from it.
class CheckedSolution {
 public:
  // Both must outlive this object. An allowance is `tolerance` times the magnitude of the bound or
  // cost concerned, and at least `tolerance`.
  CheckedSolution(const LinearProgram& lp, const SolutionRecord& solution, double tolerance);

  const LinearProgram& program() const { return lp_; }
  double tolerance() const { return tolerance_; }
  const SolutionRecord& solution() const { return solution_; }
  const DenseVector& reduced_costs() const { return reduced_costs_; }
  const DenseVector& activities() const { return activities_; }

  // Whether the numbers at this point are beyond what doubles can settle: a value, activity or
  // objective that is not finite, a row whose activity lies so near its bound that its rounding
  // error, larger than the row's allowance, leaves open whether the bound holds, or an objective
  // whose terms and constant are so much larger than it that their rounding exceeds its allowance.
  bool PastWhatDoublesDecide() const;

  // How far the objective may be from one at a point that meets every bound: each column's cost
  // times its value's miss of its bounds, and each row's activity's miss times its price or, where
  // that is less, the cheapest reduced cost (a basic column's cost) among its columns per unit of
  // the row.
  double ObjectiveMovedByMisses() const;

  // How far the objective may move beyond that when each column is put back within its bounds:
  // the rows that this pushes past their bounds, each push times the least cost per unit of the
  // row at which its columns can make it up. A column that misses a bound of 0 by 1e-21 through an
  // entry of 1e18 may be all that meets its row.
  double ObjectiveMovedByBoundMisses() const;

  // How much the objective could still fall if each column at a bound whose reduced cost says it
  // should leave it went all the way to its other bound (columns of endless range aside).
  double GainLeftAtBounds() const;

  // Without the offset and the scaling factor.
  double PrimalObjective() const;
  double DualObjective() const;
  // |PrimalObjective() - DualObjective()|, worked out again nearly exactly, with what stays
  // unknown, its rounding included.
  double DualityGap() const;
  // How far apart the two may be at an optimum beside the allowance that each column's cost and
  // value make: the tolerance times the magnitude of the primal objective, its constant included,
  // and at least the tolerance.
  double ObjectiveAllowance() const;
  // How much of the gap the basic columns' reduced costs within the rounding of their prices make,
  // each times the column's value: prices of thirds leave a basic column a reduced cost of 1e-15,
  // which at a value of 1e10 is a gap of 1e-5 that says nothing of how far the optimum is.
  double GapOfPriceRounding() const;

  // How far row bounds, and costs, would have to move for the solution to be exactly optimal.
  Violation MaxBoundShift() const;
  Violation MaxCostShift() const;

  // Primal feasibility, measured at the activities as summed. A row whose activity is known, nearly
  // exactly, to within its allowance must also hold for every activity that this leaves open.
  Violation MaxVariableBoundViolation() const;
  Violation MaxActivityViolation() const;
  // The same misses, each against its row's own size: a row whose entries are all below 1 is
  // measured as if divided by its largest, so that a row of 1e-15 x >= -1e-15 cannot be missed by
  // seven times its bound. Never looser than the check above.
  Violation MaxActivityViolationInRowUnits() const;

  // Dual feasibility.
  Violation MaxDualSignViolation() const;
  Violation MaxReducedCostViolation() const;
  // The same for the columns that rest free at 0, each against its own size, the larger of its
  // cost and its largest term of prices times entries where all are below 1: a free column of cost
  // 1e-15 and no price cannot keep its cost as its reduced cost. Never looser than the check above.
  Violation MaxReducedCostViolationInColumnUnits() const;

  // Whether a column, basic, at a bound or free at 0, has a reduced cost beyond the rounding of its
  // prices that says the objective improves in a direction in which the column has no bound, or a
  // row such a price: it may gain for ever, or only until its step meets the bound of a basic
  // column or row, which only the basis can tell.
  bool MayGainAlongAnEndlessDirection() const;

  // Whether a basic column has a reduced cost, summed nearly exactly, that says it gains along a
  // side without a bound by more than a reduced cost may be off by (the tolerance times its cost,
  // and at least the tolerance), where the rounding of the plain sum's terms could hide that: the
  // answer's prices are then no prices of its basis, however well each column's plain sum agrees
  // with them. Prices of 1.25e14 that cancel over a free basic column leave it -0.035 a unit,
  // which the plain sum rounds to 0, and a price of -3.5e5 where the basis's own is 1e-8, so that
  // a column at a bound seems to lose 2.8e6 a unit where it gains 0.25 over a range of 1e15.
  bool BasicColumnOffItsPricesBeyondTolerance() const;

  // Whether something is at a bound without a price, so that other optima may exist.
  bool SolutionOnFacet() const;

  // Whether the prices give every basic column a reduced cost of exactly 0, and every basic row
  // none: they are then the basis's own prices to the last bit.
  bool PricesAreTheBasisOwnExactly() const;

  // Whether the basic columns' reduced costs, summed nearly exactly, times the columns' values,
  // add up to more than `allowance` in magnitude: the prices then stand for no bound on the
  // optimum within it, however well each reduced cost lies within the tolerance (1.85e-7 of a
  // column of cost 0.01 at 1.1e10, where rows of entries near 9e10 and 9e7 made its prices).
  bool BasicReducedCostsWorthMoreThan(double allowance) const;

 private:
  // The largest shift of a row at a bound beyond `share` of a step of its basic values' last
  // digits times their entries.
  // Whether the point solves its basis's rows exactly, from each row's activity summed nearly
  // exactly: every column and row off the basis on its bound to the last bit.
  bool IsExactVertex(const std::vector<ExactishSum>& activities) const;
  // A column's reduced cost, in the program's own sign, summed nearly exactly.
  ExactishSum ReducedCostSum(int col) const;
  // The reduced cost's part, in minimising form, that presses toward a missing bound.
  double EndlessGain(int col) const;
  double LargestDual() const;
  double PriceRounding(int col, double largest_dual, bool skip_basic_rows = false) const;

  // Each bound that the dual objective prices: (-1, a row's price, its bound) for a row and
  // (column, reduced cost, bound) for a column.
  template <typename Visit>
  void ForEachPricedBound(Visit visit) const;

  void Note(double violation, double scale, Violation& worst) const;
  void NoteBounds(double value, Bounds bounds, Violation& worst) const;

  const LinearProgram& lp_;
  const SolutionRecord& solution_;
  const double tolerance_;
  DenseVector reduced_costs_;
  DenseVector activities_;
  // Each row's activity nearly exactly, and how far the exact one may lie from it.
  DenseVector accurate_activities_;
  DenseVector activity_doubts_;
  // The nearly exact sums themselves, which several checks carry on from.
  std::vector<ExactishSum> activity_sums_;
};

}  // namespace optimization::trelp
