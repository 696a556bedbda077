// States and solves a linear program:
//
//   MPSolver solver("Example", MPSolver::TRELP_LP);
//   MPSolverVariable* x = solver.NewContinuousVariable(0, MPSolver::kInfinity, "x");
//   solver.NewUnnamedRowConstraint(3, 5)->SetVariableCoefficient(x, 2);   // 3 <= 2 x <= 5
//   solver.Objective().SetVariableCoefficient(x, 1);
//   if (solver.Solve() == MPResultStatus::OPTIMAL) Use(x->SolutionValue());  // 1.5
//
// The solver owns its variables and constraints, and belongs to one thread at a time.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pictor/lp/mp_model.h"
#include "pictor/lp/mp_solve_parameters.h"
#include "pictor/lp/mp_solver_interface.h"

namespace optimization {

// Process-wide settings: whether Solve() runs CheckSolution() on an optimum, and whether that logs.
extern bool check_solution_after_solve;
extern bool log_check_failures;

class MPSolver {
 public:
  enum OptimizationProblemType : int { TRELP_LP = 2 };

  static constexpr double kInfinity = std::numeric_limits<double>::infinity();

  // Any type but TRELP_LP is fatal.
  MPSolver(std::string name, OptimizationProblemType problem_type);
  // Destruction does not clear the model first: the notifications that clearing sends would reach
  // only the back end that is deleted with it.
  MPSolver(const MPSolver&) = delete;
  MPSolver& operator=(const MPSolver&) = delete;

  const std::string& name() const { return name_; }
  OptimizationProblemType ProblemType() const { return problem_type_; }

  // An empty name is replaced by one made of the index; a name that is taken is fatal. The back end
  // treats an integer variable as continuous; only reading its value rounds it.
  MPSolverVariable* NewVariable(double lower, double upper, bool integer, const std::string& name);
  MPSolverVariable* NewContinuousVariable(double lower, double upper, const std::string& name);
  MPSolverConstraint* NewRowConstraint(double lower, double upper, const std::string& name);
  MPSolverConstraint* NewUnnamedRowConstraint(double lower, double upper);

  // At first zero, and minimised.
  MPSolverObjective& Objective() { return objective_; }
  const MPSolverObjective& Objective() const { return objective_; }

  const std::vector<std::unique_ptr<MPSolverVariable>>& variables() const { return variables_; }
  const std::vector<std::unique_ptr<MPSolverConstraint>>& constraints() const {
    return constraints_;
  }

  // Deletes all variables and constraints, and clears the objective.
  void Clear();

  // Values can be read after OPTIMAL or FEASIBLE, until the model changes.
  MPResultStatus Solve(const MPSolveParameters& parameters = MPSolveParameters());

  // Whether the current solution satisfies the model within the tolerance; a negative one counts
  // as infinite.
  bool CheckSolution(double tolerance, bool log_failures) const;

  MPSolverInterface& interface() { return *interface_; }

 private:
  using NameIndex = std::unordered_map<std::string, int>;

  bool HasContradictoryBounds() const;

  const std::string name_;
  const OptimizationProblemType problem_type_;
  const std::unique_ptr<MPSolverInterface> interface_;
  MPSolverObjective objective_;
  std::vector<std::unique_ptr<MPSolverVariable>> variables_;
  std::vector<std::unique_ptr<MPSolverConstraint>> constraints_;
  NameIndex variable_name_index_;
  NameIndex constraint_name_index_;
};

}  // namespace optimization
