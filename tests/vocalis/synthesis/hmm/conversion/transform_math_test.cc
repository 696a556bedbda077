#include "vocalis/synthesis/hmm/conversion/transform_math.h"

#include <gmock/gmock.h>

#include <Eigen/Dense>
#include <algorithm>
#include <limits>
#include <random>

#include "tests/support/engine_log/engine_log_capture.h"

namespace speech::fenra::hmm {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pointwise;

Matrix FromEigen(const Eigen::MatrixXd& m) {
  Matrix result(m.rows(), m.cols());
  for (int i = 0; i < m.rows(); ++i) {
    for (int j = 0; j < m.cols(); ++j) result(i, j) = static_cast<float>(m(i, j));
  }
  return result;
}

Eigen::MatrixXd ToEigen(const Matrix& m) {
  Eigen::MatrixXd result(m.rows(), m.cols());
  for (int i = 0; i < m.rows(); ++i) {
    for (int j = 0; j < m.cols(); ++j) result(i, j) = m(i, j);
  }
  return result;
}

// A 2 × 2 block, then a 1 × 1 block, biased by (1, 2, 3).
LinearTransformProto TwoBlocks() {
  LinearTransformProto transform;
  auto* block = transform.add_blocks();
  for (const float v : {2.0f, 1.0f, 0.5f, 3.0f}) block->add_vals(v);
  transform.add_blocks()->add_vals(-4);
  for (const float v : {1.0f, 2.0f, 3.0f}) transform.add_bias(v);
  return transform;
}

TEST(MatrixTest, ResizeKeepsTheTopLeftAndMultiplyChecksShapes) {
  Matrix m(2, 3);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) m(i, j) = 10 * i + j;
  }
  m.Resize(3, 2);
  EXPECT_EQ(ToEigen(m), (Eigen::MatrixXd(3, 2) << 0, 1, 10, 11, 0, 0).finished());

  const Eigen::MatrixXd a = Eigen::MatrixXd::Random(3, 4), b = Eigen::MatrixXd::Random(4, 2);
  Matrix product;
  ASSERT_TRUE(product.Multiply(FromEigen(a), FromEigen(b)));
  EXPECT_TRUE(ToEigen(product).isApprox(a * b, 1e-5));

  EngineLogCapture log;
  EXPECT_FALSE(product.Multiply(FromEigen(a), FromEigen(a)));
  EXPECT_THAT(log.Take(), HasSubstr("Wrong matrix dimensions!"));
}

TEST(SingularValueDecompositionTest, RebuildsTheMatrixFromOrthogonalFactors) {
  std::mt19937 random(5);
  std::normal_distribution<double> normal;
  Eigen::MatrixXd m(5, 5);
  for (int i = 0; i < 25; ++i) m(i / 5, i % 5) = normal(random);
  Matrix u = FromEigen(m), v;
  std::vector<double> w;
  SingularValueDecomposition(&u, &v, &w);
  ASSERT_EQ(w.size(), 5u);
  const Eigen::MatrixXd uu = ToEigen(u), vv = ToEigen(v);
  const Eigen::VectorXd values = Eigen::Map<const Eigen::VectorXd>(w.data(), 5);
  EXPECT_TRUE((uu * values.asDiagonal() * vv.transpose()).isApprox(m, 1e-5));
  EXPECT_TRUE((uu.transpose() * uu).isApprox(Eigen::MatrixXd::Identity(5, 5), 1e-5));
  EXPECT_TRUE((vv.transpose() * vv).isApprox(Eigen::MatrixXd::Identity(5, 5), 1e-5));
  EXPECT_GE(values.minCoeff(), 0);
  // Its singular values are the matrix's, in some order.
  Eigen::VectorXd sorted = values;
  std::sort(sorted.data(), sorted.data() + 5);
  Eigen::VectorXd expected = Eigen::JacobiSVD<Eigen::MatrixXd>(m).singularValues();
  std::sort(expected.data(), expected.data() + 5);
  EXPECT_TRUE(sorted.isApprox(expected, 1e-5));
}

