#include "vocalis/synthesis/hmm/conversion/transform_math.h"

#include <Eigen/SVD>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra::hmm {
namespace {

// The side of a square block, or -1 when its value count is not a square.
int BlockSide(const hmm::LinearTransformProto::SquareMatrixProto& block) {
  const int count = block.vals_size();
  int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(count))));
  return side * side == count ? side : -1;
}

// Calls visit(offset, side, values) for each block from the top left; false, logged, when a block
// is not square or reaches past `dimension`.
template <typename Visit>
bool ForEachBlock(const hmm::LinearTransformProto& transform, int dimension, Visit visit) {
  int offset = 0;
  for (const auto& block : transform.blocks()) {
    const int side = BlockSide(block);
    if (side < 0 || offset + side > dimension) {
      FENRA_LOG_ERROR("Wrong dimensions when applying transformation");
      return false;
    }
    visit(offset, side, block.vals());
    offset += side;
  }
  return true;
}

}  // namespace

void Matrix::Resize(int rows, int cols) {
  if (rows == rows_ && cols == cols_) return;
  if (rows < 0 || cols < 0 ||
      static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) >
          std::numeric_limits<size_t>::max() / sizeof(float)) {
    FENRA_LOG_FATAL("Matrix of %d x %d floats is too large", rows, cols);
    return;
  }
  std::vector<float> data(static_cast<size_t>(rows) * cols, 0.0f);
  for (int i = 0; i < std::min(rows, rows_); ++i) {
    std::copy_n(&data_[static_cast<size_t>(i) * cols_], std::min(cols, cols_),
                &data[static_cast<size_t>(i) * cols]);
  }
  data_ = std::move(data);
  rows_ = rows;
  cols_ = cols;
}

bool Matrix::Multiply(const Matrix& a, const Matrix& b) {
  if (a.cols_ != b.rows_) {
    FENRA_LOG_ERROR("Wrong matrix dimensions!");
    return false;
  }
  Matrix product(a.rows_, b.cols_);  // `this` may be `a` or `b`.
  for (int i = 0; i < a.rows_; ++i) {
    for (int k = 0; k < a.cols_; ++k) {
      const float left = a(i, k);
      if (left == 0) continue;
      for (int j = 0; j < b.cols_; ++j) product(i, j) += left * b(k, j);
    }
  }
  *this = std::move(product);
  return true;
}

bool InvertMatrix(const Matrix& matrix, Matrix* inverse) {
  if (matrix.rows() != matrix.cols()) {
    FENRA_LOG_ERROR("Matrix inversion is only for square matrix");
    return false;
  }
  const int n = matrix.rows();
  Eigen::MatrixXd m(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) m(i, j) = matrix(i, j);
  }
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(m, Eigen::ComputeFullU | Eigen::ComputeFullV);
  const Eigen::VectorXd& w = svd.singularValues();
  const double floor = n > 0 ? 1e-8 * w.maxCoeff() : 0;
  Eigen::VectorXd reciprocal(n);
  for (int j = 0; j < n; ++j) reciprocal[j] = w[j] > 0 && w[j] >= floor ? 1 / w[j] : 0;
  const Eigen::MatrixXd result =
      svd.matrixV() * reciprocal.asDiagonal() * svd.matrixU().transpose();
  inverse->Resize(0, 0);
  inverse->Resize(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) (*inverse)(i, j) = static_cast<float>(result(i, j));
  }
  return true;
}

bool TransformVariances(const hmm::LinearTransformProto& transform, const Matrix& covariance,
                        Matrix* transformed) {
  const int n = covariance.rows();
  Matrix a(n, n);
  for (int i = 0; i < n; ++i) a(i, i) = 1;  // As the means: untouched past the blocks.
  const bool fits = ForEachBlock(transform, n, [&](int offset, int k, const auto& vals) {
    for (int j = 0; j < k; ++j) {
      for (int l = 0; l < k; ++l) a(offset + j, offset + l) = vals[k * j + l];
    }
  });
  if (!fits) return false;

  Matrix a_transposed(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) a_transposed(i, j) = a(j, i);
  }
  Matrix product;
  if (!product.Multiply(a, covariance) || !transformed->Multiply(product, a_transposed)) {
    FENRA_LOG_ERROR("Failed to multiply matrices");
    return false;
  }
  return true;
}

bool TransformMeans(const hmm::LinearTransformProto& transform, std::vector<float>* means) {
  const int n = static_cast<int>(means->size());
  if (transform.bias_size() != n) {
    FENRA_LOG_ERROR("Wrong bias size (xform bias dim: %d, vec dim: %d)!", transform.bias_size(), n);
    return false;
  }
  std::vector<float> centred(n);
  for (int i = 0; i < n; ++i) centred[i] = (*means)[i] - transform.bias(i);
  return ForEachBlock(transform, n, [&](int offset, int k, const auto& vals) {
    for (int j = 0; j < k; ++j) {
      float sum = 0;
      for (int l = 0; l < k; ++l) sum += centred[offset + l] * vals[k * j + l];
      (*means)[offset + j] = sum;
    }
  });
}

bool TransformPdf(const hmm::LinearTransformProto& transform, bool accurate,
                  std::vector<float>* means, std::vector<float>* variances) {
  const int n = static_cast<int>(variances->size());
  Matrix covariance(n, n);
  for (int i = 0; i < n; ++i) covariance(i, i) = (*variances)[i];

  Matrix transformed;
  if (!TransformVariances(transform, covariance, &transformed)) {
    FENRA_LOG_ERROR("Failed to transform variances!");
    return false;
  }
  if (accurate) {
    Matrix inverse;
    if (!InvertMatrix(transformed, &inverse)) {
      FENRA_LOG_ERROR("Failed to invert covariance matrix!");
      return false;
    }
    for (int i = 0; i < n; ++i) (*variances)[i] = 1 / std::clamp(inverse(i, i), 1e-30f, 1e30f);
  } else {
    for (int i = 0; i < n; ++i) (*variances)[i] = transformed(i, i);
  }
  if (!TransformMeans(transform, means)) {
    FENRA_LOG_ERROR("Failed to transform means!");
    return false;
  }
  return true;
}

}  // namespace speech::fenra::hmm
