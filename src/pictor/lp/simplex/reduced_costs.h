// The reduced cost d = c + shift - y A of every column, for the costs c of the current phase and
// the simplex multipliers y.
//
// Each pivot updates them, and lets errors creep in; they are exact only when just computed on
// fresh factors. The shifts are small changes of the costs that keep the dual simplex moving.
#pragma once

#include "base/random.h"
#include "pictor/lp/control/stats.h"
#include "pictor/lp/simplex/update_row.h"

namespace optimization::trelp {

class ReducedCosts {
 public:
  ReducedCosts(const SimplexProblem& problem, const DenseVector& costs, const IndexList& basis,
               const VariableStatusSets& statuses, BasisFactorization& factorization,
               base::MTRandom& random);

  void ApplyParameters(const TrelpParameters& parameters) { parameters_ = parameters; }

  // Recomputes the reduced costs first if that is pending.
  const DenseVector& Values();
  const DenseVector& Multipliers();

  // Never below the parameter, nor below the error of the last recomputation.
  double DualTolerance() const { return dual_tolerance_; }

  // 1 when the objective improves beyond the tolerance as the column rises, -1 when it does as it
  // falls, and 0 when the column is dual feasible. Reads the values as they are.
  int ImprovingSign(int col) const {
    if (reduced_costs_[col] < -dual_tolerance_) return statuses_.can_rise()[col] ? 1 : 0;
    if (reduced_costs_[col] > dual_tolerance_) return statuses_.can_fall()[col] ? -1 : 0;
    return 0;
  }

  // The set of columns with a non-zero ImprovingSign(), kept for the primal simplex's pricing.
  void TrackDualInfeasibleColumns(bool track);
  const BitSet& dual_infeasible_columns() const { return dual_infeasible_columns_; }
  void ForgetDualInfeasibility(int col) { dual_infeasible_columns_.Clear(col); }

  // Recomputes one reduced cost from the column's direction, and asks for all to be recomputed when
  // the old value was far off. Returns false when the column turns out not to be worth entering.
  bool CheckEnteringReducedCost(int col, const IndexedVector& direction, double& reduced_cost);

  // Comes before the basis changes.
  void UpdateForPivot(int entering_col, int leaving_row, const IndexedVector& direction,
                      UpdateRow& update_row);

  // Changing the costs.

  // Gives a column that is about to enter by rising (or falling) a reduced cost just above (or
  // below) zero, so that the dual step is positive. The side follows the column's move, not the
  // sign of its reduced cost: a reduced cost of exactly zero, sent by its sign to the same side as
  // a negative one, would keep the step of a falling column negative.
  void ShiftColumnCost(int col, bool rises);
  // Moves each structural cost by a small random amount, towards dual feasibility.
  void PerturbCostVector();
  void ClearCostShifts();
  // The objective of the costs that the loop minimises, shifts included, at these values.
  double ShiftedObjective(const DenseVector& values) const;
  // Counts every change of the shifts.
  int64_t cost_shift_changes() const { return cost_shift_changes_; }
  // `cost` is the non-basic column's entry of the cost vector.
  void SetCostToZero(int col, double& cost);
  void ObjectiveChanged();

  // Accuracy.

  void ResetAfterBasisPermutation();
  // Asks for fresh factors and a recomputation, unless the values are exact.
  void RequestExactRecompute();
  bool NeedsRefactorization() const { return refactor_requested_; }
  bool AreExact() const { return are_exact_; }
  bool RecomputePending() const { return reduced_costs_stale_; }
  bool JustRecomputed() const { return just_recomputed_; }

  // The largest reduced cost of the wrong sign, without tolerance.
  double MaxDualInfeasibility();
  // The sum of the reduced costs whose ImprovingSign() is not 0: what the dual simplex's
  // feasibility phase drives down.
  double SumDualInfeasibilities();
  // How far the basic columns are from a zero reduced cost, under the multipliers that the reduced
  // costs of the slacks imply.
  double MaxDualResidual();

 private:
  struct Stats : StatGroup {
    Stats() : StatGroup("ReducedCosts") {}
    RatioDistribution basic_objective_left_inverse_density{"basic_objective_left_inverse_density",
                                                           this};
    DoubleDistribution reduced_costs_accuracy{"reduced_costs_accuracy", this};
    DoubleDistribution cost_shift{"cost_shift", this};
  };

  double ShiftedCost(int col) const { return costs_[col] + cost_shifts_[col]; }
  void RefreshBasicCosts();
  void ComputeMultipliers();
  void Recompute();
  void RebuildDualInfeasibleColumns();
  void ApplyUpdateRow(double dual_step, const UpdateRow& update_row);
  double PerturbationSign(int col) const;

  const SimplexProblem& problem_;
  const DenseVector& costs_;
  const IndexList& basis_;
  const VariableStatusSets& statuses_;
  BasisFactorization& factorization_;
  base::MTRandom& random_;
  TrelpParameters parameters_;

  DenseVector cost_shifts_;
  int64_t cost_shift_changes_ = 0;
  DenseVector basic_costs_;
  DenseVector multipliers_;
  DenseVector reduced_costs_;
  double dual_tolerance_ = 0.0;

  bool track_infeasible_ = false;
  BitSet dual_infeasible_columns_;

  bool recompute_basic_costs_ = true;
  bool recompute_multipliers_ = true;
  bool reduced_costs_stale_ = true;
  bool refactor_requested_ = false;
  bool are_exact_ = false;
  bool just_recomputed_ = false;

  Stats stats_;
};

}  // namespace optimization::trelp
