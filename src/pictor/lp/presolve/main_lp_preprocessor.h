// The whole of presolve: runs the steps in order, and undoes those that changed something in
// reverse.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "pictor/lp/presolve/preprocessor.h"

namespace optimization::trelp {

// Leaves the program in equations form, unless a step decides the status or the time runs out. A
// program with nothing left is OPTIMAL. Postsolve() can be called once.
class MainLpPreprocessor : public Preprocessor {
 public:
  // The program as the simplifying steps left it, before it was scaled and given slack columns: in
  // the units of the given program, with the bounds that those steps derived. Null when they
  // changed nothing, or decided the program.
  const LinearProgram* simplified_program() const { return simplified_program_.get(); }
  // Turns a solution of the program that Run() left into one of simplified_program(), before
  // Postsolve() turns it into one of the given program.
  void RecoverSimplified(SolutionRecord& solution);
  // What each row of the program that Run() left was divided by when it was scaled: its activity
  // in the units of the program before scaling is the scaled one times its factor. Empty when the
  // program was not scaled.
  const DenseVector& row_units() const { return row_units_; }
  // What each column of the program to solve was multiplied by when it was scaled (empty:
  // nothing).
  const DenseVector& column_units() const { return column_units_; }
  // Whether a claim of infeasibility, or of a ray along which the objective gains for ever, made of
  // the program that Run() left, or by presolve itself, holds of the given program: not once a step
  // changed a row without bound (see BoundErrors::HasEndlessChange).
  bool KeepsInfeasibilityAndRays() const { return !has_endless_change_; }
  // Whether a claim of a ray holds of the given program: not once a step left columns whose exact
  // entries may not be the multiples of each other that they are in doubles (see
  // BoundErrors::HasDoubtfulRay).
  bool KeepsRays() const { return !has_doubtful_ray_; }
  // The same of the dual's own steps, whose rays are the proofs that the given program is
  // infeasible.
  bool KeepsDualRays() const { return !has_doubtful_dual_ray_; }
  // Whether the program that Run() left, not taken to its dual, has costs that its steps moved
  // with rounding, or entries that they rewrote with it: a ray of that program may gain by that
  // rounding alone, along a direction that gains nothing in the given program.
  bool rays_rest_on_rounding() const { return rays_rest_on_rounding_; }
  // Whether the program was dualized with costs that are bounds known only to within their
  // rounding: a proof that the dual's objective is unbounded, or that no prices of the dual hold,
  // rests on those costs, and so proves nothing of the given program.
  bool dual_costs_rounded() const { return dual_costs_rounded_; }
  // Whether the dual's own steps moved its costs, the program's bounds, from column to column,
  // rounding them as they went (a cost of 5 (U - 1) beside one of -50000 (U - 1), whose ray gains
  // nothing but that rounding): a proof of the dual's rests on those roundings too.
  bool dual_costs_moved() const { return dual_costs_moved_; }
  // Whether the program that Run() left is the given program's dual.
  bool dualized() const { return dualized_; }
  // Before Run(): a dual whose costs would be rounded is taken of the program with its rounded
  // bounds moved outwards by their errors (see DualizerPreprocessor::WidenRoundedBounds).
  void WidenRoundedDualCosts() { widens_rounded_dual_costs_ = true; }
  // Before Run(): the bounds that the simplifying steps know only to within their rounding are
  // moved outwards by their errors, and each row's past what its rounded entries move it by, so
  // that a proof that the program left has no point holds of the given program too.
  // bounds_rounded() and rows_give_way_by_rounded_entries() are then false.
  void WidenRoundedBounds() { widens_rounded_bounds_ = true; }
  // Whether scaling carried a bound of the program past what doubles hold (or below the smallest
  // normal one) and so decided nothing, of a program that the simplex may solve unscaled.
  bool scaling_gave_up() const { return scaling_gave_up_; }
  // Whether scaling took a cost below the smallest normal double, or some of its digits there
  // (5e-324 over 2 is 0): the scaled program's optima and rays are not the program's, though its
  // proofs that the rows have no point still are.
  bool scaling_lost_costs() const { return scaling_lost_costs_; }
  // Whether scaling rounded the program's entries, bounds or costs: a factor that is not a power of
  // two changes their last digits.
  bool scaling_rounded() const { return scaling_rounded_; }
  // Whether the program that presolve left, not taken to its dual, has bounds that its steps know
  // only to within their rounding: such a program may be infeasible by that rounding alone.
  bool bounds_rounded() const { return bounds_rounded_; }
  // Whether the simplifying steps left a row whose rounded entries, over their columns' ranges,
  // move it by more than an answer may miss it by (an entry of -8 + 2.1e-37 kept as -8, over a
  // free column): the program that they leave, and its dual, may have no point where the given
  // program has one, and a proof of theirs that it has none proves nothing.
  bool rows_give_way_by_rounded_entries() const { return rows_give_way_by_rounded_entries_; }

 private:
  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override;

  void Simplify(LinearProgram& lp);
  void WidenByErrors(LinearProgram& lp) const;
  bool RowsGiveWay(const LinearProgram& lp, const DenseVector& moves) const;

  // Each returns whether a step changed the program.
  template <typename... Steps>
  bool RunSteps(LinearProgram& lp);
  bool RunStep(std::unique_ptr<Preprocessor> step, LinearProgram& lp);

  std::vector<std::unique_ptr<Preprocessor>> kept_steps_;
  std::unique_ptr<LinearProgram> simplified_program_;
  size_t num_simplifying_steps_ = 0;
  double given_magnitude_ = 0.0;  // Of the program as given.
  DenseVector row_units_;
  DenseVector column_units_;
  bool has_endless_change_ = false;
  bool has_doubtful_ray_ = false;
  bool has_doubtful_dual_ray_ = false;
  bool rays_rest_on_rounding_ = false;
  bool dual_costs_rounded_ = false;
  bool dual_costs_moved_ = false;
  bool dualized_ = false;
  bool widens_rounded_dual_costs_ = false;
  bool widens_rounded_bounds_ = false;
  bool bounds_rounded_ = false;
  bool rows_give_way_by_rounded_entries_ = false;
  bool scaling_gave_up_ = false;
  bool scaling_lost_costs_ = false;
  bool scaling_rounded_ = false;
};

}  // namespace optimization::trelp
