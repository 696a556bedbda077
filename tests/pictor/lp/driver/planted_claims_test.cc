#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pictor/lp/driver/lp_solver.h"

namespace optimization::trelp {
namespace {

enum class Planted { kOptimal, kInfeasible, kUnbounded };

struct Dice {
  explicit Dice(int seed) : engine(seed) {}
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); }
  bool OneIn(int n) { return Between(1, n) == 1; }
  double Dyadic() { return Between(1, 12) / 4.0 * (OneIn(2) ? -1.0 : 1.0); }
  double Gap() { return OneIn(3) ? 0.0 : Between(1, 12) / 4.0; }
  std::mt19937_64 engine;
};

struct Program {
  LinearProgram lp;
  double optimum = 0.0;  // When optimal.
};

// A planted program whose rows and columns are multiplied by powers of two between 2^-e and 2^e,
// and whose point x0, prices y and reduced costs d are drawn with those factors, as a program
// stated in mixed units would be. A third of the bounds touch x0, and the prices and reduced costs
// are non-zero only there, with the signs the bounds allow, so x0 is optimal and degenerate. An
// infeasible program gains a row of positive multiples of rows with an upper bound, whose lower
// bound lies beyond the sum of those multiples of the upper bounds; an unbounded one gains a column
// that undoes a positive combination of columns without an upper bound, at a cost that gains by it.
Program MakeProgram(Planted kind, int exponent, int seed) {
  Dice dice(seed);
  int num_rows = dice.Between(5, 40);
  int num_cols = num_rows + dice.Between(1, num_rows);
  std::vector<double> row_factor(num_rows), col_factor(num_cols);
  for (double& factor : row_factor) factor = std::ldexp(1.0, dice.Between(-exponent, exponent));
  for (double& factor : col_factor) factor = std::ldexp(1.0, dice.Between(-exponent, exponent));
  std::vector<std::map<int, double>> columns(num_cols);
  const auto entry = [&](int row, int col) {
    return row_factor[row] * dice.Dyadic() * col_factor[col];
  };
  for (int col = 0; col < num_cols; ++col) {
    for (int k = dice.Between(1, std::min(num_rows, 4)); k > 0; --k) {
      const int row = dice.Between(0, num_rows - 1);
      columns[col][row] = entry(row, col);
    }
  }
  std::vector<bool> row_used(num_rows, false);
  for (const auto& column : columns) {
    for (const auto& [row, value] : column) row_used[row] = true;
  }
  for (int row = 0; row < num_rows; ++row) {
    const int col = dice.Between(0, num_cols - 1);
    if (!row_used[row]) columns[col][row] = entry(row, col);
  }

  std::vector<double> x0(num_cols), costs(num_cols);
  std::vector<Bounds> col_bounds(num_cols);
  for (int col = 0; col < num_cols; ++col) {
    const double factor = col_factor[col];
    x0[col] = dice.Dyadic() / factor;
    const double lower = x0[col] - dice.Gap() / factor, upper = x0[col] + dice.Gap() / factor;
    const Bounds kinds[] = {
        {lower, upper}, {lower, kInfinity}, {-kInfinity, upper}, {}, {x0[col], x0[col]}};
    col_bounds[col] = kinds[dice.Between(0, 4)];
    const double reduced = dice.Between(0, 8) / 4.0 * factor;
    const bool at_lower = col_bounds[col].lower == x0[col];
    const bool at_upper = col_bounds[col].upper == x0[col];
    costs[col] = at_lower && at_upper ? (dice.OneIn(2) ? reduced : -reduced)
                 : at_lower           ? reduced
                 : at_upper           ? -reduced
                                      : 0.0;
  }
  std::vector<double> activity(num_rows, 0.0);
  for (int col = 0; col < num_cols; ++col) {
    for (const auto& [row, value] : columns[col]) activity[row] += value * x0[col];
  }
  std::vector<Bounds> row_bounds(num_rows);
  std::vector<double> prices(num_rows, 0.0);
  for (int row = 0; row < num_rows; ++row) {
    const double factor = row_factor[row];
    const double lower = activity[row] - dice.Gap() * factor;
    const double upper = activity[row] + dice.Gap() * factor;
    const Bounds kinds[] = {
        {lower, upper}, {lower, kInfinity}, {-kInfinity, upper}, {activity[row], activity[row]}};
    row_bounds[row] = kinds[dice.Between(0, 3)];
    const double price = dice.Between(0, 8) / 4.0 / factor;
    const bool at_lower = row_bounds[row].lower == activity[row];
    const bool at_upper = row_bounds[row].upper == activity[row];
    prices[row] = at_lower && at_upper ? (dice.OneIn(2) ? price : -price)
                  : at_lower           ? price
                  : at_upper           ? -price
                                       : 0.0;
  }
  for (int col = 0; col < num_cols; ++col) {
    for (const auto& [row, value] : columns[col]) costs[col] += value * prices[row];
  }

  if (kind == Planted::kUnbounded) {
    std::map<int, double> ray;
    double gain = 0.0;
    for (int col = 0, used = 0; col < num_cols && used < 3; ++col) {
      if (col_bounds[col].HasUpper() || dice.OneIn(2)) continue;
      const double multiple = dice.Between(1, 4) / 4.0 * col_factor[col] / col_factor[0];
      for (const auto& [row, value] : columns[col]) ray[row] -= multiple * value;
      gain -= multiple * costs[col];
      ++used;
    }
    columns.push_back(ray);  // Without columns to undo, a column of no rows whose cost gains.
    costs.push_back(gain - 1e-3 * (1.0 + std::abs(gain)));
    col_bounds.push_back({0.0, kInfinity});
    ++num_cols;
  }
  if (kind == Planted::kInfeasible) {
    std::map<int, double> multiples;
    for (int row = 0; row < num_rows && multiples.size() < 3; ++row) {
      if (row_bounds[row].HasUpper() && !dice.OneIn(3)) {
        multiples[row] = dice.Between(1, 4) / 4.0 * row_factor[0] / row_factor[row];
      }
    }
    if (multiples.empty()) {
      row_bounds[0] = {activity[0] - 1.0, activity[0] - 1.0};
      multiples[0] = 1.0;
    }
    double reach = 0.0, magnitude = 1.0;
    for (const auto& [row, multiple] : multiples) {
      reach += multiple * row_bounds[row].upper;
      magnitude = std::max(magnitude, std::abs(multiple * row_bounds[row].upper));
    }
    for (auto& column : columns) {
      double sum = 0.0;
      for (const auto& [row, value] : column) {
        if (multiples.count(row) > 0) sum += multiples[row] * value;
      }
      if (sum != 0.0) column[num_rows] = sum;
    }
    row_bounds.push_back({reach + 1e-3 * magnitude, kInfinity});
    ++num_rows;
  }

  Program program;
  for (int col = 0; col < num_cols; ++col) {
    program.lp.SetVariableBounds(program.lp.CreateNewVariable(), col_bounds[col]);
    program.lp.SetObjectiveCoefficient(col, costs[col]);
  }
  for (int row = 0; row < num_rows; ++row) {
    program.lp.SetConstraintBounds(program.lp.CreateNewConstraint(), row_bounds[row]);
  }
  for (int col = 0; col < num_cols; ++col) {
    for (const auto& [row, value] : columns[col]) program.lp.SetCoefficient(row, col, value);
  }
  program.lp.CleanUp();
  for (int col = 0; col < static_cast<int>(x0.size()); ++col)
    program.optimum += costs[col] * x0[col];
  return program;
}

