// Small linear programs, decoded from the bytes, solved under the facade's defaults and under every
// parameter setting that the tests use, and each answer judged against GLPK's simplex in exact
// rational arithmetic, proved on the numbers as written: an optimum only at the true value (within
// twice the setting's own check tolerance) and at a point that meets every row and bound within
// that tolerance and has the claimed objective, an infeasible or unbounded program only where it is
// so, and every solve ends. A wrong answer prints the program and aborts.
//
// The bytes: the shape (up to 6 columns and 6 rows) and the direction and the objective's constant;
// then for each column its cost and bounds, and for each row its bounds and coefficients, each a
// byte that picks from a short table of numbers from 1e-15 to 1e300 of either sign, or an infinite
// bound. Missing bytes read as 0.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "pictor/lp/driver/lp_solver.h"
#include "pictor/lp/mp_solver.h"
#include "tests/support/lp/claims.h"
#include "tests/support/lp/program_text.h"
#include "tests/support/lp/settings.h"
#include "tests/support/lp_glpk/glpk_program.h"

namespace optimization::trelp {
namespace {

constexpr double kMagnitudes[] = {1,    2,   3,   4,    8,    0.25, 1e-15, 1e-12, 1e-7,
                                  1e-5, 1e8, 1e9, 1e15, 1e18, 3e38, 1e250, 1e300};
constexpr int kNumMagnitudes = sizeof(kMagnitudes) / sizeof(kMagnitudes[0]);
constexpr int kMaxColumns = 6;
constexpr int kMaxRows = 6;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  int Next() { return position_ < size_ ? data_[position_++] : 0; }

  // 0, or a magnitude of the table with a sign.
  double Number() {
    const int pick = Next() % (2 * kNumMagnitudes + 1);
    if (pick == 0) return 0.0;
    const double magnitude = kMagnitudes[(pick - 1) / 2];
    return pick % 2 == 0 ? -magnitude : magnitude;
  }

  // Half of the coefficients are 0.
  double Coefficient() { return Next() % 2 == 0 ? 0.0 : Number(); }

  // Each side is infinite one time in four.
  Bounds SomeBounds() {
    const int kind = Next();
    double lower = kind % 4 == 0 ? -kInfinity : Number();
    double upper = (kind / 4) % 4 == 0 ? kInfinity : Number();
    if (lower > upper) std::swap(lower, upper);
    return {lower, upper};
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

LinearProgram Decode(Bytes& bytes) {
  const int shape = bytes.Next();
  const int num_cols = 1 + shape % kMaxColumns;
  const int num_rows = (shape / kMaxColumns) % (kMaxRows + 1);
  LinearProgram lp;
  lp.SetMaximization(bytes.Next() % 2 == 1);
  lp.SetObjectiveOffset(bytes.Number());
  for (int col = 0; col < num_cols; ++col) {
    lp.CreateNewVariable();
    lp.SetObjectiveCoefficient(col, bytes.Number());
    lp.SetVariableBounds(col, bytes.SomeBounds());
  }
  for (int row = 0; row < num_rows; ++row) {
    lp.SetConstraintBounds(lp.CreateNewConstraint(), bytes.SomeBounds());
    for (int col = 0; col < num_cols; ++col) lp.SetCoefficient(row, col, bytes.Coefficient());
  }
  lp.CleanUp();
  return lp;
}

// GLPK's exact optimum comes back through doubles: values past the largest double make it NaN, and
// then it says nothing of the optimum.
bool IsUndecided(const ExactAnswer& exact) {
  return exact.kind == ExactAnswer::kUndecided ||
         (exact.kind == ExactAnswer::kOptimal && std::isnan(exact.objective));
}

Truth TruthOf(const ExactAnswer& exact) {
  switch (exact.kind) {
    case ExactAnswer::kOptimal:
      return {Truth::kOptimal, exact.objective, exact.uncertainty};
    case ExactAnswer::kInfeasible:
      return {Truth::kInfeasible, 0.0, 0.0, exact.prices_feasible};
    default:
      return {Truth::kUnbounded};
  }
}

[[noreturn]] void Fail(const std::string& setting, int index, const LinearProgram& lp,
                       const std::string& fault) {
  std::fprintf(stderr, "%s under %s\n%s", fault.c_str(), setting.c_str(),
               SmallProgramText("found", index, lp).c_str());
  std::abort();
}

// The program must have no objective constant, which the facade cannot hold.
Claim SolveThroughFacade(const LinearProgram& lp, DenseVector& values) {
  MPSolver solver("Fuzzed", MPSolver::TRELP_LP);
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

void JudgeEverySolve(const uint8_t* data, size_t size) {
  Bytes bytes(data, size);
  const LinearProgram lp = Decode(bytes);
  const ExactAnswer exact = SolveExactlyWithGlpk(lp);
  if (IsUndecided(exact)) return;
  const Truth truth = TruthOf(exact);

  // The facade holds no objective constant: it is judged on the program without one.
  LinearProgram without_constant;
  without_constant.CopyFrom(lp);
  without_constant.SetObjectiveOffset(0.0);
  const ExactAnswer exact_without_constant = SolveExactlyWithGlpk(without_constant);
  DenseVector facade_values(lp.num_cols());
  const Claim facade = SolveThroughFacade(without_constant, facade_values);
  const std::string fault =
      IsUndecided(exact_without_constant)
          ? ""
          : WrongClaim(without_constant, facade, TruthOf(exact_without_constant));
  if (!fault.empty()) Fail("the facade's defaults", 0, without_constant, fault);

  std::vector<NamedSetting> settings = AllSettings();
  settings.push_back({"the camera path's setting", CameraPathSetting()});
  for (int index = 0; index < static_cast<int>(settings.size()); ++index) {
    LPSolver solver;
    solver.SetParameters(settings[index].parameters);
    TimeLimit time_limit;
    const ProblemStatus status = solver.SolveWithTimeLimit(lp, &time_limit);
    const Claim claim = {status, solver.objective_value(), &solver.primal_values(),
                         settings[index].parameters.solution_check_tolerance()};
    const std::string wrong = WrongClaim(lp, claim, truth);
    if (!wrong.empty()) Fail(settings[index].name, index, lp, wrong);
  }
}

}  // namespace
}  // namespace optimization::trelp

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  optimization::trelp::JudgeEverySolve(data, size);
  return 0;
}
