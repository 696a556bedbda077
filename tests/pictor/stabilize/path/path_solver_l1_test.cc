#include "pictor/stabilize/path/path_solver_l1.h"

#include <gmock/gmock.h>

#include <limits>

#include "pictor/stabilize/motion/models/motion_models.h"
#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

constexpr double kNone = std::numeric_limits<double>::infinity();

PathSolverL1 Solver(int frames, int params) {
  return PathSolverL1(frames, params,
                      std::vector<std::pair<double, double>>(params, {-kNone, kNone}),
                      PathSolverOptions());
}

std::vector<std::string> RowNames(const PathSolverL1& solver) {
  std::vector<std::string> names;
  for (const auto& row : solver.solver().constraints()) names.push_back(row->name());
  return names;
}

std::vector<std::string> VariableNames(const PathSolverL1& solver) {
  std::vector<std::string> names;
  for (const auto& variable : solver.solver().variables()) names.push_back(variable->name());
  return names;
}

TEST(PathSolverL1, NamesItsVariablesAndRowsByFrameAndParameter) {
  PathSolverL1 solver = Solver(6, 2);
  EXPECT_THAT(VariableNames(solver), ::testing::Contains("p1f5"));
  const std::vector<float> identity{1, 0, 0, 1};
  solver.AddResidualTerms({5, 4, 3}, {identity, identity, identity}, {0, 0}, {1, 1});
  EXPECT_THAT(VariableNames(solver), ::testing::IsSupersetOf({"dx3v5c0", "dx3v5c1"}));
  const float bound = 1;
  solver.AddGeneralConstraint({0, 0}, {1, -1}, {3, 4}, &bound, &bound, nullptr);
  EXPECT_THAT(RowNames(solver), ::testing::IsSupersetOf({"gc3_4p0_0rhs", "gc3_4p0_0lhs"}));
  // A second constraint on the same frames and parameters applies too, under a name of its own.
  solver.AddGeneralConstraint({0, 0}, {1, -1}, {3, 4}, &bound, nullptr, nullptr);
  EXPECT_THAT(RowNames(solver), ::testing::Contains("gc3_4p0_0_2lhs"));
}

TEST(PathSolverL1, CentersAndRegularisesAsTheModelAllows) {
  const struct {
    int params;
    std::vector<std::string> rows;
  } cases[] = {
      {2, {}},
      {4, {"cfo0v3"}},
      {6, {"cfo0v3", "cfo0v4"}},
  };
  for (const auto& c : cases) {
    PathSolverL1 solver = Solver(2, c.params);
    solver.AddCenterObjective(0, 10, 10, 1);
    for (const std::string& row : c.rows) EXPECT_THAT(RowNames(solver), ::testing::Contains(row));
    EXPECT_EQ(RowNames(solver).size(), 4 + c.rows.size()) << c.params;
  }
  PathSolverL1 affine = Solver(2, 6);
  affine.AddShapeRegularization(0, 0.005f);
  EXPECT_THAT(VariableNames(affine), ::testing::IsSupersetOf({"zrcs0b", "zrcs0c"}));
  EXPECT_THAT(VariableNames(affine), ::testing::Not(::testing::Contains("zrcs0a")));
  PathSolverL1 translation = Solver(2, 2);
  translation.AddShapeRegularization(1, 0.005f);
  EXPECT_TRUE(RowNames(translation).empty());
}

TEST(PathSolverL1, SolvesForTheCheapestPathWithinItsConstraints) {
  // A similarity path at two frames: frame 0 is fixed to a shift, frame 1 pays for its change
  // and is pulled to the frame centre; the cheaper term wins.
  PathSolverL1 solver = Solver(2, 4);
  solver.FixParameter(0, 0, 4, 1e-6f);
  solver.FixParameter(1, 0, 0, 1e-6f);
  solver.FixParameter(2, 0, 1, 1e-6f);
  solver.FixParameter(3, 0, 0, 1e-6f);
  const std::vector<float> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<float> minus(16);
  for (int i = 0; i < 16; ++i) minus[i] = -identity[i];
  solver.AddResidualTerms({1, 0}, {identity, minus}, {0, 0, 0, 0}, {5, 5, 5, 5});
  solver.AddCenterObjective(1, 100, 100, 1);
  ASSERT_TRUE(solver.ComputeSolution());
  EXPECT_NEAR(solver.GetParameter(0, 1), 4, 1e-4);
  EXPECT_NEAR(solver.GetParameter(2, 1), 1, 1e-4);
  EXPECT_NEAR(solver.MeanResidual(), 0, 1e-6);
}

