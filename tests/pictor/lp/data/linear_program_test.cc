#include "pictor/lp/data/linear_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "pictor/lp/data/column_comparison.h"
#include "pictor/lp/data/matrix_scaler.h"
#include "pictor/lp/data/norms.h"

namespace optimization::trelp {
namespace {

constexpr double kInf = kInfinity;

TEST(LinearProgram, ACoefficientBeyondTheLastRowAddsRows) {
  LinearProgram lp;
  lp.CreateNewVariable();
  lp.CreateNewConstraint();
  lp.CreateNewConstraint();
  lp.SetCoefficient(5, 0, 1.0);
  ASSERT_EQ(lp.num_rows(), 6);
  for (int row = 2; row < 6; ++row) {
    EXPECT_EQ(lp.ConstraintBounds(row).lower, 0.0);
    EXPECT_EQ(lp.ConstraintBounds(row).upper, 0.0);
  }
}

TEST(LinearProgram, CleaningKeepsTheLastValueAndDropsZeros) {
  LinearProgram lp;
  lp.CreateNewVariable();
  lp.SetCoefficient(2, 0, 1.0);
  lp.SetCoefficient(0, 0, 5.0);
  lp.SetCoefficient(2, 0, 3.0);
  lp.SetCoefficient(1, 0, 4.0);
  lp.SetCoefficient(1, 0, 0.0);
  EXPECT_FALSE(lp.IsClean());
  lp.CleanUp();
  EXPECT_TRUE(lp.IsClean());
  ASSERT_EQ(lp.Column(0).size(), 2);
  EXPECT_EQ(lp.Column(0)[0].index, 0);
  EXPECT_EQ(lp.Column(0)[0].coefficient, 5.0);
  EXPECT_EQ(lp.Column(0)[1].index, 2);
  EXPECT_EQ(lp.Column(0)[1].coefficient, 3.0);
}

TEST(LinearProgram, ValidityNeedsFiniteNumbersAndBoundsInOrder) {
  const auto valid_with = [](auto change) {
    LinearProgram lp;
    lp.SetVariableBounds(lp.CreateNewVariable(), {0, 1});
    lp.SetConstraintBounds(0, {0, 1});
    lp.SetCoefficient(0, 0, 1.0);
    change(lp);
    return lp.IsValid();
  };
  EXPECT_TRUE(valid_with([](LinearProgram&) {}));
  EXPECT_TRUE(valid_with([](LinearProgram& lp) { lp.SetVariableBounds(0, {-kInf, kInf}); }));
  EXPECT_FALSE(valid_with([](LinearProgram& lp) { lp.SetVariableBounds(0, {kInf, kInf}); }));
  EXPECT_FALSE(valid_with([](LinearProgram& lp) { lp.SetConstraintBounds(0, {2, 1}); }));
  EXPECT_FALSE(valid_with([](LinearProgram& lp) { lp.SetObjectiveCoefficient(0, NAN); }));
  EXPECT_FALSE(valid_with([](LinearProgram& lp) { lp.SetObjectiveScalingFactor(0.0); }));
  EXPECT_FALSE(valid_with([](LinearProgram& lp) { lp.SetCoefficient(0, 0, kInf); }));
}

TEST(LinearProgram, SlacksCarryTheRowBoundsOnce) {
  LinearProgram lp;
  lp.CreateNewVariable();
  lp.SetConstraintBounds(0, {1, 4});
  lp.SetConstraintBounds(1, {-kInf, 3});
  lp.SetCoefficient(0, 0, 1.0);
  lp.SetCoefficient(1, 0, 2.0);
  lp.AddMissingSlacks(true);
  ASSERT_EQ(lp.num_cols(), 3);
  EXPECT_EQ(lp.FirstSlackVariable(), 1);
  EXPECT_EQ(lp.VariableName(1), "s0");
  EXPECT_EQ(lp.VariableName(2), "s1");
  EXPECT_EQ(lp.VariableBounds(1).lower, -4);
  EXPECT_EQ(lp.VariableBounds(1).upper, -1);
  EXPECT_EQ(lp.VariableBounds(2).lower, -3);
  EXPECT_EQ(lp.VariableBounds(2).upper, kInf);
  EXPECT_EQ(lp.ConstraintBounds(0).lower, 0.0);
  EXPECT_EQ(lp.ConstraintBounds(1).upper, 0.0);
  EXPECT_TRUE(lp.IsInEquationsForm());
  lp.AddMissingSlacks(true);
  EXPECT_EQ(lp.num_cols(), 3);

  // Slacks that each hold one 1.0, but in each other's rows, are no basis the simplex can start
  // from: it takes row i's slack to be column first + i.
  lp.MutableColumn(1).Clear();
  lp.MutableColumn(1).SetCoefficient(1, 1.0);
  lp.MutableColumn(2).Clear();
  lp.MutableColumn(2).SetCoefficient(0, 1.0);
  lp.CleanUp();
  EXPECT_FALSE(lp.IsInEquationsForm());
}

TEST(LinearProgram, GroupsProportionalColumnsUnderTheSmallest) {
  SparseMatrix matrix;
  matrix.Reset(2, 10);
  const auto set_column = [&](int col, double a, double b) {
    matrix.mutable_column(col).SetCoefficient(0, a);
    matrix.mutable_column(col).SetCoefficient(1, b);
  };
  set_column(3, 1, 2);
  set_column(8, 2, 4);
  set_column(5, 1, 3);
  set_column(9, -0.5, -1);
  const IndexList classes = GroupProportionalColumns(matrix, 1e-9);
  EXPECT_EQ(classes[3], kNone);
  EXPECT_EQ(classes[8], 3);
  EXPECT_EQ(classes[9], 3);
  EXPECT_EQ(classes[5], kNone);
  EXPECT_EQ(classes[0], kNone);
}

// Products whose doubles round alike, overflow or fall below the normal doubles are still told
// apart, or found equal, as real numbers.
TEST(LinearProgram, ComparesProductsExactly) {
  const double above_one = std::nextafter(1.0, 2.0);  // 1 + 2^-52
  const double huge = 3e300;
  const struct {
    double a, b, c, d;
    int order;
  } kCases[] = {
      {3, 1, 1, 3, 0},
      {-2, 3, 2, -3, 0},
      {-2, 3, 1, 1, -1},
      {0, 5, 0, -7, 0},
      {0, 5, 1, -1, 1},
      // 1 + 2^-51 + 2^-104 rounds to 1 + 2^-51.
      {above_one, above_one, 1 + 2 * (above_one - 1), 1, 1},
      {1e300, huge, huge, 1e300, 0},
      {1e300, huge, 1e300, std::nextafter(huge, 0.0), 1},
      {std::ldexp(3, -600), std::ldexp(1, -500), std::ldexp(1, -550), std::ldexp(3, -550), 0},
      {std::ldexp(3, -600), std::ldexp(1, -500), std::ldexp(1, -550), std::ldexp(5, -551), 1},
      {std::ldexp(1, -600), 4, std::ldexp(1, -598), 1, 0},
  };
  for (const auto& [a, b, c, d, order] : kCases) {
    EXPECT_EQ(CompareProducts(a, b, c, d), order)
        << a << " * " << b << " against " << c << " * " << d;
    EXPECT_EQ(CompareProducts(c, d, a, b), -order)
        << c << " * " << d << " against " << a << " * " << b;
  }
}

// The dual of min x + 2y, x in [0, 4], y >= 1, over 3 <= x + y <= 5 and x - y = 0.
TEST(LinearProgram, TheDualHasAColumnPerRowAndPerBound) {
  LinearProgram primal;
  primal.SetVariableBounds(primal.CreateNewVariable(), {0, 4});
  primal.SetVariableBounds(primal.CreateNewVariable(), {1, kInf});
  primal.SetObjectiveCoefficient(0, 1);
  primal.SetObjectiveCoefficient(1, 2);
  primal.SetConstraintBounds(0, {3, 5});
  primal.SetConstraintBounds(1, {0, 0});
  primal.SetCoefficient(0, 0, 1);
  primal.SetCoefficient(0, 1, 1);
  primal.SetCoefficient(1, 0, 1);
  primal.SetCoefficient(1, 1, -1);
  primal.CleanUp();

  LinearProgram dual;
  IndexList duplicated_rows;
  dual.PopulateFromDual(primal, duplicated_rows);
  EXPECT_TRUE(dual.maximize());
  // Rows 0 and 1, the lower bounds of x and y, the upper bound of x, and the ranged row again.
  ASSERT_EQ(dual.num_cols(), 6);
  ASSERT_EQ(dual.num_rows(), 2);
  EXPECT_EQ(duplicated_rows, (IndexList{5, kNone}));
  const double costs[] = {5, 0, 0, 1, 4, 3};
  const Bounds bounds[] = {{-kInf, 0}, {-kInf, kInf}, {0, kInf}, {0, kInf}, {-kInf, 0}, {0, kInf}};
  for (int col = 0; col < 6; ++col) {
    EXPECT_EQ(dual.Cost(col), costs[col]) << col;
    EXPECT_EQ(dual.VariableBounds(col).lower, bounds[col].lower) << col;
    EXPECT_EQ(dual.VariableBounds(col).upper, bounds[col].upper) << col;
  }
  EXPECT_EQ(dual.ConstraintBounds(0).lower, 1);
  EXPECT_EQ(dual.ConstraintBounds(1).upper, 2);
  EXPECT_EQ(dual.Column(5).CoefficientAt(0), 1);
  EXPECT_EQ(dual.Column(5).CoefficientAt(1), 1);
  EXPECT_EQ(dual.Column(1).CoefficientAt(1), -1);
}

TEST(LinearProgram, NamesFollowTheirColumnsAndRowsThroughDeletions) {
  LinearProgram lp;
  lp.CreateNewVariable();
  EXPECT_EQ(lp.FindOrCreateVariable("x"), 1);
  lp.CreateNewVariable();
  EXPECT_EQ(lp.FindOrCreateVariable("y"), 3);
  lp.CreateNewVariable();
  EXPECT_EQ(lp.FindOrCreateConstraint("first"), 0);
  lp.CreateNewConstraint();
  EXPECT_EQ(lp.FindOrCreateConstraint("third"), 2);
  BitSet columns(5);
  columns.Set(0);
  columns.Set(1);
  lp.DeleteColumns(columns);
  BitSet rows(3);
  rows.Set(1);
  lp.DeleteRows(rows);
  ASSERT_EQ(lp.num_cols(), 3);
  EXPECT_EQ(lp.VariableName(0), "");
  EXPECT_EQ(lp.VariableName(1), "y");
  EXPECT_EQ(lp.VariableName(2), "");
  EXPECT_EQ(lp.FindOrCreateVariable("y"), 1);
  EXPECT_EQ(lp.FindOrCreateVariable("x"), 3);
  EXPECT_EQ(lp.ConstraintName(0), "first");
  EXPECT_EQ(lp.ConstraintName(1), "third");
}

// The nonzero entries of one line of a dense matrix, as a clean sparse vector.
SparseVector Line(const std::vector<double>& dense) {
  SparseVector line;
  for (int i = 0; i < static_cast<int>(dense.size()); ++i) {
    if (dense[i] != 0.0) line.AppendEntry(i, dense[i]);
  }
  return line;
}

void ExpectLine(const SparseVector& line, const std::vector<double>& dense, const char* what,
                int index) {
  const SparseVector expected = Line(dense);
  ASSERT_EQ(line.size(), expected.size()) << what << " " << index;
  for (int k = 0; k < line.size(); ++k) {
    EXPECT_EQ(line[k].index, expected[k].index) << what << " " << index;
    EXPECT_EQ(line[k].coefficient, expected[k].coefficient) << what << " " << index;
  }
}

// Against a dense matrix that takes the same replacements: the columns and the transpose that was
// current before them, read through the reference taken then, which must have followed.
TEST(LinearProgram, ReplacedColumnsAndRowsKeepTheTransposeCurrent) {
  constexpr int kRows = 6;
  constexpr int kCols = 7;
  std::mt19937 random(7);
  const auto value = [&] {
    const int pick = static_cast<int>(random() % 6);
    return pick < 3 ? 0.0 : static_cast<double>(pick) - 2.0;
  };
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<std::vector<double>> dense(kCols, std::vector<double>(kRows));
    LinearProgram lp;
    for (int col = 0; col < kCols; ++col) {
      lp.CreateNewVariable();
      for (int row = 0; row < kRows; ++row) {
        dense[col][row] = value();
        lp.SetCoefficient(row, col, dense[col][row]);
      }
    }
    lp.CleanUp();
    const SparseMatrix& rows = lp.TransposeMatrix();
    for (int step = 0; step < 6; ++step) {
      if (random() % 2 == 0) {
        const int col = static_cast<int>(random() % kCols);
        for (int row = 0; row < kRows; ++row) dense[col][row] = random() % 2 ? value() : 0.0;
        lp.ReplaceColumn(col, Line(dense[col]));
      } else {
        const int row = static_cast<int>(random() % kRows);
        std::vector<double> entries(kCols);
        for (int col = 0; col < kCols; ++col) {
          dense[col][row] = random() % 2 ? value() : dense[col][row];
          entries[col] = dense[col][row];
        }
        lp.ReplaceRow(row, Line(entries));
      }
      EXPECT_TRUE(lp.IsClean());
      for (int col = 0; col < kCols; ++col) ExpectLine(lp.Column(col), dense[col], "column", col);
      for (int row = 0; row < kRows; ++row) {
        std::vector<double> entries(kCols);
        for (int col = 0; col < kCols; ++col) entries[col] = dense[col][row];
        ExpectLine(rows.column(row), entries, "row", row);
      }
    }
  }
}

// Against a dense matrix that loses the same lines: one line at a time, which the lines across it
// move past without a table of new numbers, and several at once, which take one.
TEST(LinearProgram, DeletedLinesLeaveTheColumnsAndTheTransposeCurrent) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 60; ++trial) {
    const int num_rows = 2 + static_cast<int>(random() % 8);
    const int num_cols = 2 + static_cast<int>(random() % 8);
    std::vector<std::vector<double>> dense(num_cols, std::vector<double>(num_rows));
    LinearProgram lp;
    for (int col = 0; col < num_cols; ++col) {
      lp.CreateNewVariable();
      for (int row = 0; row < num_rows; ++row) {
        dense[col][row] = random() % 2 ? static_cast<double>(random() % 9) - 4.0 : 0.0;
        lp.SetCoefficient(row, col, dense[col][row]);
      }
    }
    lp.CleanUp();
    const SparseMatrix& rows = lp.TransposeMatrix();
    for (int step = 0; step < 3 && lp.num_rows() > 1 && lp.num_cols() > 1; ++step) {
      const bool of_columns = random() % 2 == 0;
      const int count = of_columns ? lp.num_cols() : lp.num_rows();
      const int num_deleted = 1 + static_cast<int>(random() % 2) * static_cast<int>(random() % 3);
      BitSet deleted(count);
      for (int k = 0; k < num_deleted && k < count - 1; ++k) {
        deleted.Set(static_cast<int>(random() % count));
      }
      if (of_columns) {
        lp.DeleteColumns(deleted);
        EraseMarked(deleted, dense);
      } else {
        lp.DeleteRows(deleted);
        for (std::vector<double>& column : dense) EraseMarked(deleted, column);
      }
      ASSERT_EQ(lp.num_cols(), static_cast<int>(dense.size()));
      ASSERT_EQ(lp.num_rows(), static_cast<int>(dense[0].size()));
      ASSERT_EQ(rows.num_cols(), lp.num_rows());
      ASSERT_EQ(rows.num_rows(), lp.num_cols());
      for (int col = 0; col < lp.num_cols(); ++col) {
        ExpectLine(lp.Column(col), dense[col], "column", col);
      }
      for (int row = 0; row < lp.num_rows(); ++row) {
        std::vector<double> entries(lp.num_cols());
        for (int col = 0; col < lp.num_cols(); ++col) entries[col] = dense[col][row];
        ExpectLine(rows.column(row), entries, "row", row);
      }
    }
  }
}

