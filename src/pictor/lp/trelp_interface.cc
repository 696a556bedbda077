#include "pictor/lp/trelp_interface.h"

#include <optional>

#include "base/logging.h"
#include "pictor/lp/mp_solver.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/linear_solver/trelp_interface"

namespace optimization {
namespace {

using trelp::ProblemStatus;

MPResultStatus ResultOf(ProblemStatus status) {
  switch (status) {
    case ProblemStatus::OPTIMAL:
      return MPResultStatus::OPTIMAL;
    case ProblemStatus::PRIMAL_FEASIBLE:
      return MPResultStatus::FEASIBLE;
    case ProblemStatus::PRIMAL_INFEASIBLE:
    case ProblemStatus::DUAL_UNBOUNDED:
      return MPResultStatus::INFEASIBLE;
    case ProblemStatus::PRIMAL_UNBOUNDED:
      return MPResultStatus::UNBOUNDED;
    case ProblemStatus::INIT:
    case ProblemStatus::DUAL_FEASIBLE:
      return MPResultStatus::NOT_SOLVED;
    case ProblemStatus::DUAL_INFEASIBLE:
    case ProblemStatus::INFEASIBLE_OR_UNBOUNDED:
    case ProblemStatus::ABNORMAL:
    case ProblemStatus::INVALID_PROBLEM:
    case ProblemStatus::IMPRECISE:
      return MPResultStatus::ABNORMAL;
  }
  LOG(ERROR) << "Invalid trelp::ProblemStatus " << trelp::ProblemStatusName(status);
  return MPResultStatus::ABNORMAL;
}

template <typename Status>
MPBasisStatus BasisStatusOf(Status status, const char* kind, std::string (*name_of)(Status)) {
  switch (status) {
    case Status::BASIC:
      return MPBasisStatus::BASIC;
    case Status::FIXED_VALUE:
      return MPBasisStatus::FIXED_VALUE;
    case Status::AT_LOWER_BOUND:
      return MPBasisStatus::AT_LOWER_BOUND;
    case Status::AT_UPPER_BOUND:
      return MPBasisStatus::AT_UPPER_BOUND;
    case Status::FREE:
      return MPBasisStatus::FREE;
  }
  LOG(ERROR) << "Unknown " << kind << " status: " << name_of(status);
  return MPBasisStatus::FREE;
}

// Any value but the one that leaves the choice to the back end is logged.
void RejectUnlessDefault(int param, double value) {
  LOG_IF(WARNING, value != MPSolveParameters::DEFAULT_DOUBLE_VALUE)
      << "Trying to set a supported parameter: " << param << " to an unsupported value: " << value;
}

// Reads a setting that has one value for off and one for on.
std::optional<bool> ReadSwitch(int param, int value, int off, int on) {
  if (value == off || value == on) return value == on;
  RejectUnlessDefault(param, value);
  return std::nullopt;
}

}  // namespace

MPResultStatus TRELPInterface::SolveModel(const MPSolveParameters& parameters) {
  ResetBackEnd();
  ExtractModel();
  ApplyParameters(parameters);
  linear_program_.SetMaximization(maximize_);
  linear_program_.CleanUp();

  lp_solver_.SetParameters(parameters_);
  TimeLimit time_limit(parameters_.time_limit_seconds(), parameters_.work_limit(),
                       &interrupt_solve_);
  result_status_ = ResultOf(lp_solver_.SolveWithTimeLimit(linear_program_, &time_limit));
  WriteSolutionIntoModel();
  status_ = SOLUTION_IN_SYNC;
  return result_status_;
}

void TRELPInterface::ResetBackEnd() {
  ResetExtractionInformation();
  linear_program_.Clear();
  interrupt_solve_ = false;
}

bool TRELPInterface::RequestInterrupt() {
  interrupt_solve_ = true;
  return true;
}

// Names are unique, so each variable and constraint gets the column or row of its own index.
void TRELPInterface::ExtractVariables() {
  for (const auto& variable : solver_->variables()) {
    const int col = linear_program_.FindOrCreateVariable(variable->name());
    linear_program_.SetVariableBounds(col, {variable->lower_bound(), variable->upper_bound()});
  }
}

void TRELPInterface::ExtractConstraints() {
  for (const auto& constraint : solver_->constraints()) {
    const int row = linear_program_.FindOrCreateConstraint(constraint->name());
    linear_program_.SetConstraintBounds(row,
                                        {constraint->lower_bound(), constraint->upper_bound()});
    for (const auto& [variable, coefficient] : constraint->coefficients()) {
      linear_program_.SetCoefficient(row, variable->index(), coefficient);
    }
  }
}

void TRELPInterface::ExtractObjective() {
  for (const auto& [variable, coefficient] : solver_->Objective().coefficients()) {
    linear_program_.SetObjectiveCoefficient(variable->index(), coefficient);
  }
}

void TRELPInterface::WriteSolutionIntoModel() {
  objective_value_ = lp_solver_.objective_value();
  for (const auto& variable : solver_->variables()) {
    variable->solution_value_ = lp_solver_.primal_values()[variable->index()];
    variable->reduced_cost_ = lp_solver_.reduced_costs()[variable->index()];
  }
  for (const auto& constraint : solver_->constraints()) {
    constraint->dual_value_ = lp_solver_.dual_values()[constraint->index()];
  }
}

void TRELPInterface::OnVariableIntegerChanged(int index, bool integer) {
  LOG(WARNING) << "Trelp doesn't deal with integer variables.";
}

MPBasisStatus TRELPInterface::RowStatus(int index) const {
  return BasisStatusOf(lp_solver_.constraint_statuses()[index], "constraint",
                       trelp::ConstraintStatusName);
}

MPBasisStatus TRELPInterface::ColumnStatus(int index) const {
  return BasisStatusOf(lp_solver_.variable_statuses()[index], "variable",
                       trelp::VariableStatusName);
}

int64_t TRELPInterface::NodeCount() const {
  LOG(ERROR) << "Number of nodes only available for discrete problems";
  return -1;
}

double TRELPInterface::BestObjectiveBound() const {
  LOG(ERROR) << "Best objective bound only available for discrete problems";
  return maximize_ ? -trelp::kInfinity : trelp::kInfinity;
}

void TRELPInterface::ApplyParameters(const MPSolveParameters& parameters) {
  parameters_.Clear();
  ApplyCommonParameters(parameters);
  SetScaling(parameters.IntegerValue(MPSolveParameters::SCALING));
  parameters_.MergeFrom(parameters.trelp_parameters);
}

void TRELPInterface::SetSpareDoubleParam(double value) {
  RejectUnlessDefault(MPSolveParameters::SPARE_DOUBLE_PARAM, value);
}

void TRELPInterface::SetPrimalTolerance(double value) {
  RejectUnlessDefault(MPSolveParameters::PRIMAL_TOLERANCE, value);
}

void TRELPInterface::SetDualTolerance(double value) {
  RejectUnlessDefault(MPSolveParameters::DUAL_TOLERANCE, value);
}

void TRELPInterface::SetPresolve(int value) {
  if (const auto on = ReadSwitch(MPSolveParameters::PRESOLVE, value, 0, 1)) {
    parameters_.set_enable_presolve(*on);
  }
}

void TRELPInterface::SetScaling(int value) {
  if (const auto on = ReadSwitch(MPSolveParameters::SCALING, value, 0, 1)) {
    parameters_.set_enable_scaling(*on);
  }
}

void TRELPInterface::SetLpAlgorithm(int value) {
  if (const auto dual = ReadSwitch(MPSolveParameters::LP_ALGORITHM, value,
                                   MPSolveParameters::PRIMAL_SIMPLEX_ALGORITHM,
                                   MPSolveParameters::DUAL_SIMPLEX_ALGORITHM)) {
    parameters_.set_run_dual_simplex(*dual);
  }
}

}  // namespace optimization
