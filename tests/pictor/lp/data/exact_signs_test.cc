#include "pictor/lp/data/exact_signs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace optimization::trelp {
namespace {

constexpr double kNoLimit = 1e12;

std::vector<int> AllUnknowns(int size) {
  std::vector<int> unknowns(size);
  for (int i = 0; i < size; ++i) unknowns[i] = i;
  return unknowns;
}

// A matrix of the given rows and the right-hand side that the planted solution makes of it, each
// entry of it the exact sum of the products.
ExactSystem PlantedSystem(const std::vector<std::vector<double>>& matrix,
                          const std::vector<double>& solution) {
  const int size = static_cast<int>(matrix.size());
  ExactSystem system(size);
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < size; ++col) {
      system.AddProduct(row, col, matrix[row][col], 1.0);
      system.AddProduct(row, size, matrix[row][col], solution[col]);
    }
  }
  return system;
}

int SignOf(double value) { return value > 0.0 ? 1 : value < 0.0 ? -1 : 0; }

TEST(ExactSystem, TellsPartsThatDoublesCancelFromZero) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> matrix;
    std::vector<double> solution;
  };
  const double nudge = 1.0 + std::numeric_limits<double>::epsilon();
  const std::vector<Case> cases = {
      {"a part of 0 beside rows that differ in the last bit", {{1, 1}, {1, nudge}}, {1, 0}},
      {"a part of 1e-300 beside rows that differ in the last bit",
       {{1, 1}, {1, nudge}},
       {1, 1e-300}},
      {"a part of -1e-245 through entries from 1e-12 to 1e300",
       {{1e300, 1e-12, 0}, {3e38, -1e18, 8}, {0, 1, -1e-7}},
       {2, -1e-245, 5}},
      {"parts that only products past the largest double hold",
       {{1e300, 1e300}, {1e-300, 2}},
       {1e300, -1e300}},
      {"parts below the smallest normal double", {{1, 0}, {1, 1}}, {4e-320, -3e-310}},
  };
  for (const Case& c : cases) {
    const int size = static_cast<int>(c.matrix.size());
    std::vector<int> signs;
    ASSERT_TRUE(
        PlantedSystem(c.matrix, c.solution).SolutionSigns(AllUnknowns(size), kNoLimit, signs))
        << c.name;
    for (int i = 0; i < size; ++i) EXPECT_EQ(signs[i], SignOf(c.solution[i])) << c.name << " " << i;
    // One prime tells a true 0 from a part however small.
    const ExactSystem system = PlantedSystem(c.matrix, c.solution);
    for (int i = 0; i < size; ++i) {
      EXPECT_EQ(system.MayDifferFromZero(i), c.solution[i] != 0.0) << c.name << " " << i;
    }
  }
}

TEST(ExactSystem, SignsOfPlantedSolutionsOverWideExponents) {
  std::mt19937 random(73);
  const double tiny[] = {0.0, 1.0, -3.0, 1e-250, -7e-200, 0x1p-1000, 5e-324};
  int decided = 0;
  constexpr int kSystems = 300;
  for (int trial = 0; trial < kSystems; ++trial) {
    const int size = 1 + static_cast<int>(random() % 6);
    std::vector<std::vector<double>> matrix(size, std::vector<double>(size, 0.0));
    for (int row = 0; row < size; ++row) {
      for (int col = 0; col < size; ++col) {
        if (row != col && random() % 2 == 0) continue;
        const double mantissa = 1.0 + static_cast<double>(random() % 9);
        const int power = static_cast<int>(random() % 316) - 15;
        matrix[row][col] = (random() % 2 == 0 ? -1.0 : 1.0) * mantissa * std::pow(10.0, power);
      }
    }
    std::vector<double> solution(size);
    for (double& part : solution) part = tiny[random() % 7] * (random() % 2 == 0 ? -1.0 : 1.0);
    std::vector<int> signs;
    if (!PlantedSystem(matrix, solution).SolutionSigns(AllUnknowns(size), kNoLimit, signs)) {
      continue;
    }
    ++decided;
    for (int i = 0; i < size; ++i) ASSERT_EQ(signs[i], SignOf(solution[i])) << trial << " " << i;
  }
  // Only a matrix that is singular in exact numbers goes undecided.
  EXPECT_GT(decided, kSystems * 9 / 10);
}