// Each scaled entry, times its column's and its row's factor, is the given one within the rounding
// of the divisions and products that made it, and none is lost to 0, to infinity, or below the
// smallest normal double where it was a normal one.
void ExpectScaledBack(const SparseMatrix& original, const SparseMatrix& scaled,
                      const MatrixScaler& scaler) {
  DenseVector row_factor(original.num_rows(), 1.0), col_factor(original.num_cols(), 1.0);
  scaler.ApplyToRowVector(true, &row_factor);
  scaler.ApplyToColumnVector(true, &col_factor);
  for (int col = 0; col < original.num_cols(); ++col) {
    EXPECT_TRUE(std::isfinite(col_factor[col]) && col_factor[col] > 0.0) << col;
    for (int i = 0; i < scaled.column(col).size(); ++i) {
      const SparseEntry entry = scaled.column(col)[i];
      const double given = original.column(col)[i].coefficient;
      EXPECT_TRUE(std::isfinite(entry.coefficient) && entry.coefficient != 0.0)
          << col << " " << i << ": " << entry.coefficient;
      if (std::isnormal(given)) {
        EXPECT_TRUE(std::isnormal(entry.coefficient)) << col << " " << i;
      }
      const double back = entry.coefficient * col_factor[col] * row_factor[entry.index];
      EXPECT_NEAR(back, given,
                  std::max(1e-14 * std::abs(given), std::numeric_limits<double>::denorm_min()))
          << col << " " << i;
    }
  }
}

