#include "pictor/lp/factor/basis_factorization.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/random.h"
#include "pictor/lp/factor/lu_factorization.h"
#include "tests/support/lp/log_lines.h"

namespace optimization::trelp {
namespace {

constexpr int kRows = 60;
constexpr int kStructural = 120;

// The slacks of every row, then sparse random columns.
SparseMatrix MakeMatrix(base::MTRandom& random) {
  SparseMatrix matrix;
  matrix.Reset(kRows, kRows + kStructural);
  for (int row = 0; row < kRows; ++row) matrix.mutable_column(row).SetCoefficient(row, 1.0);
  for (int col = kRows; col < kRows + kStructural; ++col) {
    for (int count = 1 + random.Uniform(4); count > 0; --count) {
      matrix.mutable_column(col).SetCoefficient(random.Uniform(kRows),
                                                random.RandDouble() * 4.0 - 2.0);
    }
  }
  matrix.CleanUp();
  return matrix;
}

// max |B x - b| for x = B^-1 b, and max |y B - c| for y = c B^-1, over a random b and c.
double LargestResidual(BasisFactorization& factorization, const SparseMatrix& matrix,
                       const IndexList& basis, base::MTRandom& random) {
  DenseVector rhs(kRows), solution(kRows);
  for (double& value : rhs) value = random.RandDouble() - 0.5;
  solution = rhs;
  factorization.Ftran(solution);
  DenseVector product(kRows, 0.0);
  for (int row = 0; row < kRows; ++row) {
    for (const auto [i, a] : matrix.column(basis[row])) product[i] += a * solution[row];
  }
  double largest = 0.0;
  for (int i = 0; i < kRows; ++i) largest = std::max(largest, std::abs(product[i] - rhs[i]));

  DenseVector left = rhs;
  factorization.Btran(left);
  for (int row = 0; row < kRows; ++row) {
    largest = std::max(largest, std::abs(matrix.column(basis[row]).Dot(left) - rhs[row]));
  }
  return largest;
}

// Replaces the basic column that pivots best on a random entering column, as the simplex would;
// false when the entering column is basic already or pivots too weakly anywhere.
bool ReplaceABasicColumn(BasisFactorization& factorization, IndexList& basis,
                         base::MTRandom& random) {
  const int entering = kRows + random.Uniform(kStructural);
  if (std::count(basis.begin(), basis.end(), entering)) return false;
  IndexedVector direction;
  factorization.FtranColumn(entering, direction);
  int leaving_row = 0;
  for (int row = 0; row < kRows; ++row) {
    if (std::abs(direction[row]) > std::abs(direction[leaving_row])) leaving_row = row;
  }
  if (std::abs(direction[leaving_row]) < 0.1) return false;
  IndexedVector unit_row;
  factorization.BtranUnitRow(leaving_row, unit_row);
  basis[leaving_row] = entering;
  EXPECT_TRUE(factorization.Update(entering, leaving_row, direction).ok());
  return true;
}

double SumOfSquares(const DenseVector& values) {
  double sum = 0.0;
  for (const double value : values) sum += value * value;
  return sum;
}

// Replaces basic columns one after another, each time the one that pivots best on a random
// entering column, as the simplex would.
TEST(BasisFactorization, SolvesStayAccurateOverManyUpdatesInBothForms) {
  for (const bool rank_one : {true, false}) {
    base::MTRandom random("updates");
    const SparseMatrix matrix = MakeMatrix(random);
    const ColumnListView view(matrix);
    IndexList basis(kRows);
    for (int row = 0; row < kRows; ++row) basis[row] = row;

    TrelpParameters parameters;
    parameters.set_rank_one_updates(rank_one);
    parameters.set_max_updates_before_refactorization(1000);
    BasisFactorization factorization(view, basis);
    factorization.ApplyParameters(parameters);
    ASSERT_TRUE(factorization.FactorizeFresh().ok());

    int updates = 0;
    for (int attempt = 0; attempt < 400 && updates < 150; ++attempt) {
      if (!ReplaceABasicColumn(factorization, basis, random)) continue;
      ASSERT_FALSE(factorization.IsFresh());
      ++updates;
      if (updates % 10 == 0 || updates > 64) {
        EXPECT_LT(LargestResidual(factorization, matrix, basis, random), 1e-9)
            << (rank_one ? "rank one" : "eta") << " after " << updates << " updates";
      }
    }
    EXPECT_GT(updates, 100);

    ASSERT_TRUE(factorization.Refactor().ok());
    EXPECT_TRUE(factorization.IsFresh());
    // The factors may have reordered the basis.
    PermuteInPlace(factorization.ColumnPermutation(), basis);
    factorization.ClearColumnPermutation();
    EXPECT_LT(LargestResidual(factorization, matrix, basis, random), 1e-9);
  }
}

// The eta form keeps the entering direction's values as its eta column, so the caller's direction
// is left without values; its list of non-zeros, which the simplex reads after the pivot, stays.
// The rank-one form leaves the direction as it was.
TEST(BasisFactorization, TheEtaFormTakesOverTheDirectionsValues) {
  for (const bool rank_one : {true, false}) {
    base::MTRandom random("take over");
    const SparseMatrix matrix = MakeMatrix(random);
    const ColumnListView view(matrix);
    IndexList basis(kRows);
    for (int row = 0; row < kRows; ++row) basis[row] = row;
    TrelpParameters parameters;
    parameters.set_rank_one_updates(rank_one);
    BasisFactorization factorization(view, basis);
    factorization.ApplyParameters(parameters);
    ASSERT_TRUE(factorization.FactorizeFresh().ok());

    const int entering = kRows;
    IndexedVector direction;
    factorization.FtranColumn(entering, direction);
    int leaving_row = 0;
    for (int row = 0; row < kRows; ++row) {
      if (std::abs(direction[row]) > std::abs(direction[leaving_row])) leaving_row = row;
    }
    ASSERT_NE(direction[leaving_row], 0.0);
    IndexedVector unit_row;
    factorization.BtranUnitRow(leaving_row, unit_row);
    basis[leaving_row] = entering;
    const IndexedVector before = direction;
    ASSERT_TRUE(factorization.Update(entering, leaving_row, direction).ok());
    EXPECT_EQ(direction.values, rank_one ? before.values : DenseVector()) << rank_one;
    EXPECT_EQ(direction.non_zeros, before.non_zeros) << rank_one;
    EXPECT_LT(LargestResidual(factorization, matrix, basis, random), 1e-9) << rank_one;
  }
}

// Right after a factorisation, the squared norms of inverse columns and rows match the solved
// vectors, whether a solve stays listed or runs dense, and one call leaves nothing behind for the
// next.
TEST(BasisFactorization, SquaredNormsMatchTheSolvedColumnsAndRows) {
  base::MTRandom random("norms");
  const SparseMatrix matrix = MakeMatrix(random);
  const ColumnListView view(matrix);
  IndexList basis(kRows);
  for (int row = 0; row < kRows; ++row) basis[row] = row;
  BasisFactorization factorization(view, basis);
  factorization.ApplyParameters(TrelpParameters());
  ASSERT_TRUE(factorization.FactorizeFresh().ok());
  for (int updates = 0; updates < 40;) updates += ReplaceABasicColumn(factorization, basis, random);
  ASSERT_TRUE(factorization.Refactor().ok());

  for (int col = 0; col < kRows + kStructural; ++col) {
    IndexedVector solved;
    factorization.FtranColumn(col, solved);
    const double expected = SumOfSquares(solved.values);
    EXPECT_NEAR(factorization.FtranSquaredNorm(matrix.column(col)), expected, 1e-12 * expected)
        << "column " << col;
  }
  for (int row = 0; row < kRows; ++row) {
    IndexedVector solved;
    factorization.BtranUnitRow(row, solved);
    const double expected = SumOfSquares(solved.values);
    EXPECT_NEAR(factorization.BtranUnitRowSquaredNorm(row), expected, 1e-12 * expected)
        << "row " << row;
  }
}

TEST(BasisFactorization, ASingularBasisFailsAndLeavesTheIdentity) {
  SparseMatrix matrix;
  matrix.Reset(2, 4);
  matrix.mutable_column(0).SetCoefficient(0, 1.0);
  matrix.mutable_column(1).SetCoefficient(1, 1.0);
  matrix.mutable_column(2).SetCoefficient(0, 2.0);
  matrix.mutable_column(3).SetCoefficient(0, 4.0);
  const ColumnListView view(matrix);
  const IndexList basis = {2, 3};
  BasisFactorization factorization(view, basis);
  EXPECT_EQ(factorization.Refactor().error_code(), Status::ERROR_LU);
  DenseVector values = {3.0, 5.0};
  factorization.Ftran(values);
  EXPECT_EQ(values, (DenseVector{3.0, 5.0}));
}

// A factorisation charges ten times 2e-9 per entry of its factors, and a solve 2e-9 per entry of
// the rank-one updates plus (input entries / rows + 1) times 2e-9 per entry of the factors, each
// term rounded on its own.
TEST(BasisFactorization, ChargesTheWorkOfEachSolveByItsInputEntries) {
  base::MTRandom random("work");
  const SparseMatrix matrix = MakeMatrix(random);
  const ColumnListView view(matrix);
  IndexList basis;
  for (int row = 0; row < kRows; ++row) basis.push_back(row);
  BasisFactorization factorization(view, basis);
  ASSERT_TRUE(factorization.Refactor().ok());
  // Bases of several sizes of factors, each column solved by a fresh factorisation, whose work
  // is small enough to show the rounding of the solve's charge.
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int change = 0; change < 6; ++change) ReplaceABasicColumn(factorization, basis, random);
    LuFactorization lu;
    ASSERT_TRUE(lu.Factorize(ColumnListView(view, basis)).ok());
    const double entries = lu.CountEntries();
    for (int col = kRows; col < kRows + kStructural; ++col) {
      BasisFactorization fresh(view, basis);
      ASSERT_TRUE(fresh.Refactor().ok());
      const double factorized = 10 * 2e-9 * entries;
      ASSERT_EQ(fresh.DeterministicWork(), factorized);
      IndexedVector solved;
      fresh.FtranColumn(col, solved);
      const double density = static_cast<double>(matrix.column(col).size()) / kRows;
      ASSERT_EQ(fresh.DeterministicWork(), factorized + (0.0 + (density + 1.0) * 2e-9 * entries))
          << "column " << col;
    }
  }
}

