// Drops the bounds of columns whose rows keep them within those bounds anyway.
#pragma once

#include <vector>

#include "pictor/lp/presolve/preprocessor.h"

namespace optimization::trelp {

// A free column never leaves the basis, and other steps can eliminate it. A column whose rows push
// it outside its bounds is PRIMAL_INFEASIBLE.
class ImpliedFreePreprocessor : public ContinuousPreprocessor {
  // The column was shifted so that, if it rests at 0, it is at one of its true bounds.
  struct FreedColumn {
    int col;
    double offset;
    VariableStatus status_at_zero;
  };

  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override;

  Bounds LoosestImpliedBounds(const LinearProgram& lp, int col, const BitSet& used_rows) const;
  bool MakesRedundant(Bounds implied, Bounds own, double cost) const;
  bool ShiftKeepsRowBounds(const LinearProgram& lp, int col, double offset, double reach) const;

  std::vector<FreedColumn> freed_columns_;
};

}  // namespace optimization::trelp