TEST(MatrixScaler, BringsMagnitudesNearOneAndScalesVectorsBack) {
  SparseMatrix matrix;
  matrix.Reset(1, 1);
  matrix.mutable_column(0).SetCoefficient(0, 8.0);
  MatrixScaler scaler;
  scaler.Attach(&matrix);
  scaler.ComputeAndApply();
  EXPECT_EQ(matrix.column(0)[0].coefficient, 1.0);
  matrix.mutable_column(0).begin()->coefficient = 3.0;
  scaler.Attach(&matrix);
  scaler.ComputeAndApply();
  EXPECT_EQ(matrix.column(0)[0].coefficient, 1.0);
  EXPECT_EQ(scaler.row_factors()[0], 3.0);
  EXPECT_EQ(scaler.col_factors()[0], 1.0);

  SparseMatrix wide;
  wide.Reset(2, 2);
  wide.mutable_column(0).SetCoefficient(0, 1e-3);
  wide.mutable_column(0).SetCoefficient(1, 10.0);
  wide.mutable_column(1).SetCoefficient(0, 4e3);
  wide.mutable_column(1).SetCoefficient(1, 2.0);
  const SparseMatrix original = wide;
  scaler.Attach(&wide);
  scaler.ComputeAndApply();
  double least = 0.0, most = 0.0;
  wide.MagnitudeRange(&least, &most);
  // The ratio a00 a11 / (a01 a10) survives any scaling, so sqrt(1 / 5e-8) is the best there is.
  EXPECT_LT(most / least, 4473);
  // The max passes leave every column's largest magnitude at exactly 1.
  for (int col = 0; col < 2; ++col) EXPECT_EQ(InfinityNorm(wide.column(col)), 1.0) << col;
  ExpectScaledBack(original, wide, scaler);

  // Entries of 1e-160 have a product of 1e-320, below the normal doubles, that keeps only four
  // digits: its root is the factor all the same, a little off 1e-160, and not the root of each.
  SparseMatrix tiny;
  tiny.Reset(1, 1);
  tiny.mutable_column(0).SetCoefficient(0, 1e-160);
  scaler.Attach(&tiny);
  scaler.ComputeAndApply();
  const double tiny_product = 1e-160 * 1e-160;
  EXPECT_FALSE(std::isnormal(tiny_product));
  EXPECT_EQ(scaler.row_factors()[0], std::sqrt(tiny_product));
  EXPECT_NE(scaler.row_factors()[0], 1e-160);
  EXPECT_EQ(tiny.column(0)[0].coefficient, 1.0);

  DenseVector shorter = {1.0};
  scaler.ApplyToColumnVector(true, &shorter);
  EXPECT_EQ(shorter.size(), 1u);
  // The refusal names the scaler's source.
  testing::internal::CaptureStderr();
  scaler.ApplyToRowVector(true, nullptr);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("matrix_scaler:"), std::string::npos) << log;
  EXPECT_NE(log.find("vector_to_scale == NULL"), std::string::npos) << log;
}

