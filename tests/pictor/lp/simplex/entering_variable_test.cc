#include "pictor/lp/simplex/entering_variable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "tests/pictor/lp/simplex/loaded_state.h"
#include "tests/support/lp/log_lines.h"
#include "tests/support/lp/sample_programs.h"

namespace optimization::trelp {
namespace {

double SquaredNorm(const DenseVector& vector) {
  double sum = 0.0;
  for (const double x : vector) sum += x * x;
  return sum;
}

struct PricingCase {
  const char* name;
  TrelpParameters::PricingMethod rule;
  bool divide_by_norm;
};

// Each rule takes a dual-infeasible column of the best score, judged on reduced costs and edge
// norms worked out densely from the basis: a wrong sign in the rule of dual infeasibility, or a
// wrong weight, takes a worse column.
TEST(EnteringVariable, PrimalChooseTakesTheColumnOfTheBestScore) {
  const PricingCase cases[] = {
      {"steepest edge", TrelpParameters::STEEPEST_EDGE, false},
      {"devex", TrelpParameters::DEVEX, false},
      {"dantzig by norm", TrelpParameters::DANTZIG, true},
      {"dantzig", TrelpParameters::DANTZIG, false},
  };
  for (const PricingCase& pricing : cases) {
    for (int seed = 1; seed <= 5; ++seed) {
      SCOPED_TRACE(std::string(pricing.name) + ", seed " + std::to_string(seed));
      TrelpParameters parameters;
      parameters.set_dantzig_divide_by_norm(pricing.divide_by_norm);
      const LinearProgram lp = InEquationsForm(MakePlantedProgram({10, 16, 6}, seed).lp);
      LoadedState loaded(lp, parameters, 4, seed);
      SimplexState& state = loaded.state();
      state.reduced_costs.TrackDualInfeasibleColumns(true);
      state.entering_variable.UsePricingMethod(pricing.rule);

      const DenseVector costs = loaded.ReducedCosts();
      const double tolerance = state.reduced_costs.DualTolerance();
      // The first Dantzig choice searches every non-basic column; the second all but the first.
      int first_choice = kNone;
      for (int choice = 0; choice < 2; ++choice) {
        auto score = [&](int col) {
          const double merit = std::abs(costs[col]);
          switch (pricing.rule) {
            case TrelpParameters::STEEPEST_EDGE:
              return merit * merit /
                     (1.0 + SquaredNorm(loaded.Solve(loaded.DenseColumn(col), false)));
            case TrelpParameters::DEVEX:
            default:
              return pricing.divide_by_norm || pricing.rule == TrelpParameters::DEVEX
                         ? merit / std::sqrt(SquaredNorm(loaded.DenseColumn(col)))
                         : merit;
          }
        };
        double best = 0.0;
        for (const int col : state.statuses.relevant_columns()) {
          const bool infeasible = (state.statuses.can_rise()[col] && costs[col] < -tolerance) ||
                                  (state.statuses.can_fall()[col] && costs[col] > tolerance);
          if (infeasible && col != first_choice) best = std::max(best, score(col));
        }
        int entering = -2;
        ASSERT_TRUE(state.entering_variable.PrimalChoose(&entering).ok());
        if (best == 0.0) {
          EXPECT_EQ(entering, kNone);
          break;
        }
        ASSERT_NE(entering, kNone);
        ASSERT_NE(entering, first_choice);
        EXPECT_GE(score(entering), best * (1.0 - 1e-9)) << "column " << entering;
        if (pricing.rule != TrelpParameters::DANTZIG) break;
        first_choice = entering;
      }
    }
  }
}

// A row of the tableau that the test can read off: with the slack basis the update row of row 0 is
// the row itself, (1, 2, -1, 1), and the reduced costs are the costs, (3, 2, -1, 0). The first two
// columns are at their lower bound of 0, the last two at their upper bounds of 0 and 5.
class DualChooseTest : public testing::Test {
 protected:
  DualChooseTest()
      : lp_(InEquationsForm(
            MakeProgram({3.0, 2.0, -1.0, 0.0},
                        {{0.0, kInfinity}, {0.0, kInfinity}, {-kInfinity, 0.0}, {-kInfinity, 5.0}},
                        {{{-10.0, 10.0}, {1.0, 2.0, -1.0, 1.0}}}))),
        loaded_(lp_, SlackBasisParameters(), 0, 1) {
    SimplexState& state = loaded_.state();
    state.update_row.Compute(0);
    for (int col = 0; col < 4; ++col) {
      EXPECT_EQ(state.update_row.coefficients()[col], lp_.Column(col)[0].coefficient);
      EXPECT_EQ(state.reduced_costs.Values()[col], lp_.Cost(col));
    }
  }

  static TrelpParameters SlackBasisParameters() {
    TrelpParameters parameters;
    parameters.set_initial_basis(TrelpParameters::NONE);
    parameters.set_use_singleton_columns(false);
    return parameters;
  }

  SimplexState& state() { return loaded_.state(); }