// Each failure is logged once, under the source of the component that failed: the shape check of
// the factorisation, the pivot search, and the update of the basis representation.
TEST(BasisFactorization, FailuresAreLoggedUnderTheirOwnSources) {
  // Slacks of two rows, then two columns on row 0 alone: {2, 3} is singular, and 3 entering for
  // the slack of row 1 has no entry on that row.
  SparseMatrix matrix;
  matrix.Reset(2, 4);
  matrix.mutable_column(0).SetCoefficient(0, 1.0);
  matrix.mutable_column(1).SetCoefficient(1, 1.0);
  matrix.mutable_column(2).SetCoefficient(0, 2.0);
  matrix.mutable_column(3).SetCoefficient(0, 4.0);
  const ColumnListView view(matrix);
  const IndexList singular = {2, 3};
  struct Case {
    const char* source;
    const char* text;
    std::function<Status()> fail;
  };
  const Case cases[] = {
      {"lu_factorization", "ERROR_LU: Not a square matrix!!",
       [&] { return LuFactorization().Factorize(view); }},
      {"markowitz", "ERROR_LU: The matrix is singular! pivot = ",
       [&] { return LuFactorization().Factorize(ColumnListView(view, singular)); }},
      {"basis_representation", "ERROR_LU: Degenerate rank-one update.",
       [&] {
         const IndexList basis = {0, 1};
         BasisFactorization factorization(view, basis);
         EXPECT_TRUE(factorization.Refactor().ok());
         IndexedVector direction;
         factorization.FtranColumn(3, direction);
         IndexedVector unit_row;
         factorization.BtranUnitRow(1, unit_row);
         return factorization.Update(3, 1, direction);
       }},
  };
  for (const Case& failure : cases) {
    SCOPED_TRACE(failure.source);
    testing::internal::CaptureStderr();
    const Status status = failure.fail();
    const std::vector<std::string> lines =
        LogLinesWith(testing::internal::GetCapturedStderr(), failure.text);
    EXPECT_EQ(status.error_code(), Status::ERROR_LU);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(LoggedUnder(lines[0], failure.source)) << lines[0];
  }
}

}  // namespace
}  // namespace optimization::trelp
