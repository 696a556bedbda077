// Replaces a program by its dual, whose basis is smaller when there are many more rows than
// columns.
#pragma once

#include <vector>

#include "pictor/lp/presolve/preprocessor.h"

namespace optimization::trelp {

// Acts as the parameters `dualize` and `dualize_row_ratio` say. Free rows should be gone by now.
class DualizerPreprocessor : public Preprocessor {
 public:
  void SetIntegerMode() override;

  // Whether a bound that became a cost of the dual is known only to within its rounding. A proof
  // of the dual's that rests on its costs then proves nothing of the program.
  bool costs_rounded() const { return costs_rounded_; }
  // Has a dual whose costs would be rounded be the dual of the program with each rounded bound
  // moved outwards by its error: its proof that the program has no point then holds, though its
  // optimum may lie that little outside the program's bounds.
  void WidenRoundedBounds() { widens_rounded_bounds_ = true; }

 private:
  // A column of the dual that prices a bound. It is basic only when the bound is tight.
  struct BoundColumn {
    int primal_col;
    double bound;
  };

  struct ShiftedErrors {
    std::vector<BoundError> rows;
    std::vector<BoundError> columns;
    bool any = false;
  };

  bool Reduce(LinearProgram& lp) override;
  void Recover(SolutionRecord& solution) override;

  bool IsWorthDualizing(const LinearProgram& lp) const;
  bool KeepsCostsApart(const LinearProgram& shifted) const;
  ShiftedErrors ErrorsOfShiftedBounds(const LinearProgram& lp);
  static void WidenByErrors(const ShiftedErrors& errors, LinearProgram& shifted);
  void RecordBounds(const LinearProgram& lp);
  void RecoverColumns(const SolutionRecord& dual, SolutionRecord& primal) const;
  void RecoverRows(const SolutionRecord& dual, SolutionRecord& primal) const;

  double direction_sign_ = 1.0;
  bool costs_rounded_ = false;
  bool widens_rounded_bounds_ = false;
  std::vector<Bounds> column_bounds_;
  // In the order of the dual's columns: those of the rows, then those of the bounds.
  std::vector<ConstraintStatus> tight_row_statuses_;
  std::vector<BoundColumn> bound_columns_;
  IndexList second_columns_;  // By row: the column for the lower side of a ranged row, or kNone.
};

}  // namespace optimization::trelp