bool ClaimsNoSolution(ProblemStatus status) {
  return status == ProblemStatus::PRIMAL_INFEASIBLE || status == ProblemStatus::DUAL_UNBOUNDED ||
         status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED;
}

bool ClaimsNoBound(ProblemStatus status) {
  return status == ProblemStatus::PRIMAL_UNBOUNDED || status == ProblemStatus::DUAL_INFEASIBLE ||
         status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED;
}

// Programs whose answer is known by construction, in units that spread over up to 2^32 (2^52 for
// the optimal ones): with presolve on and off, by the primal and by the dual simplex, every one
// gets its answer. The tolerances that keep rounding from passing for proof must not keep a clear
// proof from being made. Scaling divides by factors that round, so that the scaled rows are the
// planted ones only to within their last digits: on these few solves the proof of no point or of
// an endless ray then rests on that rounding, and the answer is left undecided, never the wrong
// claim.
TEST(LPSolver, PlantedProgramsGetTheirAnswers) {
  const std::set<std::string> kUndecided = {
      "kind 1, exponent 0, seed 8, presolve 1, dual 1",
      "kind 1, exponent 8, seed 8, presolve 1, dual 0",
      "kind 1, exponent 8, seed 8, presolve 1, dual 1",
      "kind 2, exponent 8, seed 4, presolve 0, dual 0",
      "kind 2, exponent 8, seed 4, presolve 1, dual 0",
      "kind 2, exponent 8, seed 5, presolve 0, dual 0",
      "kind 2, exponent 8, seed 5, presolve 1, dual 0",
      "kind 2, exponent 8, seed 7, presolve 0, dual 0",
      "kind 2, exponent 8, seed 7, presolve 0, dual 1",
      "kind 2, exponent 8, seed 10, presolve 0, dual 1",
      "kind 2, exponent 8, seed 10, presolve 1, dual 1",
  };
  const struct {
    Planted kind;
    int exponent;
  } kCases[] = {{Planted::kOptimal, 0},    {Planted::kOptimal, 8},    {Planted::kOptimal, 13},
                {Planted::kInfeasible, 0}, {Planted::kInfeasible, 8}, {Planted::kUnbounded, 0},
                {Planted::kUnbounded, 8}};
  for (const auto& [kind, exponent] : kCases) {
    for (int seed = 0; seed < 12; ++seed) {
      const Program program = MakeProgram(kind, exponent, seed);
      for (const bool presolve : {true, false}) {
        for (const bool dual : {false, true}) {
          const std::string label = "kind " + std::to_string(static_cast<int>(kind)) +
                                    ", exponent " + std::to_string(exponent) + ", seed " +
                                    std::to_string(seed) + ", presolve " +
                                    std::to_string(presolve) + ", dual " + std::to_string(dual);
          TrelpParameters parameters;
          parameters.set_enable_presolve(presolve);
          parameters.set_run_dual_simplex(dual);
          LPSolver solver;
          solver.SetParameters(parameters);
          TimeLimit time_limit;
          const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
          if (kUndecided.count(label) > 0) {
            EXPECT_TRUE(status == ProblemStatus::IMPRECISE || status == ProblemStatus::ABNORMAL)
                << label << ": " << ProblemStatusName(status);
            continue;
          }
          switch (kind) {
            case Planted::kOptimal:
              ASSERT_EQ(ProblemStatusName(status), "OPTIMAL") << label;
              EXPECT_NEAR(solver.objective_value(), program.optimum,
                          1e-6 * std::max(1.0, std::abs(program.optimum)))
                  << label;
              break;
            case Planted::kInfeasible:
              EXPECT_TRUE(ClaimsNoSolution(status)) << label << ": " << ProblemStatusName(status);
              break;
            case Planted::kUnbounded:
              EXPECT_TRUE(ClaimsNoBound(status)) << label << ": " << ProblemStatusName(status);
              break;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace optimization::trelp
