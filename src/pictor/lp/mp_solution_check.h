// Checks a solver's current solution against its model, one part after the other.
#pragma once

#include <string>

#include "pictor/lp/mp_model.h"

namespace optimization {

class MPSolutionCheck {
 public:
  MPSolutionCheck(double tolerance, bool log_failures)
      : tolerance_(tolerance), log_failures_(log_failures) {}

  void CheckVariable(const MPSolverVariable& variable);
  void CheckConstraint(const MPSolverConstraint& constraint);
  void CheckObjective(const MPSolverObjective& objective);

  // Whether there was no error.
  bool Conclude() const;

 private:
  // Counts an error, and returns whether to log it.
  bool Fail(double violation);

  // A value, or an activity as summed accurately (or only as summed plainly), beyond a finite bound
  // moved out by the tolerance, on the side "low" or "high"; `excess` is its distance to the bound.
  void ReportValue(const MPSolverVariable& variable, double value, const char* side, double excess);
  void CheckActivity(const MPSolverConstraint& constraint, double activity, const char* side,
                     bool beyond, bool plain_beyond, double excess);

  bool WithinTolerance(double x, double y) const;

  const double tolerance_;
  const bool log_failures_;
  int num_errors_ = 0;
  double largest_violation_ = 0.0;
};

}  // namespace optimization
