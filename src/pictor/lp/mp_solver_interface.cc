#include "pictor/lp/mp_solver_interface.h"

#include "base/logging.h"
#include "pictor/lp/mp_solver.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/linear_solver/linear_solver"

namespace optimization {

bool MPSolverInterface::SolutionIsCurrent() const {
  LOG_IF(ERROR, status_ != SOLUTION_IN_SYNC)
      << "The model has been changed since the solution was last computed."
      << " MPSolverInterface::status_ = " << status_;
  return status_ == SOLUTION_IN_SYNC;
}

bool MPSolverInterface::SolutionExists() const { return HasResult("No solution exists."); }

bool MPSolverInterface::BestBoundExists() const {
  return HasResult("No information is available for the best objective bound.");
}

bool MPSolverInterface::HasResult(const char* complaint) const {
  if (result_status_ == MPResultStatus::OPTIMAL || result_status_ == MPResultStatus::FEASIBLE) {
    return true;
  }
  LOG(ERROR) << complaint
             << " MPSolverInterface::result_status_ = " << static_cast<int>(result_status_);
  return false;
}

void MPSolverInterface::WriteModelFile(const std::string& file_name) {
  LOG(WARNING) << "Writing model not implemented in this solver interface.";
}

double MPSolverInterface::ComputeExactConditionNumber() const {
  LOG(ERROR) << "ComputeExactConditionNumber not implemented for " << solver_->ProblemType();
  return 0.0;
}

bool MPSolverInterface::ReadParameterFile(const std::string& file_name) {
  LOG(WARNING) << "ReadParameterFile() not supported by this solver.";
  return false;
}

void MPSolverInterface::ExtractModel() {
  if (status_ != RELOAD_NEEDED) return;
  ExtractVariables();
  ExtractConstraints();
  ExtractObjective();
  last_variable_index_ = solver_->variables().size();
  last_constraint_index_ = solver_->constraints().size();
  status_ = MODEL_IN_SYNC;
}

void MPSolverInterface::ResetExtractionInformation() {
  last_variable_index_ = 0;
  last_constraint_index_ = 0;
  status_ = RELOAD_NEEDED;
}

void MPSolverInterface::ApplyCommonParameters(const MPSolveParameters& parameters) {
  // TRELP_LP has tolerances of its own, which mean something else.
  if (solver_->ProblemType() != MPSolver::TRELP_LP) {
    SetPrimalTolerance(parameters.DoubleValue(MPSolveParameters::PRIMAL_TOLERANCE));
    SetDualTolerance(parameters.DoubleValue(MPSolveParameters::DUAL_TOLERANCE));
  }
  SetPresolve(parameters.IntegerValue(MPSolveParameters::PRESOLVE));
  const int algorithm = parameters.IntegerValue(MPSolveParameters::LP_ALGORITHM);
  if (algorithm != MPSolveParameters::DEFAULT_INTEGER_VALUE) SetLpAlgorithm(algorithm);
}

}  // namespace optimization
