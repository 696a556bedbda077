#include "pictor/lp/mp_model.h"

#include <cmath>
#include <optional>

#include "base/numeric.h"
#include "base/strings.h"
#include "pictor/lp/mp_solver_interface.h"

namespace optimization {
namespace {

using base::FormatToString;

// Returns the old coefficient, or nothing when there was nothing to store.
std::optional<double> StoreCoefficient(const MPSolverVariable* variable, double coefficient,
                                       MPCoefficients& coefficients) {
  if (variable == nullptr) return std::nullopt;
  if (coefficient == 0.0) {
    const auto entry = coefficients.find(variable);
    if (entry == coefficients.end() || entry->second == 0.0) return std::nullopt;
  }
  return std::exchange(coefficients[variable], coefficient);
}

}  // namespace

bool MPBoundedItem::StoreBounds(double lower, double upper) {
  const bool changed = lower != lower_bound_ || upper != upper_bound_;
  lower_bound_ = lower;
  upper_bound_ = upper;
  return changed;
}

bool MPBoundedItem::AdmitsNoValue() const {
  return lower_bound_ == HUGE_VAL || upper_bound_ == -HUGE_VAL || lower_bound_ > upper_bound_;
}

void MPSolverVariable::SetBounds(double lower, double upper) {
  if (StoreBounds(lower, upper) && interface_->VariableIsExtracted(index())) {
    interface_->OnVariableBoundsChanged(index(), lower, upper);
  }
}

double MPSolverVariable::SolutionValue() const {
  if (!interface_->CurrentSolutionExists()) return 0.0;
  return integer_ ? std::round(solution_value_) : solution_value_;
}

std::string MPSolverVariable::DebugText() const {
  return base::StrCat("Variable '", name(), "': domain = ", DomainText());
}

std::string MPSolverVariable::DomainText() const {
  const double lower = lower_bound();
  const double upper = upper_bound();
  if (AdmitsNoValue()) return "∅";
  if (integer_ && upper - lower <= 1.0) {
    // Saturated, since a bound beyond the range of long long has no such integer to convert to.
    const auto first = base::SaturatingCast<long long>(std::ceil(lower));
    const auto last = base::SaturatingCast<long long>(std::floor(upper));
    if (first > last) return "∅";
    return first == last ? FormatToString("{ %lld }", first)
                         : FormatToString("{ %lld, %lld }", first, last);
  }
  if (lower == upper) return FormatToString("{ %f }", lower);
  return base::StrCat(integer_ ? "Integer" : "Real", " in ",
                      std::isinf(lower) ? "]-∞" : FormatToString("[%f", lower), ", ",
                      std::isinf(upper) ? "+∞[" : FormatToString("%f]", upper));
}

void MPSolverConstraint::SetBounds(double lower, double upper) {
  if (StoreBounds(lower, upper) && interface_->ConstraintIsExtracted(index())) {
    interface_->OnConstraintBoundsChanged(index(), lower, upper);
  }
}

void MPSolverConstraint::SetVariableCoefficient(const MPSolverVariable* variable,
                                                double coefficient) {
  if (const auto old = StoreCoefficient(variable, coefficient, coefficients_)) {
    interface_->OnCoefficientChanged(*this, *variable, coefficient, *old);
  }
}

std::string MPSolverConstraint::DebugText() const {
  const double lower = lower_bound();
  const double upper = upper_bound();
  const std::string prefix = base::StrCat("Constraint '", name(), "': ");
  if (AdmitsNoValue()) return prefix + "ALWAYS FALSE";
  if (std::isinf(lower) && std::isinf(upper)) return prefix + "ALWAYS TRUE";

  const std::string subject = prefix + "<linear expr>";
  if (lower == upper) return subject + FormatToString(" = %f", lower);
  if (std::isinf(lower)) return subject + FormatToString(" ≤ %f", upper);
  if (std::isinf(upper)) return subject + FormatToString(" ≥ %f", lower);
  return subject + FormatToString(" ∈ [%f, %f]", lower, upper);
}

void MPSolverObjective::SetVariableCoefficient(const MPSolverVariable* variable,
                                               double coefficient) {
  if (StoreCoefficient(variable, coefficient, coefficients_)) {
    interface_->OnObjectiveCoefficientChanged(*variable, coefficient);
  }
}

void MPSolverObjective::SetDirection(bool maximize) {
  interface_->set_maximize(maximize);
  interface_->OnDirectionChanged(maximize);
}

void MPSolverObjective::Clear() {
  interface_->OnObjectiveCleared();
  coefficients_.clear();
  SetDirection(/*maximize=*/false);
}

double MPSolverObjective::Value() const { return interface_->ObjectiveValue(); }

}  // namespace optimization