TEST(InvertMatrixTest, InvertsAndDropsTinySingularValues) {
  std::mt19937 random(7);
  std::normal_distribution<double> normal;
  Eigen::MatrixXd m(4, 4);
  for (int i = 0; i < 16; ++i) m(i / 4, i % 4) = normal(random);
  m += 4 * Eigen::MatrixXd::Identity(4, 4);
  Matrix inverse;
  ASSERT_TRUE(InvertMatrix(FromEigen(m), &inverse));
  EXPECT_TRUE((m * ToEigen(inverse)).isApprox(Eigen::MatrixXd::Identity(4, 4), 1e-5));

  // Rank one: the pseudo-inverse, finite, with M · M⁺ · M = M.
  const Eigen::Vector3d u(1, 2, -1);
  const Eigen::MatrixXd singular = u * u.transpose();
  ASSERT_TRUE(InvertMatrix(FromEigen(singular), &inverse));
  EXPECT_TRUE(ToEigen(inverse).allFinite());
  EXPECT_TRUE((singular * ToEigen(inverse) * singular).isApprox(singular, 1e-4));

  EngineLogCapture log;
  EXPECT_FALSE(InvertMatrix(Matrix(2, 3), &inverse));
  EXPECT_THAT(log.Take(), HasSubstr("Matrix inversion is only for square matrix"));
}

TEST(InvertMatrixTest, DecomposesEveryShapeWithinItsIterations) {
  std::mt19937 random(11);
  std::normal_distribution<double> normal;
  for (int n : {1, 2, 3, 5, 8, 13}) {
    for (int trial = 0; trial < 5; ++trial) {
      Eigen::MatrixXd m(n, n);
      for (int i = 0; i < n * n; ++i) m(i / n, i % n) = normal(random);
      m += n * Eigen::MatrixXd::Identity(n, n);
      EngineLogCapture log;
      Matrix inverse;
      ASSERT_TRUE(InvertMatrix(FromEigen(m), &inverse));
      EXPECT_TRUE((m * ToEigen(inverse)).isApprox(Eigen::MatrixXd::Identity(n, n), 1e-5)) << n;
      EXPECT_THAT(log.Take(), Not(HasSubstr("no convergence")));
    }
  }
  // A diagonal matrix of powers of two inverts exactly.
  Matrix diagonal(3, 3), inverse;
  diagonal(0, 0) = 2;
  diagonal(1, 1) = 0.25f;
  diagonal(2, 2) = 8;
  ASSERT_TRUE(InvertMatrix(diagonal, &inverse));
  EXPECT_EQ(ToEigen(inverse), Eigen::Vector3d(0.5, 4, 0.125).asDiagonal().toDenseMatrix());

  // A NaN never settles: each of the values that it reaches takes its 30 iterations, says so, and
  // the inversion goes on with what it has.
  Matrix broken(3, 3);
  for (int i = 0; i < 3; ++i) broken(i, i) = 1;
  broken(1, 1) = std::numeric_limits<float>::quiet_NaN();
  EngineLogCapture log;
  EXPECT_TRUE(InvertMatrix(broken, &inverse));
  const std::string text = log.Take();
  EXPECT_THAT(text, HasSubstr("no convergence in 30 SVD iterations"));
  EXPECT_EQ(inverse.rows(), 3);
}

TEST(TransformPdfTest, MapsMeansAndVariancesThroughTheBlocks) {
  const LinearTransformProto transform = TwoBlocks();
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(3, 3);
  a << 2, 1, 0, 0.5, 3, 0, 0, 0, -4;
  const Eigen::Vector3d variances(0.5, 2, 0.25);
  const Eigen::MatrixXd covariance = a * variances.asDiagonal() * a.transpose();

  std::vector<float> means = {1, 2, 3}, vars = {0.5f, 2, 0.25f};
  ASSERT_TRUE(TransformPdf(transform, false, &means, &vars));
  EXPECT_THAT(means, ElementsAre(0, 0, 0));  // The bias removed, A · 0.
  EXPECT_THAT(vars, Pointwise(FloatNear(1e-5),
                              std::vector<float>{float(covariance(0, 0)), float(covariance(1, 1)),
                                                 float(covariance(2, 2))}));

  means = {2, 4, 5};
  vars = {0.5f, 2, 0.25f};
  ASSERT_TRUE(TransformPdf(transform, true, &means, &vars));
  EXPECT_THAT(means, Pointwise(FloatNear(1e-5), std::vector<float>{4, 6.5, -8}));
  const Eigen::MatrixXd precision = covariance.inverse();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(vars[i], 1 / precision(i, i), 1e-4) << i;
}

TEST(TransformMeansTest, DimensionsPastTheBlocksKeepTheirValues) {
  LinearTransformProto transform;
  transform.add_blocks()->add_vals(2);
  for (int i = 0; i < 3; ++i) transform.add_bias(1);
  std::vector<float> means = {3, 5, 7};
  ASSERT_TRUE(TransformMeans(transform, &means));
  EXPECT_THAT(means, ElementsAre(4, 5, 7));  // Unbiased, too.
}

