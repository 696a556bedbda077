#include "pictor/lp/mp_solver.h"

#include <utility>

#include "base/logging.h"
#include "base/strings.h"
#include "pictor/lp/mp_solution_check.h"
#include "pictor/lp/trelp_interface.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/linear_solver/linear_solver"

namespace optimization {

bool check_solution_after_solve = false;
bool log_check_failures = true;

namespace {

// Enters the next variable or constraint, and returns the name that it gets.
std::string RegisterName(const std::string& wanted, const char* automatic_prefix,
                         std::unordered_map<std::string, int>& indices) {
  const int index = static_cast<int>(indices.size());
  const std::string name =
      wanted.empty() ? base::FormatToString("%s%09d", automatic_prefix, index) : wanted;
  CHECK_WITH_TEXT(indices.emplace(name, index).second, "InsertIfNotPresent(collection, key, data)")
      << "duplicate key: " << name;
  return name;
}

}  // namespace

MPSolver::MPSolver(std::string name, OptimizationProblemType problem_type)
    : name_(std::move(name)),
      problem_type_(problem_type),
      interface_(std::make_unique<TRELPInterface>(this)),
      objective_(interface_.get()) {
  LOG_IF(FATAL, problem_type != TRELP_LP) << "Linear solver not recognized.";
}

MPSolverVariable* MPSolver::NewVariable(double lower, double upper, bool integer,
                                        const std::string& name) {
  variables_.push_back(std::make_unique<MPSolverVariable>(
      variables_.size(), lower, upper, integer, RegisterName(name, "auto_v_", variable_name_index_),
      interface_.get()));
  interface_->OnVariableAdded(*variables_.back());
  return variables_.back().get();
}

MPSolverVariable* MPSolver::NewContinuousVariable(double lower, double upper,
                                                  const std::string& name) {
  return NewVariable(lower, upper, /*integer=*/false, name);
}

MPSolverConstraint* MPSolver::NewRowConstraint(double lower, double upper,
                                               const std::string& name) {
  constraints_.push_back(std::make_unique<MPSolverConstraint>(
      constraints_.size(), lower, upper, RegisterName(name, "auto_c_", constraint_name_index_),
      interface_.get()));
  interface_->OnConstraintAdded(*constraints_.back());
  return constraints_.back().get();
}

MPSolverConstraint* MPSolver::NewUnnamedRowConstraint(double lower, double upper) {
  return NewRowConstraint(lower, upper, "");
}

void MPSolver::Clear() {
  objective_.Clear();
  variables_.clear();
  constraints_.clear();
  variable_name_index_.clear();
  constraint_name_index_.clear();
  interface_->ResetBackEnd();
}

MPResultStatus MPSolver::Solve(const MPSolveParameters& parameters) {
  if (HasContradictoryBounds()) {
    interface_->set_result_status(MPResultStatus::INFEASIBLE);
  } else if (interface_->SolveModel(parameters) == MPResultStatus::OPTIMAL &&
             check_solution_after_solve) {
    const double tolerance = parameters.DoubleValue(MPSolveParameters::PRIMAL_TOLERANCE);
    if (!CheckSolution(tolerance, log_check_failures)) {
      interface_->set_result_status(MPResultStatus::ABNORMAL);
    }
  }
  return interface_->result_status();
}

bool MPSolver::CheckSolution(double tolerance, bool log_failures) const {
  MPSolutionCheck check(tolerance < 0.0 ? kInfinity : tolerance, log_failures);
  for (const auto& variable : variables_) check.CheckVariable(*variable);
  for (const auto& constraint : constraints_) check.CheckConstraint(*constraint);
  check.CheckObjective(objective_);
  return check.Conclude();
}

bool MPSolver::HasContradictoryBounds() const {
  bool found = false;
  for (const auto& constraint : constraints_) {
    if (!(constraint->lower_bound() > constraint->upper_bound())) continue;
    LOG(WARNING) << "Constraint " << constraint->name() << " (" << constraint->index()
                 << ") has contradictory bounds: lower bound = " << constraint->lower_bound()
                 << " upper bound = " << constraint->upper_bound();
    found = true;
  }
  return found;
}

}  // namespace optimization
