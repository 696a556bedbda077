#include "tests/support/lp_judge/every_solve.h"

#include <cmath>
#include <ctime>
#include <map>
#include <memory>

#include "pictor/lp/driver/lp_solver.h"
#include "pictor/lp/mp_solver.h"
#include "tests/support/lp/settings.h"
#include "tests/support/lp_glpk/glpk_program.h"

namespace optimization::trelp {
namespace {

double ProcessorSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + 1e-9 * now.tv_nsec;
}

// The settings in the order of their indices, the camera path's last.
const std::vector<NamedSetting>& Settings() {
  static const auto* const settings = [] {
    auto* all = new std::vector<NamedSetting>(AllSettings());
    all->push_back({"the camera path's setting", CameraPathSetting()});
    return all;
  }();
  return *settings;
}

// The program must have no objective constant, which the facade cannot hold.
Claim SolveThroughFacade(const LinearProgram& lp, DenseVector& values) {
  MPSolver solver("Judged", MPSolver::TRELP_LP);
  std::vector<MPSolverVariable*> variables;
  for (int col = 0; col < lp.num_cols(); ++col) {
    const Bounds bounds = lp.VariableBounds(col);
    variables.push_back(solver.NewContinuousVariable(bounds.lower, bounds.upper, ""));
    solver.Objective().SetVariableCoefficient(variables.back(), lp.Cost(col));
  }
  solver.Objective().SetDirection(lp.maximize());
  std::vector<MPSolverConstraint*> constraints;
  for (int row = 0; row < lp.num_rows(); ++row) {
    const Bounds bounds = lp.ConstraintBounds(row);
    constraints.push_back(solver.NewUnnamedRowConstraint(bounds.lower, bounds.upper));
  }
  for (int col = 0; col < lp.num_cols(); ++col) {
    for (const auto [row, a] : lp.Column(col)) {
      constraints[row]->SetVariableCoefficient(variables[col], a);
    }
  }
  const MPResultStatus result = solver.Solve();
  ProblemStatus status = ProblemStatus::ABNORMAL;
  if (result == MPResultStatus::OPTIMAL) status = ProblemStatus::OPTIMAL;
  if (result == MPResultStatus::FEASIBLE) status = ProblemStatus::PRIMAL_FEASIBLE;
  if (result == MPResultStatus::INFEASIBLE) status = ProblemStatus::PRIMAL_INFEASIBLE;
  if (result == MPResultStatus::UNBOUNDED) status = ProblemStatus::PRIMAL_UNBOUNDED;
  if (status == ProblemStatus::PRIMAL_UNBOUNDED) {
    // The facade keeps no point then; the driver under the same defaults gives the one it found.
    LPSolver driver;
    TimeLimit time_limit;
    if (driver.SolveWithTimeLimit(lp, &time_limit) != status) return {status, 0.0};
    values = driver.primal_values();
    return {status, 0.0, &values};
  }
  if (status != ProblemStatus::OPTIMAL && status != ProblemStatus::PRIMAL_FEASIBLE) {
    return {status, 0.0};
  }
  // A feasible point is judged as the driver's is: on a program infeasible only by rounding, it
  // must meet every row and bound within the tolerance.
  for (int col = 0; col < lp.num_cols(); ++col) values[col] = variables[col]->SolutionValue();
  return {status, solver.Objective().Value(), &values};
}

LinearProgram WithoutConstant(const LinearProgram& lp) {
  LinearProgram copy;
  copy.CopyFrom(lp);
  copy.SetObjectiveOffset(0.0);
  return copy;
}

}  // namespace

namespace {

// Whether a ray within a tolerance gains beyond it, decided once for each tolerance asked.
std::function<bool(double)> RayWithinTheToleranceOf(const LinearProgram& lp) {
  auto program = std::make_shared<LinearProgram>();
  program->CopyFrom(lp);
  auto known = std::make_shared<std::map<double, bool>>();
  return [program, known](double tolerance) {
    const auto found = known->find(tolerance);
    if (found != known->end()) return found->second;
    const bool gains = GainsAlongARayWithinTheTolerance(*program, tolerance);
    known->emplace(tolerance, gains);
    return gains;
  };
}

}  // namespace

std::optional<Truth> ExactTruth(const LinearProgram& lp) {
  const ExactAnswer exact = SolveExactlyWithGlpk(lp);
  switch (exact.kind) {
    case ExactAnswer::kOptimal:
      // Values past the largest double make the optimum NaN, which says nothing of it.
      if (std::isnan(exact.objective)) return std::nullopt;
      return Truth{Truth::kOptimal, exact.objective, exact.uncertainty, false,
                   RayWithinTheToleranceOf(lp)};
    case ExactAnswer::kInfeasible:
      return Truth{Truth::kInfeasible, 0.0, 0.0, exact.prices_feasible,
                   RayWithinTheToleranceOf(lp)};
    case ExactAnswer::kUnbounded:
      return Truth{Truth::kUnbounded};
    default:
      return std::nullopt;
  }
}

std::optional<ProgramTruths> ExactTruths(const LinearProgram& lp) {
  const std::optional<Truth> program = ExactTruth(lp);
  if (!program) return std::nullopt;
  if (lp.objective_offset() == 0.0) return ProgramTruths{*program, program};
  return ProgramTruths{*program, ExactTruth(WithoutConstant(lp))};
}

void SearchRaysOf(const LinearProgram& lp, ProgramTruths& truths) {
  if (truths.program.kind != Truth::kUnbounded) {
    truths.program.gains_along_a_ray_within = RayWithinTheToleranceOf(lp);
  }
  if (truths.without_constant && truths.without_constant->kind != Truth::kUnbounded) {
    truths.without_constant->gains_along_a_ray_within =
        lp.objective_offset() == 0.0 ? truths.program.gains_along_a_ray_within
                                     : RayWithinTheToleranceOf(WithoutConstant(lp));
  }
}

int CameraSetting() { return Size(Settings()) - 1; }

std::string SettingName(int setting) {
  return setting == kFacadeSetting ? "the facade's defaults" : Settings()[setting].name;
}

LinearProgram ProgramOfSetting(const LinearProgram& lp, int setting) {
  if (setting == kFacadeSetting) return WithoutConstant(lp);
  LinearProgram copy;
  copy.CopyFrom(lp);
  return copy;
}

std::vector<JudgedSolve> JudgeEverySolve(const LinearProgram& lp, const ProgramTruths& truths) {
  std::vector<JudgedSolve> solves;
  if (truths.without_constant) {
    const LinearProgram without_constant = WithoutConstant(lp);
    DenseVector values(lp.num_cols());
    const double start = ProcessorSeconds();
    const Claim claim = SolveThroughFacade(without_constant, values);
    const double seconds = ProcessorSeconds() - start;
    solves.push_back({kFacadeSetting, claim.status, claim.objective,
                      WrongClaim(without_constant, claim, *truths.without_constant), seconds});
  }
  for (int setting = 0; setting < Size(Settings()); ++setting) {
    const TrelpParameters& parameters = Settings()[setting].parameters;
    LPSolver solver;
    solver.SetParameters(parameters);
    TimeLimit time_limit;
    const double start = ProcessorSeconds();
    const ProblemStatus status = solver.SolveWithTimeLimit(lp, &time_limit);
    const double seconds = ProcessorSeconds() - start;
    const Claim claim = {status, solver.objective_value(), &solver.primal_values(),
                         parameters.solution_check_tolerance()};
    solves.push_back(
        {setting, status, claim.objective, WrongClaim(lp, claim, truths.program), seconds});
  }
  return solves;
}

}  // namespace optimization::trelp
