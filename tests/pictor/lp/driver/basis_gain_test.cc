#include "pictor/lp/driver/basis_gain.h"

#include <gtest/gtest.h>

#include <string>

namespace optimization::trelp {
namespace {

constexpr double kRate = 1e-7;

// min -1e-7 x1 with x0 - x1 = 0, x0 in [0, upper], x1 >= 0: at x0 = x1 = 0, with x0 basic and x1
// at its bound, x1 gains 1e-7 for each unit it rises, as far as x0 may follow it.
LinearProgram FollowingColumn(double upper) {
  LinearProgram lp;
  const int x0 = lp.CreateNewVariable();
  const int x1 = lp.CreateNewVariable();
  lp.SetVariableBounds(x0, {0.0, upper});
  lp.SetVariableBounds(x1, {0.0, kInfinity});
  lp.SetObjectiveCoefficient(x1, -kRate);
  const int row = lp.CreateNewConstraint();
  lp.SetConstraintBounds(row, {0.0, 0.0});
  lp.SetCoefficient(row, x0, 1.0);
  lp.SetCoefficient(row, x1, -1.0);
  lp.CleanUp();
  return lp;
}

SolutionRecord AtZero(VariableStatus x0_status) {
  SolutionRecord solution(1, 2);
  solution.status = ProblemStatus::OPTIMAL;
  solution.SetColumn(0, 0.0, x0_status);
  solution.SetColumn(1, 0.0, VariableStatus::AT_LOWER_BOUND);
  solution.SetRow(0, 0.0, ConstraintStatus::FIXED_VALUE);
  return solution;
}

// A step that gains too little over x1's endless range is cut short by x0's bound: past it, at
// another basis, the gain may go on.
TEST(BasisMayStillGain, WeighsTheGainOverTheStepThatTheBasisAllows) {
  const struct {
    double upper;  // of the basic column that the step moves
    double allowance;
    bool gains;
    bool behind_short_step;
  } kCases[] = {
      {kInfinity, 1.0, true, false},  // no bound stops it: a gain without end
      {5.0, 1e-6, false, true},       // 5e-7 at most
      {5.0, 1e-7, true, false},
      {0.0, 1e-300, false, true},  // the basic column already sits at its bound: no step at all
  };
  for (const auto& [upper, allowance, gains, behind_short_step] : kCases) {
    const LinearProgram lp = FollowingColumn(upper);
    const SolutionRecord solution = AtZero(VariableStatus::BASIC);
    const CheckedSolution checked(lp, solution, 1e-6);
    EXPECT_EQ(BasisMayStillGain(checked, allowance), gains)
        << "upper " << upper << ", allowance " << allowance;
    const BasisGain gain = FindBasisGain(checked, allowance);
    EXPECT_EQ(gain.beyond_allowance, gains) << "upper " << upper << ", allowance " << allowance;
    EXPECT_EQ(gain.behind_short_step, behind_short_step)
        << "upper " << upper << ", allowance " << allowance;
  }
}

// The basis's own prices decide, not the answer's: a price on the row that hides the reduced cost
// of x1 does not hide its gain.
TEST(BasisMayStillGain, PricesTheBasisItself) {
  const LinearProgram lp = FollowingColumn(kInfinity);
  SolutionRecord solution = AtZero(VariableStatus::BASIC);
  solution.dual_values[0] = kRate;
  const CheckedSolution checked(lp, solution, 1e-6);
  EXPECT_TRUE(BasisMayStillGain(checked, 1.0));
}

// min -1e-7 x1 with x0 + x1 in [-1, 1], x0 in [lower, 0], x1 >= 0, answered at x0 = x1 = 0 with
// the row basic: x1 rising gains only 1e-7 before the row meets its bound 1, but then x0 may fall
// with x1 rising beside it, by 1e-7 for each unit, as far as x0's lower bound lets it.
TEST(BasisMayStillGain, LooksBehindTheBoundOfABasicRowThatStopsAnEndlessColumn) {
  const struct {
    double lower;  // of x0
    bool gains;
  } kCases[] = {
      {-kInfinity, true},  // an endless ray
      {-5.0, false},       // 6e-7 in all
      {-50.0, true},       // 5.1e-6
  };
  for (const auto& [lower, gains] : kCases) {
    LinearProgram lp;
    const int x0 = lp.CreateNewVariable();
    const int x1 = lp.CreateNewVariable();
    lp.SetVariableBounds(x0, {lower, 0.0});
    lp.SetVariableBounds(x1, {0.0, kInfinity});
    lp.SetObjectiveCoefficient(x1, -kRate);
    const int row = lp.CreateNewConstraint();
    lp.SetConstraintBounds(row, {-1.0, 1.0});
    lp.SetCoefficient(row, x0, 1.0);
    lp.SetCoefficient(row, x1, 1.0);
    lp.CleanUp();
    SolutionRecord solution(1, 2);
    solution.status = ProblemStatus::OPTIMAL;
    solution.SetColumn(0, 0.0, VariableStatus::AT_UPPER_BOUND);
    solution.SetColumn(1, 0.0, VariableStatus::AT_LOWER_BOUND);
    solution.SetRow(0, 0.0, ConstraintStatus::BASIC);
    const CheckedSolution checked(lp, solution, 1e-6);
    EXPECT_EQ(BasisMayStillGain(checked, 1e-6), gains) << "lower " << lower;
  }
}

// max 1e-12 x1 with 1e-12 x0 - 1e300 x1 >= -1e300, x0 free, answered at x0 = 0, x1 = 1 with x1
// basic: x0 rising lets x1 rise by 1e-312 a unit, for a gain of 1e-324 a unit, which doubles
// round to 0. Where nothing stops the two, that gain may go on for ever; bounds on x1 stop it.
TEST(FindBasisGain, LeavesUndecidedAnEndlessGainThatProductsBelowTheNormalDoublesHide) {
  const struct {
    Bounds x1_bounds;
    bool undecided;
  } kCases[] = {
      {{-kInfinity, kInfinity}, true},
      {{0.0, 2.0}, false},
  };
  for (const auto& [x1_bounds, undecided] : kCases) {
    LinearProgram lp;
    lp.SetMaximization(true);
    const int x0 = lp.CreateNewVariable();
    const int x1 = lp.CreateNewVariable();
    lp.SetVariableBounds(x0, {-kInfinity, kInfinity});
    lp.SetVariableBounds(x1, x1_bounds);
    lp.SetObjectiveCoefficient(x1, 1e-12);
    const int row = lp.CreateNewConstraint();
    lp.SetConstraintBounds(row, {-1e300, 2.0});
    lp.SetCoefficient(row, x0, 1e-12);
    lp.SetCoefficient(row, x1, -1e300);
    lp.CleanUp();
    SolutionRecord solution(1, 2);
    solution.status = ProblemStatus::OPTIMAL;
    solution.SetColumn(0, 0.0, VariableStatus::FREE);
    solution.SetColumn(1, 1.0, VariableStatus::BASIC);
    solution.SetRow(0, -1e-312, ConstraintStatus::AT_LOWER_BOUND);
    const CheckedSolution checked(lp, solution, 1e-6);
    EXPECT_TRUE(checked.PricedBelowTheNormalDoubles());
    const BasisGain gain = FindBasisGain(checked, 1e-6);
    EXPECT_EQ(gain.undecided, undecided)
        << "x1 in [" << x1_bounds.lower << ", " << x1_bounds.upper << "]";
    EXPECT_FALSE(gain.beyond_allowance);
  }
}

// min -7e300 x0 + 4 x3 with x0 and x3 basic, r1 at its upper bound and r2 at its lower: r1
// falling moves x3 by 3.3e-101 a unit and x0 by 4.4e-386, below the smallest double, which its
// cost turns into 3.1e-85 a unit, far more than x3's 1.3e-100 gain. r1 falling costs; it gains
// nothing, though x3 falls without end.
TEST(FindBasisGain, WeighsAPartOfTheDirectionBelowTheSmallestDouble) {
  LinearProgram lp;
  const int x0 = lp.CreateNewVariable();
  const int x3 = lp.CreateNewVariable();
  lp.SetVariableBounds(x0, {-3e18, 7e250});
  lp.SetVariableBounds(x3, {-kInfinity, 0.0});
  lp.SetObjectiveCoefficient(x0, -7e300);
  lp.SetObjectiveCoefficient(x3, 4.0);
  const int r1 = lp.CreateNewConstraint();
  lp.SetConstraintBounds(r1, {-kInfinity, -5e38});
  lp.SetCoefficient(r1, x0, -1e38);
  lp.SetCoefficient(r1, x3, 3e100);
  const int r2 = lp.CreateNewConstraint();
  lp.SetConstraintBounds(r2, {0.003, kInfinity});
  lp.SetCoefficient(r2, x0, -3e300);
  lp.SetCoefficient(r2, x3, 4e15);
  lp.CleanUp();
  SolutionRecord solution(2, 2);
  solution.status = ProblemStatus::OPTIMAL;
  solution.SetColumn(x0, -9.9999999999999993e-304, VariableStatus::BASIC);
  solution.SetColumn(x3, -1.6666666666666665e-62, VariableStatus::BASIC);
  solution.SetRow(r1, -3.1111111111111091e-85, ConstraintStatus::AT_UPPER_BOUND);
  solution.SetRow(r2, 2.333333333333333, ConstraintStatus::AT_LOWER_BOUND);
  const CheckedSolution checked(lp, solution, 1e-6);
  EXPECT_FALSE(FindBasisGain(checked, 1e-6 * 0.007).beyond_allowance);
}

// min c0 x0 + c1 x1 + c2 x2 over r0: a0 x0 + a2 x2 + a x1 = 0 and r1: b2 x2 + b x1 = 0, answered
// at 0 with x0 and x2 free and basic and x1 in [0, 1] at its lower bound, where x1 gains 1 a unit
// over its range.
struct GainBehindPrices {
  double c0 = 0.0, c1 = 0.0, c2 = 0.0;
  double a0 = 0.0, a2 = 0.0, a = 0.0;
  double b2 = 0.0, b = 0.0;
};

BasisGain GainOfBasisAtZero(const GainBehindPrices& p) {
  LinearProgram lp;
  const int x0 = lp.CreateNewVariable();
  const int x1 = lp.CreateNewVariable();
  const int x2 = lp.CreateNewVariable();
  lp.SetVariableBounds(x0, {-kInfinity, kInfinity});
  lp.SetVariableBounds(x1, {0.0, 1.0});
  lp.SetVariableBounds(x2, {-kInfinity, kInfinity});
  lp.SetObjectiveCoefficient(x0, p.c0);
  lp.SetObjectiveCoefficient(x1, p.c1);
  lp.SetObjectiveCoefficient(x2, p.c2);
  const int r0 = lp.CreateNewConstraint();
  const int r1 = lp.CreateNewConstraint();
  lp.SetConstraintBounds(r0, {0.0, 0.0});
  lp.SetConstraintBounds(r1, {0.0, 0.0});
  lp.SetCoefficient(r0, x0, p.a0);
  lp.SetCoefficient(r0, x2, p.a2);
  lp.SetCoefficient(r0, x1, p.a);
  lp.SetCoefficient(r1, x2, p.b2);
  lp.SetCoefficient(r1, x1, p.b);
  lp.CleanUp();
  SolutionRecord solution(2, 3);
  solution.status = ProblemStatus::OPTIMAL;
  solution.SetColumn(x0, 0.0, VariableStatus::BASIC);
  solution.SetColumn(x1, 0.0, VariableStatus::AT_LOWER_BOUND);
  solution.SetColumn(x2, 0.0, VariableStatus::BASIC);
  solution.SetRow(r0, 0.0, ConstraintStatus::FIXED_VALUE);
  solution.SetRow(r1, 0.0, ConstraintStatus::FIXED_VALUE);
  const CheckedSolution checked(lp, solution, 1e-6);
  return FindBasisGain(checked, 1e-6);
}

// Rows scaled first take r0 by 2^-128 for its entry of -3e38, which carries x0's entry of
// 2.97e-308 below the smallest double: factorised with that 0 as a pivot beneath x0's cost, the
// basis prices both rows at infinity, whose terms in x1's reduced cost cancel to NaN. The exact
// prices are 1 and 3e38, and x1's reduced cost is -3 - (1 - 3) = -1.
TEST(FindBasisGain, PricesABasisByAScalingThatSolvesItsPricesToNumbers) {
  GainBehindPrices p;
  p.c0 = p.a0 = 2.966765144676268e-308;
  p.c1 = -3.0;
  p.a2 = -3e38;
  p.a = 1.0;
  p.b2 = 1.0;
  p.b = -1e-38;
  EXPECT_TRUE(GainOfBasisAtZero(p).beyond_allowance);
}

// Prices of 1e300 on both rows, over x1's entries of 1e10 and -1e10, make terms past the largest
// double that cancel: x1's reduced cost is NaN, where the exact one is -1.
TEST(FindBasisGain, LeavesUndecidedAGainThatItsPriceLeavesNoNumber) {
  GainBehindPrices p;
  p.c0 = p.c2 = 1.0;
  p.c1 = -1.0;
  p.a0 = p.b2 = 1e-300;
  p.a = 1e10;
  p.b = -1e10;
  const BasisGain gain = GainOfBasisAtZero(p);
  EXPECT_TRUE(gain.undecided || gain.beyond_allowance);
}

// Statuses that make no basis leave the answer to the other checks.
TEST(BasisMayStillGain, LeavesStatusesThatMakeNoBasisAlone) {
  const LinearProgram lp = FollowingColumn(kInfinity);
  const SolutionRecord solution = AtZero(VariableStatus::AT_LOWER_BOUND);
  const CheckedSolution checked(lp, solution, 1e-6);
  EXPECT_FALSE(BasisMayStillGain(checked, 1.0));
}

// min x1 with x0 + rate x1 = -1e-9, x0 >= 0, x1 >= 0, answered with x0 basic but put back at its
// bound 0 and x1 at its own: the basis gives x0 -1e-9, and only x1 rising can bring it back when
// the rate is negative, at 1 / |rate| for each unit.
TEST(BasisRiseToMeetBounds, WeighsTheMissOfTheBasisValueThatTheAnswerHides) {
  const struct {
    double rate;
    double rise;
  } kCases[] = {
      {-1e-12, 1e3},
      {-1.0, 1e-9},
      {1.0, 0.0},  // nothing brings x0 back: infeasible by 1e-9, left to the other checks
  };
  for (const auto& [rate, rise] : kCases) {
    LinearProgram lp;
    const int x0 = lp.CreateNewVariable();
    const int x1 = lp.CreateNewVariable();
    lp.SetVariableBounds(x0, {0.0, kInfinity});
    lp.SetVariableBounds(x1, {0.0, kInfinity});
    lp.SetObjectiveCoefficient(x1, 1.0);
    const int row = lp.CreateNewConstraint();
    lp.SetConstraintBounds(row, {-1e-9, -1e-9});
    lp.SetCoefficient(row, x0, 1.0);
    lp.SetCoefficient(row, x1, rate);
    lp.CleanUp();
    const SolutionRecord solution = AtZero(VariableStatus::BASIC);
    const CheckedSolution checked(lp, solution, 1e-6);
    EXPECT_NEAR(BasisRiseToMeetBounds(checked), rise, 1e-9 * rise) << "rate " << rate;
  }
}

// min x2 with x0 - x1 - x2 = -1e-9, x0 >= 0, x1 in [0, range] at no cost, x2 >= 0, answered at
// x1 = x2 = 0 with x0 basic at -1e-9: x1 rising brings x0 back for nothing, but only as far as its
// range goes; x2 makes up the rest at 1 a unit.
TEST(BasisRiseToMeetBounds, PricesWhatAFreeStepsRangeLeavesOfTheMiss) {
  const struct {
    double range;
    double rise;
  } kCases[] = {
      {1e-10, 9e-10},
      {1e-9, 0.0},
      {kInfinity, 0.0},
  };
  for (const auto& [range, rise] : kCases) {
    LinearProgram lp;
    const int x0 = lp.CreateNewVariable();
    const int x1 = lp.CreateNewVariable();
    const int x2 = lp.CreateNewVariable();
    lp.SetVariableBounds(x0, {0.0, kInfinity});
    lp.SetVariableBounds(x1, {0.0, range});
    lp.SetVariableBounds(x2, {0.0, kInfinity});
    lp.SetObjectiveCoefficient(x2, 1.0);
    const int row = lp.CreateNewConstraint();
    lp.SetConstraintBounds(row, {-1e-9, -1e-9});
    lp.SetCoefficient(row, x0, 1.0);
    lp.SetCoefficient(row, x1, -1.0);
    lp.SetCoefficient(row, x2, -1.0);
    lp.CleanUp();
    SolutionRecord solution(1, 3);
    solution.status = ProblemStatus::OPTIMAL;
    solution.SetColumn(x0, -1e-9, VariableStatus::BASIC);
    solution.SetColumn(x1, 0.0, VariableStatus::AT_LOWER_BOUND);
    solution.SetColumn(x2, 0.0, VariableStatus::AT_LOWER_BOUND);
    solution.SetRow(row, 0.0, ConstraintStatus::FIXED_VALUE);
    const CheckedSolution checked(lp, solution, 1e-6);
    EXPECT_NEAR(BasisRiseToMeetBounds(checked), rise, 1e-6 * rise) << "range " << range;
  }
}

// min -x0 with r0: -0.25 x0 - 1e250 x1 >= 1, r1: 1e9 x1 in [0, 1e15], r2: -8 x0 + 1e-7 x1 >= 2,
// answered at x0 = -0.25 and x1 = -9.375e-251, which misses r1 by 9.4e-242, within the tolerance.
// Only r2 rising brings r1 back, at a rate of 3.125e-243, far below the rounding of the largest
// entry of r1's row of the inverse (1e-241, on r0), and at r2's price of 0.125 that makes x0
// fall to -4: the objective rises by 3.75.
TEST(BasisRiseToMeetBounds, PricesAStepWhoseRateLiesFarBelowTheRowsLargestEntry) {
  LinearProgram lp;
  const int x0 = lp.CreateNewVariable();
  const int x1 = lp.CreateNewVariable();
  lp.SetVariableBounds(x0, {-1e300, -1e-12});
  lp.SetVariableBounds(x1, {-1e9, 1e18});
  lp.SetObjectiveCoefficient(x0, -1.0);
  const int r0 = lp.CreateNewConstraint();
  lp.SetConstraintBounds(r0, {1.0, kInfinity});
  lp.SetCoefficient(r0, x0, -0.25);
  lp.SetCoefficient(r0, x1, -1e250);
  const int r1 = lp.CreateNewConstraint();
  lp.SetConstraintBounds(r1, {0.0, 1e15});
  lp.SetCoefficient(r1, x1, 1e9);
  const int r2 = lp.CreateNewConstraint();
  lp.SetConstraintBounds(r2, {2.0, kInfinity});
  lp.SetCoefficient(r2, x0, -8.0);
  lp.SetCoefficient(r2, x1, 1e-7);
  lp.CleanUp();
  SolutionRecord solution(3, 2);
  solution.status = ProblemStatus::OPTIMAL;
  solution.SetColumn(x0, -0.25, VariableStatus::BASIC);
  solution.SetColumn(x1, -9.375e-251, VariableStatus::BASIC);
  solution.SetRow(r0, 0.0, ConstraintStatus::AT_LOWER_BOUND);
  solution.SetRow(r1, 0.0, ConstraintStatus::BASIC);
  solution.SetRow(r2, 0.125, ConstraintStatus::AT_LOWER_BOUND);
  const CheckedSolution checked(lp, solution, 1e-6);
  EXPECT_NEAR(BasisRiseToMeetBounds(checked), 3.75, 1e-6);
}

// min x1 + 1e12 x2 with r0: x0 + x1 - x2 = 1 and r1: x0 >= lower, answered with x0 basic one
// unit in the last place below 1, as rounded solves leave it, and r1 basic: at the basis's vertex
// x0 = 1 exactly. Only x2, at 1e12 a unit, brings x0 up; where the vertex meets r1, the answer's
// miss of 1.1e-16 is its rounding alone, and costs nothing.
TEST(BasisRiseToMeetBounds, CountsNothingWhereTheVertexIsProvenToMeetEveryBound) {
  const struct {
    double lower;  // of r1
    bool priced;
  } kCases[] = {
      {1.0, false}, {0.5, false}, {1.0 + 2.220446049250313e-16, true},  // the vertex misses r1 too
  };
  for (const auto& [lower, priced] : kCases) {
    LinearProgram lp;
    const int x0 = lp.CreateNewVariable();
    const int x1 = lp.CreateNewVariable();
    const int x2 = lp.CreateNewVariable();
    lp.SetVariableBounds(x0, {0.0, kInfinity});
    lp.SetVariableBounds(x1, {0.0, kInfinity});
    lp.SetVariableBounds(x2, {0.0, kInfinity});
    lp.SetObjectiveCoefficient(x1, 1.0);
    lp.SetObjectiveCoefficient(x2, 1e12);
    const int r0 = lp.CreateNewConstraint();
    lp.SetConstraintBounds(r0, {1.0, 1.0});
    lp.SetCoefficient(r0, x0, 1.0);
    lp.SetCoefficient(r0, x1, 1.0);
    lp.SetCoefficient(r0, x2, -1.0);
    const int r1 = lp.CreateNewConstraint();
    lp.SetConstraintBounds(r1, {lower, kInfinity});
    lp.SetCoefficient(r1, x0, 1.0);
    lp.CleanUp();
    SolutionRecord solution(2, 3);
    solution.status = ProblemStatus::OPTIMAL;
    solution.SetColumn(x0, 1.0 - 1.1102230246251565e-16, VariableStatus::BASIC);
    solution.SetColumn(x1, 0.0, VariableStatus::AT_LOWER_BOUND);
    solution.SetColumn(x2, 0.0, VariableStatus::AT_LOWER_BOUND);
    solution.SetRow(r0, 0.0, ConstraintStatus::FIXED_VALUE);
    solution.SetRow(r1, 0.0, ConstraintStatus::BASIC);
    const CheckedSolution checked(lp, solution, 1e-6);
    const double rise = BasisRiseToMeetBounds(checked);
    if (priced) {
      EXPECT_GT(rise, 1e-4) << "lower " << lower;
    } else {
      EXPECT_EQ(rise, 0.0) << "lower " << lower;
    }
  }
}

// min c0 x0 + c1 x1 + c2 x2 + c3 x3 over r0: a0 x0 + a2 x2 + a1 x1 + a3 x3 = 1e-9 a0 and
// r1: b2 x2 + b1 x1 + b3 x3 = 0, answered with x0 and x2 basic, x0 at 1e-9, past its bound of 0,
// and x1 and x3 at 0, their lower bound: how much meeting that miss costs at the least.
struct MissBesideTwoColumns {
  double c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0;
  double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
  double b1 = 0.0, b2 = 0.0, b3 = 0.0;
};

double RiseToMeetTheMiss(const MissBesideTwoColumns& p) {
  LinearProgram lp;
  const int x0 = lp.CreateNewVariable();
  const int x1 = lp.CreateNewVariable();
  const int x2 = lp.CreateNewVariable();
  const int x3 = lp.CreateNewVariable();
  lp.SetVariableBounds(x0, {-kInfinity, 0.0});
  lp.SetVariableBounds(x1, {0.0, kInfinity});
  lp.SetVariableBounds(x2, {-kInfinity, kInfinity});
  lp.SetVariableBounds(x3, {0.0, kInfinity});
  lp.SetObjectiveCoefficient(x0, p.c0);
  lp.SetObjectiveCoefficient(x1, p.c1);
  lp.SetObjectiveCoefficient(x2, p.c2);
  lp.SetObjectiveCoefficient(x3, p.c3);
  const int r0 = lp.CreateNewConstraint();
  const int r1 = lp.CreateNewConstraint();
  lp.SetConstraintBounds(r0, {1e-9 * p.a0, 1e-9 * p.a0});
  lp.SetConstraintBounds(r1, {0.0, 0.0});
  lp.SetCoefficient(r0, x0, p.a0);
  lp.SetCoefficient(r0, x1, p.a1);
  lp.SetCoefficient(r0, x2, p.a2);
  lp.SetCoefficient(r0, x3, p.a3);
  lp.SetCoefficient(r1, x1, p.b1);
  lp.SetCoefficient(r1, x2, p.b2);
  lp.SetCoefficient(r1, x3, p.b3);
  lp.CleanUp();
  SolutionRecord solution(2, 4);
  solution.status = ProblemStatus::OPTIMAL;
  solution.SetColumn(x0, 1e-9, VariableStatus::BASIC);
  solution.SetColumn(x1, 0.0, VariableStatus::AT_LOWER_BOUND);
  solution.SetColumn(x2, 0.0, VariableStatus::BASIC);
  solution.SetColumn(x3, 0.0, VariableStatus::AT_LOWER_BOUND);
  solution.SetRow(r0, 1e-9 * p.a0, ConstraintStatus::FIXED_VALUE);
  solution.SetRow(r1, 0.0, ConstraintStatus::FIXED_VALUE);
  const CheckedSolution checked(lp, solution, 1e-6);
  return BasisRiseToMeetBounds(checked);
}

// Entries of e = 1e-300 on the basis, with a2 = b2 = e: the row of the inverse for x0 holds 1e300
// and -1e300, so that x1's rate along it, for entries of 1e10 and 1e10 + 2^-19, is 1e310 less a
// little more, no number in doubles, where it is -1.9e294: x1 rising takes x0 further off. Only
// x3 brings x0 back, at 1e6 a unit: meeting the miss costs 1e-3.
TEST(BasisRiseToMeetBounds, TakesNoStepThroughARateThatIsNoNumber) {
  MissBesideTwoColumns p;
  p.c3 = 1e6;
  p.a0 = p.a2 = p.a3 = p.b2 = 1e-300;
  p.a1 = 1e10;
  p.b1 = std::nextafter(1e10, 2e10);
  EXPECT_NEAR(RiseToMeetTheMiss(p), 1e-3, 1e-12);
}

// Costs of 1e5 and -1e5 on x0 and x2, each on its own row of entry e = 1e-300, price the rows at
// 1e305 and -1e305, and x1's entries of 1e5 on both turn them into terms past the largest double
// that cancel: its reduced cost is no number, where it is its cost of 1e300. x1 and x3 each meet
// the miss at 1e-5 a unit: it costs 1e-14.
TEST(BasisRiseToMeetBounds, TakesNoStepAtAPriceThatIsNoNumber) {
  MissBesideTwoColumns p;
  p.c0 = 1e5;
  p.c2 = -1e5;
  p.c1 = 1e300;
  p.c3 = 1e-5;
  p.a0 = p.b2 = p.a3 = p.b3 = 1e-300;
  p.a1 = p.b1 = 1e5;
  EXPECT_NEAR(RiseToMeetTheMiss(p), 1e-14, 1e-20);
}

}  // namespace
}  // namespace optimization::trelp