// Subnormal doubles beside products of normal ones that fall below them: x = a - b * c, each term
// exact, whose difference is 0 or the smallest subnormal.
TEST(ExactSystem, TakesSubnormalsBesideProductsBelowTheNormalsExactly) {
  struct Case {
    double a, b, c;
    int sign;
  };
  const double largest_subnormal = 0x1p-1022 - 0x1p-1074;
  const Case cases[] = {
      {0x1p-1073, 0x1p-537, 0x1p-536, 0},
      {largest_subnormal, 0x1p-511, 0x1p-511, -1},
      {0x1p-1022, 0x1p-600, 0x1.ffffffffffffep-473, 1},
      {-0x1p-1074, -0x1p-1000, 0x1p-74, 0},
  };
  for (const Case& c : cases) {
    ExactSystem system(1);
    system.AddProduct(0, 0, 1.0, 1.0);
    system.AddProduct(0, 1, c.a, 1.0);
    system.AddProduct(0, 1, -c.b, c.c);
    std::vector<int> signs;
    ASSERT_TRUE(system.SolutionSigns({0}, kNoLimit, signs)) << c.a;
    EXPECT_EQ(signs[0], c.sign) << c.a;
    EXPECT_EQ(system.MayDifferFromZero(0), c.sign != 0) << c.a;
  }
}

TEST(ExactSystem, LeavesUndecidedWhatHasNoSignToTell) {
  std::vector<int> signs;
  // Columns that are equal: no solution to take signs of.
  ExactSystem singular(2);
  for (int row = 0; row < 2; ++row) {
    singular.AddProduct(row, 0, 2.5, 1e-7);
    singular.AddProduct(row, 1, 1.25, 2e-7);
    singular.AddProduct(row, 2, 1.0, 1.0);
  }
  EXPECT_FALSE(singular.SolutionSigns({0, 1}, kNoLimit, signs));

  ExactSystem endless(1);
  endless.AddProduct(0, 0, 1.0, 1.0);
  endless.AddProduct(0, 1, std::numeric_limits<double>::infinity(), 1.0);
  EXPECT_FALSE(endless.SolutionSigns({0}, kNoLimit, signs));

  // Within its budget a system is decided, beyond it not.
  ExactSystem wide(6);
  for (int i = 0; i < 6; ++i) {
    wide.AddProduct(i, i, 1e300, 1.0);
    wide.AddProduct(i, (i + 1) % 6, 1e-300, 1.0);
    wide.AddProduct(i, 6, 1.0, 1.0);
  }
  const double work = wide.WorkFor(6);
  EXPECT_TRUE(wide.SolutionSigns(AllUnknowns(6), work, signs));
  EXPECT_FALSE(wide.SolutionSigns(AllUnknowns(6), work / 2, signs));
}