// A block whose value count is no square has the integer square root as its side and is read from
// its first side * side values.
TEST(TransformPdfTest, ReadsABlockOfAnyCountFromItsLargestSquare) {
  LinearTransformProto three;
  auto* block = three.add_blocks();
  for (int i = 0; i < 10; ++i) block->add_vals(i == 0 || i == 4 || i == 8 ? 0.5f : i == 9 ? 7 : 0);
  for (int i = 0; i < 4; ++i) three.add_bias(0);
  std::vector<float> means = {1, 3, 5, 4};
  ASSERT_TRUE(TransformMeans(three, &means));
  EXPECT_THAT(means, ElementsAre(0.5, 1.5, 2.5, 4));

  LinearTransformProto two;
  auto* identity = two.add_blocks();
  for (const float v : {1.0f, 0.0f, 0.0f, 1.0f, 9.0f}) identity->add_vals(v);
  two.add_blocks()->add_vals(2);
  for (int i = 0; i < 3; ++i) two.add_bias(0);
  means = {1, 2, 3};
  std::vector<float> vars = {1, 1, 1};
  ASSERT_TRUE(TransformPdf(two, false, &means, &vars));
  EXPECT_THAT(means, ElementsAre(1, 2, 6));
  EXPECT_THAT(vars, ElementsAre(1, 1, 4));
}

TEST(TransformPdfTest, SingularCovarianceWithAccurateDiagonalStaysFinite) {
  LinearTransformProto transform;
  auto* block = transform.add_blocks();
  for (const float v : {1.0f, 1.0f, 1.0f, 1.0f}) block->add_vals(v);
  for (int i = 0; i < 2; ++i) transform.add_bias(0);
  std::vector<float> means = {1, 2}, vars = {1, 1};
  ASSERT_TRUE(TransformPdf(transform, true, &means, &vars));
  EXPECT_THAT(means, ElementsAre(3, 3));
  for (const float v : vars) EXPECT_TRUE(std::isfinite(v) && v > 0) << v;
}

TEST(TransformPdfTest, RefusesTransformsThatDoNotFit) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> blocks;
    int bias;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"bias too short",
       {{1, 0, 0, 1}, {1}},
       2,
       {"Wrong bias size (xform bias dim: 2, vec dim: 3)!", "Failed to transform means!"}},
      // The variances come first, and their product needs blocks as large as the density.
      {"blocks short of the density",
       {{1, 0, 0, 1}},
       3,
       {"Wrong matrix dimensions!", "Failed to multiply matrices",
        "Failed to transform variances!"}},
      {"blocks past the density",
       {{1, 0, 0, 1}, {1, 0, 0, 1}},
       3,
       {"Wrong matrix dimensions!", "Failed to multiply matrices",
        "Failed to transform variances!"}},
  };
  for (const Case& c : cases) {
    LinearTransformProto transform;
    for (const auto& vals : c.blocks) {
      auto* block = transform.add_blocks();
      for (const float v : vals) block->add_vals(v);
    }
    for (int i = 0; i < c.bias; ++i) transform.add_bias(0);
    std::vector<float> means = {1, 2, 3}, vars = {1, 1, 1};
    EngineLogCapture log;
    EXPECT_FALSE(TransformPdf(transform, false, &means, &vars)) << c.name;
    const std::string text = log.Take();
    for (const char* line : c.lines) EXPECT_THAT(text, HasSubstr(line)) << c.name;
  }
}

// A request can hold any number of blocks: a transform far larger than the density is refused
// before any matrix of its size is built (here it would take hundreds of gigabytes).
TEST(TransformPdfTest, RefusesManyBlocksWithoutBuildingTheirMatrix) {
  LinearTransformProto transform;
  for (int i = 0; i < 300000; ++i) transform.add_blocks()->add_vals(1);
  for (int i = 0; i < 3; ++i) transform.add_bias(0);
  std::vector<float> means = {1, 2, 3}, vars = {1, 1, 1};
  EngineLogCapture log;
  EXPECT_FALSE(TransformPdf(transform, false, &means, &vars));
  EXPECT_THAT(log.Take(),
              AllOf(HasSubstr("Wrong matrix dimensions!"), HasSubstr("Failed to multiply matrices"),
                    HasSubstr("Failed to transform variances!")));
  EXPECT_THAT(means, ElementsAre(1, 2, 3));
  EXPECT_THAT(vars, ElementsAre(1, 1, 1));
}

}  // namespace
}  // namespace speech::fenra::hmm
