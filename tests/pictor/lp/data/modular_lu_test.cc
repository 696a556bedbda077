#include "pictor/lp/data/modular_lu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "pictor/lp/data/exact_residues.h"

namespace optimization::trelp {
namespace {

using exact_residues::InverseMod;
using exact_residues::MulMod;

struct PlainModulus {
  uint64_t p;
  uint64_t Mul(uint64_t a, uint64_t b) const { return MulMod(a, b, p); }
  uint64_t Add(uint64_t a, uint64_t b) const { return (a + b) % p; }
  uint64_t Sub(uint64_t a, uint64_t b) const { return (a + p - b) % p; }
  uint64_t Neg(uint64_t a) const { return (p - a) % p; }
  uint64_t Inverse(uint64_t a) const { return InverseMod(a, p); }
};

// A sparse square matrix by column, of small entries of either sign.
struct Matrix {
  ModularColumns columns;
  std::vector<int64_t> entries;
};

// Each column has an entry in a row of its own, as a basis's columns do, and up to three more.
Matrix RandomMatrix(int size, int seed) {
  std::mt19937 dice(seed);
  std::vector<int> own_rows(size);
  for (int row = 0; row < size; ++row) own_rows[row] = row;
  std::shuffle(own_rows.begin(), own_rows.end(), dice);
  Matrix matrix;
  matrix.columns.size = size;
  matrix.columns.starts.push_back(0);
  for (int col = 0; col < size; ++col) {
    std::vector<bool> taken(size, false);
    const int count = dice() % 3 == 0 ? 1 : 1 + dice() % 4;
    for (int k = 0; k < count; ++k) {
      const int row = k == 0 ? own_rows[col] : static_cast<int>(dice() % size);
      if (taken[row]) continue;
      taken[row] = true;
      matrix.columns.rows.push_back(row);
      const int64_t magnitude = 1 + dice() % 4;
      matrix.entries.push_back(dice() % 2 == 0 ? magnitude : -magnitude);
    }
    matrix.columns.starts.push_back(static_cast<int>(matrix.columns.rows.size()));
  }
  return matrix;
}

std::vector<uint64_t> Residues(const Matrix& matrix, const PlainModulus& modulus) {
  std::vector<uint64_t> values;
  const auto p = static_cast<int64_t>(modulus.p);
  for (const int64_t entry : matrix.entries) values.push_back(((entry % p) + p) % p);
  return values;
}

// The determinant modulo the prime by dense elimination.
uint64_t DenseDeterminant(const Matrix& matrix, const PlainModulus& modulus) {
  const int m = matrix.columns.size;
  const std::vector<uint64_t> values = Residues(matrix, modulus);
  std::vector<std::vector<uint64_t>> a(m, std::vector<uint64_t>(m, 0));
  for (int col = 0; col < m; ++col) {
    for (int e = matrix.columns.starts[col]; e < matrix.columns.starts[col + 1]; ++e) {
      a[matrix.columns.rows[e]][col] = values[e];
    }
  }
  uint64_t determinant = 1;
  for (int k = 0; k < m; ++k) {
    int pivot = k;
    while (pivot < m && a[pivot][k] == 0) ++pivot;
    if (pivot == m) return 0;
    if (pivot != k) {
      std::swap(a[pivot], a[k]);
      determinant = modulus.Neg(determinant);
    }
    determinant = modulus.Mul(determinant, a[k][k]);
    const uint64_t inverse = modulus.Inverse(a[k][k]);
    for (int i = k + 1; i < m; ++i) {
      const uint64_t factor = modulus.Mul(a[i][k], inverse);
      for (int j = k; j < m; ++j) a[i][j] = modulus.Sub(a[i][j], modulus.Mul(factor, a[k][j]));
    }
  }
  return determinant;
}

// B z, or B^T z, modulo the prime.
std::vector<uint64_t> Times(const Matrix& matrix, const PlainModulus& modulus,
                            const std::vector<uint64_t>& z, bool transposed) {
  const std::vector<uint64_t> values = Residues(matrix, modulus);
  std::vector<uint64_t> product(matrix.columns.size, 0);
  for (int col = 0; col < matrix.columns.size; ++col) {
    for (int e = matrix.columns.starts[col]; e < matrix.columns.starts[col + 1]; ++e) {
      const int row = matrix.columns.rows[e];
      if (transposed) {
        product[col] = modulus.Add(product[col], modulus.Mul(values[e], z[row]));
      } else {
        product[row] = modulus.Add(product[row], modulus.Mul(values[e], z[col]));
      }
    }
  }
  return product;
}

// Each matrix is factorised with its pivots chosen modulo one prime and replayed modulo others;
// its determinant matches the dense elimination's, and each solve, multiplied back, gives its
// right-hand side.
TEST(ModularLu, FactorsReplayedModuloOtherPrimesSolveAndGiveTheDeterminant) {
  const std::vector<uint32_t>& primes = exact_residues::Primes();
  int regular = 0;
  for (int seed = 0; seed < 60; ++seed) {
    const int size = 1 + seed % 40;
    const Matrix matrix = RandomMatrix(size, seed);
    ModularLu lu;
    ModularFactors factors;
    const PlainModulus first{primes[0]};
    const bool analyzed = lu.Analyze(matrix.columns, Residues(matrix, first), first, factors);
    // Small entries: the matrix is singular modulo the primes exactly where it is singular.
    ASSERT_EQ(analyzed, DenseDeterminant(matrix, first) != 0) << seed;
    if (!analyzed) continue;
    ++regular;
    for (int k = 0; k < 4; ++k) {
      const PlainModulus modulus{primes[k]};
      if (k > 0) {
        ASSERT_TRUE(lu.Factorize(Residues(matrix, modulus), modulus, factors));
      }
      EXPECT_EQ(factors.determinant, DenseDeterminant(matrix, modulus)) << seed;
      std::mt19937 dice(seed + 1000 * k);
      for (const bool transposed : {false, true}) {
        std::vector<uint64_t> b(size);
        for (uint64_t& value : b) value = dice() % modulus.p;
        std::vector<uint64_t> z = b;
        lu.Solve(factors, modulus, z, transposed);
        EXPECT_EQ(Times(matrix, modulus, z, transposed), b) << seed << " " << transposed;
      }
    }
  }
  EXPECT_GT(regular, 20);
}

// A pivot chosen modulo one prime that another prime divides ends that prime's factorisation.
TEST(ModularLu, ReplayFailsWhereAPivotIsZeroModuloThePrime) {
  const std::vector<uint32_t>& primes = exact_residues::Primes();
  Matrix matrix;
  matrix.columns = {1, {0, 1}, {0}};
  matrix.entries = {primes[1]};
  ModularLu lu;
  ModularFactors factors;
  const PlainModulus first{primes[0]};
  ASSERT_TRUE(lu.Analyze(matrix.columns, Residues(matrix, first), first, factors));
  const PlainModulus second{primes[1]};
  EXPECT_FALSE(lu.Factorize(Residues(matrix, second), second, factors));
}

}  // namespace
}  // namespace optimization::trelp
