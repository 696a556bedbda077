#include "pictor/face_toolkit/est/eigen/decomposition.h"
#include "pictor/face_toolkit/est/eigen/inverse_iteration.h"
#include "pictor/face_toolkit/est/eigen/tridiagonal.h"

#include <gmock/gmock.h>

#include "tests/support/face_toolkit/matrices.h"

namespace pictor {
namespace {

using namespace test_support;
using testing::FloatNear;
using testing::Pointwise;

ets_FloatMat Diagonal(const ebs_FloatArr& values) {
  ets_FloatMat mat(values.size(), values.size());
  for (int i = 0; i < values.size(); ++i) mat[i][i] = values[i];
  return mat;
}

TEST(Svd, RebuildsItsInputOfAnyShapeAndRank) {
  std::vector<ets_FloatMat> inputs = {
      IdentityMatrix(3), {{-2}}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  for (unsigned seed = 0; seed < 20; ++seed) {
    inputs.push_back(RandomMatrix(3, 3, seed));
    inputs.push_back(RandomMatrix(5, 9, seed));
    inputs.push_back(RandomMatrix(3, 2, seed));
    inputs.push_back(RandomMatrix(2, 6, seed) * RandomMatrix(4, 2, seed + 1));
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    for (const float scale : {1.0f, 1e4f}) {
      SCOPED_TRACE(testing::Message() << "input " << i << " times " << scale);
      const ets_FloatMat a = inputs[i] * scale;
      ets_FloatMat u, v;
      ebs_FloatArr values;
      est_svd(a, u, values, v);
      EXPECT_LT(MaxDifference(u * Diagonal(values) * v.transpose(), a), 2e-3 * scale);
      EXPECT_LT(MaxDifference(v.transpose() * v, IdentityMatrix(a.width())), 1e-3);
    }
  }
}

TEST(SymmetricEigen, RebuildsAPositiveSemiDefiniteMatrix) {
  const ets_FloatMat factor = RandomMatrix(7, 10, 5);
  const ets_FloatMat input = factor * factor.transpose();
  ets_FloatMat work = input, vectors;
  ebs_FloatArr values;
  est_symmetricEigen(work, values, vectors);
  EXPECT_LT(MaxDifference(vectors.transpose() * Diagonal(values) * vectors, input), 1e-4);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.begin() + 7, std::greater<>()));
}

TEST(SymmetricEigen, SelectsARangeAndClampsNegativeValues) {
  ets_FloatMat mat = Diagonal({3, 1, 2, 5}), vectors;
  ebs_FloatArr values;
  est_symmetricEigen(mat, values, vectors, /*first=*/1, /*count=*/2);
  EXPECT_THAT(values, Pointwise(FloatNear(1e-5), {3, 2}));
  EXPECT_NEAR(std::abs(vectors[1][2]), 1, 1e-5);

  mat = {{0, 1}, {1, 0}};
  est_symmetricEigen(mat, values, vectors);
  EXPECT_THAT(values, Pointwise(FloatNear(1e-5), {1, 0}));
}

TEST(SymmetricEigen, TakesItsOrderFromTheWidthAndLeavesFurtherRowsAlone) {
  ets_FloatMat mat = {{2, 1, 0}, {1, 2, 0}, {0, 0, 5}, {9, 9, 9}}, vectors;
  ebs_FloatArr values;
  est_symmetricEigen(mat, values, vectors);
  EXPECT_THAT(values, Pointwise(FloatNear(1e-5), {5, 3, 1}));
  EXPECT_EQ(vectors.height(), 3);
  EXPECT_THAT(mat[3], testing::ElementsAre(9, 9, 9));
  est_tridiagonalEigenValues({{1, 0}, {0, 4}, {7, 7}}, values);
  EXPECT_THAT(values, Pointwise(FloatNear(1e-6), {1, 4}));

  // Fewer rows than columns would be read past the last row.
  mat = {{2, 1, 0}, {1, 2, 0}};
  EXPECT_THROW(est_symmetricEigen(mat, values, vectors), ert_RangeError);
  EXPECT_THROW(est_tridiagonalEigenValues({{1, 0}}, values), ert_RangeError);
}

// Q diag(values) Q for the reflection Q = I - 2 u u' / |u|^2, with u random.
ets_FloatMat Reflected(const ebs_FloatArr& values, unsigned seed) {
  const ets_FloatVec u = RandomMatrix(values.size(), 1, seed)[0];
  ets_FloatMat q = IdentityMatrix(values.size());
  for (int i = 0; i < values.size(); ++i) {
    for (int j = 0; j < values.size(); ++j) q[i][j] -= 2 * u[i] * u[j] / u.sqrNorm();
  }
  return q * Diagonal(values) * q;
}

TEST(SymmetricEigen, KeepsVectorsApartWhenEqualValuesMeetZeros) {
  // Equal eigenvalues may leave one of them to the subspace iteration together with a zero,
  // whose image is rounding noise: the vectors must still come out orthonormal.
  const std::vector<ebs_FloatArr> spectra = {
      {1, 1, 0}, {7, 7, 0}, {2, 1, 1, 0}, {1, 1, 0, 0}, {3, 1, 1, 1, 0}, {5, 1, 1.0001f, 1, 0, 0}};
  for (const ebs_FloatArr& spectrum : spectra) {
    for (unsigned seed = 0; seed < 30; ++seed) {
      SCOPED_TRACE(testing::Message()
                   << spectrum.size() << " values from " << spectrum[0] << ", seed " << seed);
      const ets_FloatMat input = Reflected(spectrum, seed);
      ets_FloatMat work = input, vectors;
      ebs_FloatArr values;
      est_symmetricEigen(work, values, vectors);
      const ets_FloatMat side = IdentityMatrix(spectrum.size());
      EXPECT_LT(MaxDifference(vectors * vectors.transpose(), side), 1e-4);
      EXPECT_LT(MaxDifference(vectors.transpose() * Diagonal(values) * vectors, input),
                1e-4 * spectrum[0]);
    }
  }
}

TEST(TridiagonalEigenValues, SeparatesCloseValuesBesideRowsOfZeros) {
  // The zero rows come loose at once, so the block above them converges under its own shift.
  const ets_FloatMat band = {{1, 0.001f, 0, 0}, {0.001f, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  ebs_FloatArr values;
  est_tridiagonalEigenValues(band, values);
  EXPECT_THAT(values, Pointwise(FloatNear(1e-6), {1.001f, 0.999f, 0.0f, 0.0f}));
}

TEST(TridiagonalEigenVectors, ScalesOnlyBandsWhoseFirstValueFloatResolvesCoarsely) {
  // A value listed 3 away from the band's 100: a solution grows by at most 1/9, not past 1, so the
  // selective search finds no vector. At 2^20 times that, the band is searched scaled to about 1,
  // where the same miss is 3/128 and the value's vector is found.
  for (const float scale : {1.0f, 1048576.0f}) {
    SCOPED_TRACE(scale);
    const est_Tridiagonal band(ets_FloatMat{{100 * scale, 0}, {0, 10 * scale}});
    ebs_FloatArr values = {97 * scale};
    ets_FloatMat vectors;
    est_tridiagonalEigenVectors(band, /*complete=*/false, values, vectors);
    if (scale == 1) {
      EXPECT_EQ(vectors.height(), 0);
      EXPECT_EQ(values.size(), 0);
    } else {
      ASSERT_EQ(vectors.height(), 1);
      EXPECT_NEAR(std::abs(vectors[0][0]), 1, 1e-5);
      EXPECT_NEAR(values[0], 100 * scale, 1e-4 * scale);
    }
  }
}

}  // namespace
}  // namespace pictor
