#include "pictor/lp/factor/lu_factorization.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/random.h"

namespace optimization::trelp {
namespace {

constexpr int kRows = 40;

// A square basis of a unit diagonal and a few random entries below and beside it.
SparseMatrix MakeBasis(base::MTRandom& random) {
  SparseMatrix matrix;
  matrix.Reset(kRows, kRows);
  for (int col = 0; col < kRows; ++col) {
    matrix.mutable_column(col).SetCoefficient(col, 1.0 + random.RandDouble());
    for (int count = random.Uniform(3); count > 0; --count) {
      matrix.mutable_column(col).SetCoefficient(random.Uniform(kRows),
                                                random.RandDouble() * 2.0 - 1.0);
    }
  }
  matrix.CleanUp();
  return matrix;
}

DenseVector RandomVector(base::MTRandom& random) {
  DenseVector vector(kRows);
  for (double& value : vector) value = random.RandDouble() - 0.5;
  return vector;
}

// A copy solves exactly as the factorisation that it was copied from, and factorising another
// basis into it leaves that one as it was.
TEST(LuFactorization, ACopySolvesAsItsOriginalAndFactorisesOnItsOwn) {
  base::MTRandom random("copies");
  const SparseMatrix first = MakeBasis(random);
  const SparseMatrix second = MakeBasis(random);
  LuFactorization original;
  ASSERT_TRUE(original.Factorize(ColumnListView(first)).ok());
  LuFactorization copy(original);
  const DenseVector rhs = RandomVector(random);
  for (const bool left : {false, true}) {
    DenseVector from_original = rhs;
    DenseVector from_copy = rhs;
    if (left) {
      original.SolveLeft(from_original);
      copy.SolveLeft(from_copy);
    } else {
      original.SolveRight(from_original);
      copy.SolveRight(from_copy);
    }
    EXPECT_EQ(from_copy, from_original) << (left ? "left" : "right");
  }
  DenseVector before = rhs;
  original.SolveRight(before);
  ASSERT_TRUE(copy.Factorize(ColumnListView(second)).ok());
  DenseVector after = rhs;
  original.SolveRight(after);
  EXPECT_EQ(after, before);
  DenseVector from_copy = rhs;
  copy.SolveRight(from_copy);
  EXPECT_NE(from_copy, before);
}

// Bases that cannot be factorised, and the pivot that the failure names.
TEST(LuFactorization, RefusesSingularBasesNamingThePivot) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<int, double>>> columns;
    const char* message;
  };
  const Case cases[] = {
      {"two singleton columns on one row",
       {{{0, 2.0}}, {{0, 3.0}}, {{1, 1.0}, {2, 1.0}}},
       "The matrix is singular! pivot = 0.000000E+00"},
      {"a zero column",
       {{{0, 1.0}}, {}, {{1, 1.0}, {2, 1.0}}},
       "The matrix is singular! pivot = 0.000000E+00"},
      {"two equal columns",
       {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, 1.0}}, {{2, 1.0}}},
       "The matrix is singular! pivot = 0.000000E+00"},
      {"a tiny pivot left by elimination",
       {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, 1.0 + 0x1p-52}}, {{2, 1.0}}},
       "The matrix is singular! pivot = 2.220446E-16"},
  };
  for (const Case& singular : cases) {
    SparseMatrix matrix;
    matrix.Reset(3, 3);
    for (int col = 0; col < 3; ++col) {
      for (const auto& [row, a] : singular.columns[col]) {
        matrix.mutable_column(col).SetCoefficient(row, a);
      }
    }
    LuFactorization lu;
    testing::internal::CaptureStderr();
    const Status status = lu.Factorize(ColumnListView(matrix));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status.error_code(), Status::ERROR_LU) << singular.name;
    EXPECT_EQ(status.message(), singular.message) << singular.name;
    DenseVector x = {1.0, 2.0, 3.0};
    lu.SolveRight(x);
    EXPECT_EQ(x, (DenseVector{1.0, 2.0, 3.0})) << singular.name;
  }
}

// The indexed left solve gives the dense one's values, listed in the order of the elimination's
// steps, which is the order in which the update row sums them. Without factors it lists the
// values as they stand.
TEST(LuFactorization, SolveLeftIndexedListsNonZerosInEliminationOrder) {
  base::MTRandom random("left indexed");
  const SparseMatrix basis = MakeBasis(random);
  LuFactorization lu;
  ASSERT_TRUE(lu.Factorize(ColumnListView(basis)).ok());
  const DenseVector rhs = RandomVector(random);
  DenseVector dense = rhs;
  lu.SolveLeft(dense);
  IndexedVector y;
  y.values = rhs;
  y.ListNonZeros();
  lu.SolveLeftIndexed(y);
  EXPECT_EQ(y.values, dense);
  IndexList listed;
  for (int row = 0; row < kRows; ++row) {
    if (dense[row] != 0.0) listed.push_back(row);
  }
  IndexList sorted = y.non_zeros;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, listed);
  for (int i = 1; i < Size(y.non_zeros); ++i) {
    EXPECT_LT(lu.row_steps()[y.non_zeros[i - 1]], lu.row_steps()[y.non_zeros[i]]) << i;
  }
  EXPECT_FALSE(std::is_sorted(y.non_zeros.begin(), y.non_zeros.end()));

  LuFactorization identity;
  IndexedVector unit;
  unit.values = {0.0, 2.0, 0.0, 1.0};
  unit.non_zeros = {3, 1, 2};
  identity.SolveLeftIndexed(unit);
  EXPECT_EQ(unit.values, (DenseVector{0.0, 2.0, 0.0, 1.0}));
  EXPECT_EQ(unit.non_zeros, (IndexList{1, 3}));
}

}  // namespace
}  // namespace optimization::trelp
