#include "pictor/lp/mp_solution_check.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "pictor/lp/data/norms.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/linear_solver/linear_solver"

namespace optimization {
namespace {

// A linear expression at the solution: summed with compensation, and as a client would sum it.
struct Evaluation {
  double accurate;
  double plain;
};

Evaluation Evaluate(const MPCoefficients& coefficients) {
  trelp::CompensatedSum accurate;
  double plain = 0.0;
  for (const auto& [variable, coefficient] : coefficients) {
    const double term = coefficient * variable->SolutionValue();
    accurate.Add(term);
    plain += term;
  }
  return {accurate.value(), plain};
}

}  // namespace

void MPSolutionCheck::CheckVariable(const MPSolverVariable& variable) {
  const double value = variable.SolutionValue();
  if (std::isnan(value)) {
    LOG_IF(ERROR, Fail(trelp::kInfinity)) << "NaN value for " << variable.DebugText();
    return;
  }
  const double lower = variable.lower_bound();
  const double upper = variable.upper_bound();
  if (std::isfinite(lower) && value < lower - tolerance_) {
    ReportValue(variable, value, "low", lower - value);
  }
  if (std::isfinite(upper) && value > upper + tolerance_) {
    ReportValue(variable, value, "high", value - upper);
  }

  const double fraction = std::abs(value - std::round(value));
  if (variable.integer() && fraction > tolerance_) {
    LOG_IF(ERROR, Fail(fraction)) << "Non-integer value " << value << " for "
                                  << variable.DebugText();
  }
}

void MPSolutionCheck::ReportValue(const MPSolverVariable& variable, double value, const char* side,
                                  double excess) {
  LOG_IF(ERROR, Fail(excess)) << "Value " << value << " too " << side << " for "
                              << variable.DebugText();
}

void MPSolutionCheck::CheckConstraint(const MPSolverConstraint& constraint) {
  const auto [activity, plain] = Evaluate(constraint.coefficients());
  if (std::isnan(activity) || std::isnan(plain)) {
    LOG_IF(ERROR, Fail(trelp::kInfinity)) << "NaN value for " << constraint.DebugText();
    return;
  }
  const double lower = constraint.lower_bound();
  const double upper = constraint.upper_bound();
  if (std::isfinite(lower)) {
    CheckActivity(constraint, activity, "low", activity < lower - tolerance_,
                  plain < lower - tolerance_, lower - activity);
  }
  if (std::isfinite(upper)) {
    CheckActivity(constraint, activity, "high", activity > upper + tolerance_,
                  plain > upper + tolerance_, activity - upper);
  }
}

void MPSolutionCheck::CheckActivity(const MPSolverConstraint& constraint, double activity,
                                    const char* side, bool beyond, bool plain_beyond,
                                    double excess) {
  if (beyond) {
    LOG_IF(ERROR, Fail(excess)) << "Activity " << activity << " too " << side << " for "
                                << constraint.DebugText();
  } else if (plain_beyond && log_failures_) {
    LOG(WARNING) << "Activity " << activity
                 << ", computed with the (inaccurate) standard sum of its "
                 << "terms, is too " << side << " for " << constraint.DebugText();
  }
}

void MPSolutionCheck::CheckObjective(const MPSolverObjective& objective) {
  const auto [accurate, plain] = Evaluate(objective.coefficients());
  const double value = objective.Value();
  if (!WithinTolerance(value, accurate)) {
    LOG_IF(ERROR, Fail(std::abs(accurate - value)))
        << "Objective value " << value << " isn't accurate, it should be " << accurate
        << " (delta=" << accurate - value << ").";
  } else if (!WithinTolerance(value, plain) && log_failures_) {
    LOG(WARNING) << "Objective value " << value << " doesn't correspond to the value computed with "
                 << "the standard (and therefore inaccurate) sum of its terms.";
  }
}

bool MPSolutionCheck::Conclude() const {
  LOG_IF(ERROR, num_errors_ > 0 && log_failures_)
      << "There were " << num_errors_ << " errors above the tolerance (" << tolerance_
      << "), the largest was " << largest_violation_;
  return num_errors_ == 0;
}

bool MPSolutionCheck::Fail(double violation) {
  ++num_errors_;
  largest_violation_ = std::max(largest_violation_, violation);
  return log_failures_;
}

bool MPSolutionCheck::WithinTolerance(double x, double y) const {
  if (std::isinf(x) || std::isinf(y)) return x == y;
  return std::abs(x - y) <= tolerance_ * std::max({1.0, std::abs(x), std::abs(y)});
}

}  // namespace optimization