TEST(PathSolverL1, KeepsCornersInsideTheFrame) {
  // A translation that the objective pushes to the right, but the corners must stay inside.
  PathSolverL1 solver = Solver(1, 2);
  solver.SetParameterObjective(0, 0, -1);
  solver.AddCornerConstraintsPathThenModel(0, {{10, 10}, {10, 90}, {90, 10}, {90, 90}}, nullptr,
                                           100, 100, 2, 2);
  ASSERT_TRUE(solver.ComputeSolution());
  EXPECT_NEAR(solver.GetParameter(0, 0), 8, 1e-4);

  const AffineModel doubled = AffineAdapter::FromParameters(0, 0, 2, 0, 0, 2);
  PathSolverL1 through_model = Solver(1, 2);
  through_model.SetParameterObjective(0, 0, -1);
  through_model.AddCornerConstraintsPathThenModel(0, {{10, 10}, {40, 40}}, &doubled, 100, 100, 0,
                                                  0);
  ASSERT_TRUE(through_model.ComputeSolution());
  EXPECT_NEAR(through_model.GetParameter(0, 0), 10, 1e-4);  // 2 (40 + dx) <= 100.

  PathSolverL1 model_first = Solver(1, 2);
  model_first.SetParameterObjective(0, 0, -1);
  model_first.AddCornerConstraintsModelThenPath(0, {{10, 10}, {40, 40}}, &doubled, 100, 100, 0, 0);
  ASSERT_TRUE(model_first.ComputeSolution());
  EXPECT_NEAR(model_first.GetParameter(0, 0), 20, 1e-4);  // 80 + dx <= 100.
}

TEST(PathSolverL1, DropsTinyCornerCoefficientsOnlyThroughAModel) {
  // A similarity corner at x = 1e-7 puts x on a and -y on b: kept as they stand without a model,
  // dropped below 1e-6 once the corner goes through one, whichever comes first.
  const AffineModel identity;
  const struct {
    bool model_first;
    const AffineModel* model;
    size_t coefficients;
  } cases[] = {
      {false, nullptr, 3}, {false, &identity, 2}, {true, nullptr, 3}, {true, &identity, 2}};
  for (const auto& c : cases) {
    PathSolverL1 solver = Solver(1, 4);
    if (c.model_first) {
      solver.AddCornerConstraintsModelThenPath(0, {{1e-7f, 1}}, c.model, 10, 10, 0, 0);
    } else {
      solver.AddCornerConstraintsPathThenModel(0, {{1e-7f, 1}}, c.model, 10, 10, 0, 0);
    }
    const auto& rows = solver.solver().constraints();
    ASSERT_EQ(rows[0]->name(), "cpc0c0x");
    EXPECT_EQ(rows[0]->coefficients().size(), c.coefficients)
        << c.model_first << (c.model != nullptr);
  }
}

TEST(PathSolverL1, SoftenedBoundsTradeCostAgainstRange) {
  // The variable's hard range [0.9, 1.1] becomes soft at weight 2 against a pull of 1 per unit
  // upwards; the new hard range [0, 2] is what stops it.
  PathSolverL1 solver(1, 4, {{-kNone, kNone}, {-kNone, kNone}, {0.9, 1.1}, {-kNone, kNone}},
                      PathSolverOptions());
  const float lower = 0;
  const float upper = 2;
  solver.SoftenParameterBounds(2, 0, 0.5f, &lower, &upper);
  solver.SetParameterObjective(2, 0, -1);
  solver.FixParameter(0, 0, 0, 1);
  solver.FixParameter(1, 0, 0, 1);
  solver.FixParameter(3, 0, 0, 1);
  ASSERT_TRUE(solver.ComputeSolution());
  EXPECT_NEAR(solver.GetParameter(2, 0), 2, 1e-4);
}

TEST(PathSolverL1, SalientPointsOfNoWeightAreIgnored) {
  PathSolverL1 solver = Solver(1, 4);
  SalientPoint point;
  point.set_weight(0);
  EXPECT_THAT(Logged([&] { solver.AddSalientPoint(0, 0, point, 100, 100, 80, 80); }),
              ::testing::HasSubstr("Attempting to add zero weight salient point."));
  EXPECT_TRUE(RowNames(solver).empty());
  point.set_weight(1);
  point.set_type(SalientPoint::TYPE_MAX_BOUND);
  solver.AddSalientPoint(0, 3, point, 100, 100, 80, 80);
  EXPECT_THAT(RowNames(solver), ::testing::ElementsAre("sio_c_0pt3"));
  EXPECT_DOUBLE_EQ(solver.MeanResidual(), 0);
}

TEST(PathSolverL1, RefusesBadArguments) {
  PathSolverL1 solver = Solver(2, 2);
  EXPECT_DEATH(solver.FixParameter(0, 0, 1, 0), "epsilon > 0.0f");
  EXPECT_DEATH(solver.AddParameterBounds(0, 0, nullptr, nullptr, nullptr),
               "At least one bound is required.");
  EXPECT_DEATH(Solver(2, 3), "NumParameters");
  EXPECT_DEATH(PathSolverL1(1, 2, {{1, 1}, {0, 1}}, PathSolverOptions()),
               "lower_bound < upper_bound");
}

}  // namespace
}  // namespace video::stabilization
