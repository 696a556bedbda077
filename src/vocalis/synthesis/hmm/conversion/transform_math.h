// The linear algebra of adaptation transforms: a small row-major float matrix, the pseudo-inverse,
// and the transform of one Gaussian density by block-diagonal matrices and a bias.
#pragma once

#include <vector>

#include "vocalis/schemas/transforms/linear_transform.pb.h"

namespace speech::fenra::hmm {

class Matrix {
 public:
  Matrix() = default;
  Matrix(int rows, int cols) { Resize(rows, cols); }

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  float& operator()(int row, int col) { return data_[static_cast<size_t>(row) * cols_ + col]; }
  float operator()(int row, int col) const { return data_[static_cast<size_t>(row) * cols_ + col]; }

  // Keeps the overlapping top-left block; new entries are zero.
  void Resize(int rows, int cols);
  void Assign(const Matrix& other) { *this = other; }
  // this = a · b, summed in float. False, with an ERROR line, when a.cols() differs from b.rows().
  bool Multiply(const Matrix& a, const Matrix& b);

 private:
  std::vector<float> data_;
  int rows_ = 0;
  int cols_ = 0;
};

// M = U diag(w) V' of a square matrix M, given in `u`, which U overwrites; V and the singular
// values, in double precision, are sized to M. A value that does not converge in 30 iterations
// is logged as an ERROR line and kept as reached.
void SingularValueDecomposition(Matrix* u, Matrix* v, std::vector<double>* w);

// The pseudo-inverse of a square matrix: singular values below 1e-8 of the largest count as zero.
bool InvertMatrix(const Matrix& matrix, Matrix* inverse);

// Σ' = A · Σ · Aᵀ, A the block-diagonal matrix of the transform's blocks. False, logged, when a
// block is not square or the blocks together are not as large as Σ.
bool TransformVariances(const hmm::LinearTransformProto& transform, const Matrix& covariance,
                        Matrix* transformed);
// mean = A · (mean − bias), block by block; entries that no block covers keep their values.
bool TransformMeans(const hmm::LinearTransformProto& transform, std::vector<float>* means);

// Transforms a diagonal Gaussian in place. With `accurate`, each new variance is the reciprocal of
// the diagonal of the inverted covariance; otherwise the diagonal of the covariance itself.
bool TransformPdf(const hmm::LinearTransformProto& transform, bool accurate,
                  std::vector<float>* means, std::vector<float>* variances);

}  // namespace speech::fenra::hmm