// The row of the inverse that a shared matrix gives one unknown, modulo the prime and by its exact
// sign, answers as the whole system does for every right-hand side: random matrices of entries from
// 1e-300 to 1e300, singular ones among them, and right-hand sides whose unknowns cancel to 0 or to
// a part of 1e-250.
TEST(SharedMatrixUnknowns, AnswerAsTheWholeSystemForEachRightHandSide) {
  std::mt19937 random(31);
  const double parts[] = {0.0, 1.0, -3.0, 1e-250, -7e-200, 0x1p-1000, 5e-324, 1e300};
  const auto entry = [&] {
    const double mantissa = 1.0 + static_cast<double>(random() % 9);
    const int power = static_cast<int>(random() % 601) - 300;
    return (random() % 2 == 0 ? -1.0 : 1.0) * mantissa * std::pow(10.0, power);
  };
  int zeros = 0;
  int others = 0;
  for (int trial = 0; trial < 200; ++trial) {
    const int size = 1 + static_cast<int>(random() % 7);
    std::vector<std::vector<double>> matrix(size, std::vector<double>(size, 0.0));
    for (int row = 0; row < size; ++row) {
      for (int col = 0; col < size; ++col) {
        if (row == col || random() % 3 == 0) matrix[row][col] = entry();
      }
    }
    // A column that repeats another makes the matrix singular.
    if (size > 1 && random() % 8 == 0) {
      for (int row = 0; row < size; ++row) matrix[row][size - 1] = matrix[row][0];
    }
    ExactSystem shared(size);
    for (int row = 0; row < size; ++row) {
      for (int col = 0; col < size; ++col) shared.AddProduct(row, col, matrix[row][col], 1.0);
    }
    for (int unknown = 0; unknown < size; ++unknown) {
      const ModularUnknown fast(shared, unknown);
      ExactUnknown exact(shared, unknown);
      for (int rhs = 0; rhs < 4; ++rhs) {
        std::vector<double> solution(size);
        for (double& part : solution) part = parts[random() % 8];
        ExactSystem whole = PlantedSystem(matrix, solution);
        ExactSystem right_hand_side(size);
        for (int row = 0; row < size; ++row) {
          for (int col = 0; col < size; ++col) {
            right_hand_side.AddProduct(row, size, matrix[row][col], solution[col]);
          }
        }
        // A right-hand side beyond the doubles leaves either one undecided.
        if (rhs == 3 && random() % 4 == 0) {
          const double endless = std::numeric_limits<double>::infinity();
          whole.AddProduct(0, size, endless, 1.0);
          right_hand_side.AddProduct(0, size, endless, 1.0);
        }
        const bool expected = whole.MayDifferFromZero(unknown);
        ASSERT_EQ(fast.MayDifferFromZero(right_hand_side), expected)
            << trial << " " << unknown << " " << rhs;
        std::vector<int> whole_sign;
        const bool decided = whole.SolutionSigns({unknown}, kNoLimit, whole_sign);
        double work = 0.0;
        int sign = 2;
        ASSERT_EQ(exact.Sign(right_hand_side, kNoLimit, work, sign), decided)
            << trial << " " << unknown << " " << rhs;
        if (decided) {
          ASSERT_EQ(sign, whole_sign[0]) << trial << " " << unknown << " " << rhs;
        }
        ++(expected ? others : zeros);
      }
    }
  }
  // Both answers are met often.
  EXPECT_GT(zeros, 100);
  EXPECT_GT(others, 100);
}

// Each right-hand side after the first costs the few products of its entries, not an elimination,
// and a budget below the first one's work leaves the sign undecided.
TEST(ExactUnknown, SharesTheEliminationsBetweenRightHandSides) {
  constexpr int kSize = 12;
  ExactSystem shared(kSize);
  for (int i = 0; i < kSize; ++i) {
    shared.AddProduct(i, i, 3.0 + i, 1e10);
    shared.AddProduct(i, (i + 1) % kSize, -1e-10, 1.0);
  }
  const auto right_hand_side = [&](double part) {
    ExactSystem system(kSize);
    system.AddProduct(0, kSize, part, 1.0);
    system.AddProduct(5, kSize, -1.0, 1.0);
    return system;
  };
  ExactUnknown exact(shared, kSize - 1);
  double work = 0.0;
  int sign = 0;
  EXPECT_FALSE(exact.Sign(right_hand_side(1.0), 1000.0, work, sign));
  ASSERT_TRUE(exact.Sign(right_hand_side(1.0), kNoLimit, work, sign));
  const double first = work;
  ASSERT_TRUE(exact.Sign(right_hand_side(-2.0), kNoLimit, work, sign));
  EXPECT_LT(work - first, first / 5);
  std::vector<int> whole_sign;
  ExactSystem whole = right_hand_side(-2.0);
  for (int i = 0; i < kSize; ++i) {
    whole.AddProduct(i, i, 3.0 + i, 1e10);
    whole.AddProduct(i, (i + 1) % kSize, -1e-10, 1.0);
  }
  ASSERT_TRUE(whole.SolutionSigns({kSize - 1}, kNoLimit, whole_sign));
  EXPECT_EQ(sign, whole_sign[0]);
}

}  // namespace
}  // namespace optimization::trelp
