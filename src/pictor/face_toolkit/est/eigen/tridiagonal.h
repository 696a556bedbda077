// Symmetric tridiagonal matrices: reducing a matrix to one, and finding its eigenvalues.
#pragma once

#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {

struct est_Tridiagonal {
  explicit est_Tridiagonal(const ets_FloatMat& mat);

  int32_t size() const { return diagonal.size(); }

  // The product with a float or a double vector, in its precision.
  template <class Vec>
  Vec operator*(const Vec& vec) const {
    Vec product(size());
    for (int32_t k = 0; k < size(); ++k) {
      product[k] = (k > 0 ? beside[k - 1] * vec[k - 1] : 0) + diagonal[k] * vec[k];
      if (k + 1 < size()) product[k] += beside[k] * vec[k + 1];
    }
    return product;
  }

  ets_FloatVec diagonal;
  ets_FloatVec beside;  // To the right of the diagonal; the last is 0.
};

// Householder reduction of a symmetric matrix, in place. With the orthogonal transform Q, if it is
// asked for, the matrix was Q * mat * transpose(Q). The order is the width: rows beyond it are
// left alone, and a matrix with fewer rows than its width is refused.
void est_tridiagonalize(ets_FloatMat& mat, ets_FloatMat* transform);

// By shifted QR sweeps, in no particular order: as many as the matrix is wide.
void est_tridiagonalEigenValues(const ets_FloatMat& mat, ebs_FloatArr& values);

}  // namespace pictor