  const LinearProgram lp_;
  LoadedState loaded_;
};

// The leaving column going up makes the reduced costs fall along the row: columns 0 and 1 block
// at ratios 3 and 1, and column 2 ties with column 1 at a smaller pivot. The pivot is the
// coefficient with its own sign, not the rate at which the reduced cost moves.
TEST_F(DualChooseTest, TakesTheLargestPivotAtTheFirstBreakpoint) {
  IndexList bound_flips = {7};
  int entering = kNone;
  double pivot = 0.0;
  double step = 0.0;
  ASSERT_TRUE(state()
                  .entering_variable
                  .DualChoose(state().update_row, -1.0, bound_flips, &entering, &pivot, &step)
                  .ok());
  EXPECT_EQ(entering, 1);
  EXPECT_EQ(pivot, 2.0);
  EXPECT_EQ(step, 1.0);
  EXPECT_TRUE(bound_flips.empty());
  EXPECT_EQ(state().reduced_costs.Values()[1], 2.0);  // A positive step needs no shift.
}

// Column 3, at its upper bound with a reduced cost of exactly 0, is the only one that blocks a
// step of the other sign, at ratio 0. Its cost is shifted so that its reduced cost falls just below
// 0, where a column that can only fall is dual feasible, and the step becomes positive: going by
// the sign of the reduced cost alone would put it above 0, and leave the step negative.
TEST_F(DualChooseTest, ShiftsAFallingColumnOfZeroReducedCostBelowZero) {
  IndexList bound_flips;
  int entering = kNone;
  double pivot = 0.0;
  double step = -1.0;
  ASSERT_TRUE(state()
                  .entering_variable
                  .DualChoose(state().update_row, 1.0, bound_flips, &entering, &pivot, &step)
                  .ok());
  EXPECT_EQ(entering, 3);
  EXPECT_EQ(pivot, 1.0);
  EXPECT_EQ(step, 0.0);
  const double margin = state().reduced_costs.DualTolerance() * state().parameters.min_step_ratio();
  EXPECT_GT(margin, 0.0);
  EXPECT_EQ(state().reduced_costs.Values()[3], -margin);
}

// The feasibility phase's test: along the falling direction column 1 is first, with the largest
// pivot, and uses up the slope; along the rising one only column 3, at zero, can enter.
TEST_F(DualChooseTest, PhaseOneChoiceGivesItsPivotAndStep) {
  struct Case {
    double cost_variation;
    int entering;
    double pivot;
    double step;
  };
  for (const Case& expected : {Case{-1.0, 1, 2.0, 1.0}, Case{1.0, 3, 1.0, 0.0}}) {
    int entering = kNone;
    double pivot = 0.0;
    double step = 0.0;
    ASSERT_TRUE(state()
                    .entering_variable
                    .DualPhaseOneChoose(state().update_row, expected.cost_variation, &entering,
                                        &pivot, &step)
                    .ok());
    EXPECT_EQ(entering, expected.entering) << expected.cost_variation;
    EXPECT_EQ(pivot, expected.pivot) << expected.cost_variation;
    EXPECT_EQ(step, expected.step) << expected.cost_variation;
  }
}

// A null output is refused, logged by its name, and nothing else is written.
TEST_F(DualChooseTest, NullOutputsAreRefused) {
  IndexList bound_flips = {7};
  int entering = 5;
  double pivot = 9.0;
  double step = 9.0;
  EnteringVariable& chooser = state().entering_variable;
  struct Case {
    const char* name;
    Status status;
  };
  testing::internal::CaptureStderr();
  const Case cases[] = {
      {"entering_col", chooser.PrimalChoose(nullptr)},
      {"entering_col",
       chooser.DualChoose(state().update_row, 1.0, bound_flips, nullptr, &pivot, &step)},
      {"pivot",
       chooser.DualChoose(state().update_row, 1.0, bound_flips, &entering, nullptr, &step)},
      {"pivot", chooser.DualPhaseOneChoose(state().update_row, 1.0, &entering, nullptr, &step)},
      {"step", chooser.DualPhaseOneChoose(state().update_row, 1.0, &entering, &pivot, nullptr)},
  };
  const std::string log = testing::internal::GetCapturedStderr();
  for (const Case& refused : cases) {
    const std::string message = std::string(refused.name) + " must not be null.";
    EXPECT_EQ(refused.status.error_code(), Status::ERROR_NULL) << refused.name;
    EXPECT_EQ(refused.status.message(), message);
  }
  // Each refusal is one line, under the pricing's source.
  for (const char* name : {"entering_col", "pivot", "step"}) {
    const std::vector<std::string> lines =
        LogLinesWith(log, std::string(name) + " must not be null.");
    const size_t refusals = std::count_if(std::begin(cases), std::end(cases), [&](const Case& c) {
      return std::string(c.name) == name;
    });
    EXPECT_EQ(lines.size(), refusals) << name;
    for (const std::string& line : lines)
      EXPECT_TRUE(LoggedUnder(line, "entering_variable")) << line;
  }
  EXPECT_EQ(bound_flips, IndexList{7});
  EXPECT_EQ(entering, 5);
  EXPECT_EQ(pivot, 9.0);
  EXPECT_EQ(step, 9.0);
  EXPECT_EQ(state().reduced_costs.Values()[3], 0.0);
}

}  // namespace
}  // namespace optimization::trelp
