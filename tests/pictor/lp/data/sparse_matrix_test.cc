#include "pictor/lp/data/sparse_matrix.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pictor/lp/data/indexed_vector.h"
#include "pictor/lp/data/packed_column_matrix.h"

namespace optimization::trelp {
namespace {

// Each column is written in the given order, by the call that marks it for a clean-up.
SparseMatrix MatrixOfWrittenColumns(const std::vector<std::vector<SparseEntry>>& columns) {
  SparseMatrix matrix;
  matrix.Reset(5, static_cast<int>(columns.size()));
  for (int col = 0; col < matrix.num_cols(); ++col) {
    for (const auto [row, a] : columns[col]) matrix.mutable_column(col).SetCoefficient(row, a);
  }
  return matrix;
}

// The check stops at the first column that is not clean: those before it are known clean from then
// on, the failing one and those after it still need their clean-up.
TEST(SparseMatrix, IsCleanClearsTheFlagsOfTheColumnsBeforeTheFirstUnclean) {
  SparseMatrix matrix =
      MatrixOfWrittenColumns({{{0, 1.0}, {3, 2.0}}, {{1, 1.0}}, {{4, 1.0}, {2, 1.0}}, {{0, 5.0}}});
  EXPECT_FALSE(matrix.IsClean());
  EXPECT_FALSE(matrix.column(0).needs_clean_up());
  EXPECT_FALSE(matrix.column(1).needs_clean_up());
  EXPECT_TRUE(matrix.column(2).needs_clean_up());
  EXPECT_TRUE(matrix.column(3).needs_clean_up());

  // A zero makes a column unclean as well.
  matrix.mutable_column(2).CleanUp();
  matrix.mutable_column(3).SetCoefficient(2, 0.0);
  EXPECT_FALSE(matrix.IsClean());
  EXPECT_TRUE(matrix.column(3).needs_clean_up());

  matrix.CleanUp();
  matrix.mutable_column(1).SetCoefficient(4, 3.0);
  EXPECT_TRUE(matrix.IsClean());
  for (int col = 0; col < matrix.num_cols(); ++col) {
    EXPECT_FALSE(matrix.column(col).needs_clean_up()) << col;
  }
}

TEST(SparseVector, CopyKeepsTheCapacityAndTheFlag) {
  SparseVector original;
  original.Reserve(9);
  original.SetCoefficient(2, 1.0);
  SparseVector copy;
  copy.AppendEntry(0, 4.0);
  copy.CopyFrom(original);
  EXPECT_EQ(copy.capacity(), 12);
  EXPECT_EQ(copy.size(), 1);
  EXPECT_TRUE(copy.needs_clean_up());
}

// A listed column takes the listed positions in list order; an empty list stands for the whole
// vector, in increasing order. Moving it leaves the vector zero and its list empty.
TEST(PackedColumnMatrix, MovesAListedColumnOrTheWholeVector) {
  PackedColumnMatrix matrix;
  matrix.Reset(4);
  IndexedVector listed;
  listed.values = {0.0, 2.0, 0.0, 3.0};
  listed.non_zeros = {3, 1};
  IndexedVector whole;
  whole.values = {1.0, 0.0, 0.0, -4.0};
  for (IndexedVector* vector : {&listed, &whole}) {
    const int col = matrix.MoveListedColumn(*vector);
    EXPECT_EQ(vector->values, DenseVector(4, 0.0));
    EXPECT_TRUE(vector->non_zeros.empty());
    EXPECT_EQ(col, matrix.num_cols() - 1);
  }
  const std::vector<std::vector<std::pair<int, double>>> expected = {{{3, 3.0}, {1, 2.0}},
                                                                     {{0, 1.0}, {3, -4.0}}};
  for (int col = 0; col < 2; ++col) {
    std::vector<std::pair<int, double>> entries;
    for (const auto [row, a] : matrix.ColumnRange(col)) entries.emplace_back(row, a);
    EXPECT_EQ(entries, expected[col]) << col;
  }
}

}  // namespace
}  // namespace optimization::trelp