// Matrices at the edges of the doubles, each given as (row, column, entry):
// - entries of 1e-100 and 1e270 on one row, the first the only one of its column: dividing the row
//   by its largest would leave 1e-370, which no double holds;
// - entries of 5e-324 beside 3 and 2.9999999999999991: dividing their rows by 3 would take them to
//   0, so a row or column that holds an entry below the normal doubles is divided by nothing above
//   1 (the column of such entries alone may still be multiplied up);
// - entries of 1.8e308 beside -3e38 and 1;
// - entries of 1e300 and 1e290 (a range the geometric passes take), whose product, 1e590, has an
//   infinite root, and entries of 1e-200 and 1e-190, whose product is 0.
TEST(MatrixScaler, LosesNoEntryAtTheEdgesOfTheDoubles) {
  constexpr double kSmallest = std::numeric_limits<double>::denorm_min();
  constexpr double kLargest = std::numeric_limits<double>::max();
  struct Entry {
    int row, col;
    double value;
  };
  const std::vector<std::vector<Entry>> kMatrices = {
      {{0, 0, 1e-100}, {0, 1, -1e270}, {1, 1, 3.0}, {1, 2, 1e-300}},
      {{0, 0, 3.0},
       {1, 0, 2.9999999999999991},
       {0, 1, -kSmallest},
       {1, 1, -kSmallest},
       {1, 2, 5.0},
       {2, 2, 1e-310}},
      {{0, 0, kLargest}, {1, 0, -3e38}, {1, 1, 1.0}, {2, 1, -kLargest}},
      {{0, 0, 1e300}, {1, 0, -1e290}, {1, 1, 3e295}, {2, 1, 1e299}},
      {{0, 0, 1e-200}, {1, 0, -1e-190}, {1, 1, 3e-195}, {2, 1, 1e-199}},
  };
  for (int m = 0; m < Size(kMatrices); ++m) {
    SCOPED_TRACE(m);
    SparseMatrix matrix;
    matrix.Reset(3, 3);
    for (const Entry& entry : kMatrices[m]) {
      matrix.mutable_column(entry.col).SetCoefficient(entry.row, entry.value);
    }
    matrix.CleanUp();
    const SparseMatrix original = matrix;
    MatrixScaler scaler;
    scaler.Attach(&matrix);
    scaler.ComputeAndApply();
    ExpectScaledBack(original, matrix, scaler);
  }
}

}  // namespace
}  // namespace optimization::trelp
