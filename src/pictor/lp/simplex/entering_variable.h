// Chooses the column that enters the basis: by pricing in the primal simplex, and by a ratio test
// along the update row in the dual simplex. Each choice sets the entering column to kNone when no
// column qualifies, and fails with ERROR_NULL, having changed nothing, when an output is null.
#pragma once

#include "pictor/lp/control/stats.h"
#include "pictor/lp/control/status.h"
#include "pictor/lp/simplex/candidate_choice.h"
#include "pictor/lp/simplex/primal_edge_norms.h"
#include "pictor/lp/simplex/reduced_costs.h"

namespace optimization::trelp {

class EnteringVariable {
 public:
  EnteringVariable(const SimplexProblem& problem, const VariableStatusSets& statuses,
                   base::MTRandom& random, ReducedCosts& reduced_costs, PrimalEdgeNorms& norms);

  void ApplyParameters(const TrelpParameters& parameters) { parameters_ = parameters; }

  // An unknown rule is logged, and stands for steepest edge.
  void UsePricingMethod(TrelpParameters::PricingMethod rule);
  TrelpParameters::PricingMethod pricing_rule() const { return pricing_rule_; }
  // Steepest edge also stands in for an unknown rule.
  bool UsesSteepestEdge() const {
    return pricing_rule_ != TrelpParameters::DANTZIG && pricing_rule_ != TrelpParameters::DEVEX;
  }

  // The reduced costs must be tracking the dual-infeasible columns.
  Status PrimalChoose(int* entering_col);

  // `cost_variation` is the rate at which the dual objective improves at first; it is positive when
  // the leaving column goes to its lower bound. `pivot` receives the entering column's coefficient
  // in the update row, with its sign, and `step` the dual step to its breakpoint: the change of the
  // leaving row's price that brings the entering column's reduced cost to zero.

  // Steps past boxed columns while the dual objective still improves, and lists them in
  // `bound_flips`. Among the columns that the tolerance allows, takes the one with the largest
  // pivot, and shifts its cost if the step would not be positive (`step` is the one before the
  // shift).
  Status DualChoose(const UpdateRow& update_row, double cost_variation, IndexList& bound_flips,
                    int* entering_col, double* pivot, double* step);

  // Steps on while the sum of dual infeasibilities still falls. With no column, `pivot` is 0.0 and
  // `step` -1.0.
  Status DualPhaseOneChoose(const UpdateRow& update_row, double cost_variation, int* entering_col,
                            double* pivot, double* step);

 private:
  struct Stats : StatGroup {
    Stats() : StatGroup("EnteringVariable") {}
    IntegerDistribution num_perfect_ties{"num_perfect_ties", this};
  };

  static Status CheckOutputs(const int* entering_col, const double* pivot, const double* step);
  int SteepestEdgeChoose();
  int DevexChoose();
  int DantzigChoose();
  int LargestReducedCost(const BitSet* subset);
  void RebuildUntriedColumns();

  void CollectDualBreakpoints(const UpdateRow& update_row, double sign);
  void CollectDualPhaseOneBreakpoints(const UpdateRow& update_row, double sign);
  double HarrisTolerance() const {
    return parameters_.harris_relaxation_ratio() * reduced_costs_.DualTolerance();
  }

  const SimplexProblem& problem_;
  const VariableStatusSets& statuses_;
  ReducedCosts& reduced_costs_;
  PrimalEdgeNorms& norms_;
  TrelpParameters parameters_;
  TrelpParameters::PricingMethod pricing_rule_ = TrelpParameters::DANTZIG;

  BitSet untried_columns_;  // The subset that Dantzig pricing searches first.
  CandidateChoice choice_;
  BreakpointHeap breakpoints_;
  Stats stats_;
};

}  // namespace optimization::trelp
