// The steps that remove columns and rows with nothing left to decide.
#pragma once

#include "pictor/lp/presolve/preprocessor.h"
#include "pictor/lp/presolve/removal_records.h"

namespace optimization::trelp {

// Removes the columns whose bounds are equal.
class FixedVariablePreprocessor : public Preprocessor {
  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override { columns_.RestoreColumns(solution); }

  ColumnRemovalRecord columns_;
};

// Puts the columns without entries at their best bound. An infinite one is INFEASIBLE_OR_UNBOUNDED.
class EmptyColumnPreprocessor : public Preprocessor {
  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override { columns_.RestoreColumns(solution); }

  ColumnRemovalRecord columns_;
};

// Removes the rows without entries. One that does not admit 0 is PRIMAL_INFEASIBLE.
class EmptyConstraintPreprocessor : public Preprocessor {
  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override { rows_.RestoreRows(solution); }

  RowRemovalRecord rows_;
};

// Removes the rows without bounds.
class FreeConstraintPreprocessor : public Preprocessor {
  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override { rows_.RestoreRows(solution); }

  RowRemovalRecord rows_;
};

}  // namespace optimization::trelp
