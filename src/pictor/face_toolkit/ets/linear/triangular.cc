#include "pictor/face_toolkit/ets/linear/triangular.h"

#include <cmath>

namespace pictor {
namespace {

constexpr float kMinPivot = 1e-8f;

// The triangular inverses and the back substitution are given square matrices by their callers;
// the check keeps a non-square one from being indexed past its last row.
void requireSquare(const ets_FloatMat& mat, const char* operation) {
  if (mat.width() != mat.height()) throw ert_RangeError("%s : not a square matrix", operation);
}

bool isUsablePivot(float pivot) { return !(std::abs(pivot) < kMinPivot); }

bool hasUsableDiagonal(const ets_FloatMat& mat) {
  for (int32_t i = 0; i < mat.height(); ++i) {
    if (!isUsablePivot(mat[i][i])) return false;
  }
  return true;
}

}  // namespace

ets_FloatMat ets_choleskyDecompose(const ets_FloatMat& mat, bool* success) {
  const char* operation = "ets_FloatMat& ets_choleskyDecompose()";
  requireSquare(mat, operation);
  if (mat.empty()) throw ert_RangeError("%s : matrix size is zero", operation);

  const int32_t n = mat.height();
  ets_FloatMat lower(n, n);
  bool ok = true;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i; j < n; ++j) {
      float rest = mat[i][j];
      for (int32_t k = i - 1; k >= 0; --k) rest -= lower[i][k] * lower[j][k];
      lower[j][i] = j == i ? std::sqrt(rest) : rest / lower[i][i];
      ok &= j == i ? rest > 0 : isUsablePivot(lower[i][i]);
    }
  }
  if (success) *success &= ok;
  return lower;
}

ets_FloatMat ets_lowerTriangularInverse(const ets_FloatMat& lower, bool* success) {
  requireSquare(lower, "ets_FloatMat ets_lowerTriangularInverse()");
  const int32_t n = lower.height();
  ets_FloatMat inverse(n, n);
  for (int32_t i = 0; i < n; ++i) {
    inverse[i][i] = 1 / lower[i][i];
    for (int32_t j = 0; j < i; ++j) {
      float sum = 0;
      for (int32_t k = j; k < i; ++k) sum += lower[i][k] * inverse[k][j];
      inverse[i][j] = -sum * inverse[i][i];
    }
  }
  if (success) *success = hasUsableDiagonal(lower);
  return inverse;
}

ets_FloatMat ets_upperTriangularInverse(const ets_FloatMat& upper, bool* success) {
  requireSquare(upper, "ets_FloatMat ets_upperTriangularInverse()");
  const int32_t n = upper.height();
  ets_FloatMat inverse(n, n);
  for (int32_t i = n - 1; i >= 0; --i) {
    inverse[i][i] = 1 / upper[i][i];
    for (int32_t j = i + 1; j < n; ++j) {
      float sum = 0;
      for (int32_t k = j; k > i; --k) sum += upper[i][k] * inverse[k][j];
      inverse[i][j] = -sum * inverse[i][i];
    }
  }
  if (success) *success &= hasUsableDiagonal(upper);
  return inverse;
}

ets_FloatVec ets_upperTriangularSolve(const ets_FloatMat& upper, const ets_FloatVec& vec) {
  // Callers pass a square matrix and a vector of its height; the checks keep a wrong pair from
  // reading past the matrix's rows or the vector's end.
  const char* operation = "ets_FloatVec ets_upperTriangularSolve()";
  requireSquare(upper, operation);
  const int32_t n = upper.height();
  if (vec.size() != n) throw ert_RangeError("%s : matrix size differs from vector size", operation);

  ets_FloatVec solution(n);
  for (int32_t i = n - 1; i >= 0; --i) {
    float rest = vec[i];
    for (int32_t j = i + 1; j < n; ++j) rest -= upper[i][j] * solution[j];
    solution[i] = rest / upper[i][i];
  }
  return solution;
}

void ets_householderZeroRowLeftOf(ets_FloatMat& mat, int32_t column, int32_t row, ets_FloatMat& v,
                                  ets_FloatMat& w) {
  // A negative index is refused too: it would address memory before the matrix.
  if (row < 0 || row > mat.height() || column < 0 || column >= mat.width()) {
    throw ert_RangeError("ets_householderZeroRowLeftOf( ) : index out of bounds");
  }
  // The mirror's normal: the column from `row` on, with its length added to its first element.
  ets_FloatVec normal = mat.column(column);
  std::fill_n(normal.begin(), row, 0);
  // The sum of the magnitudes is zero exactly when every element is: nothing to clear.
  if (normal.count(0.0f) == normal.size()) return;
  const float length = std::sqrt(normal.sqrNorm());
  normal[row] += normal[row] > 0 ? length : -length;

  w = ets_FloatMat{normal} * mat;
  const float halfSquare = 0.5f * normal.sqrNorm();
  for (int32_t r = row; r < normal.size(); ++r) normal[r] /= halfSquare;
  v = ets_FloatMat{normal}.transpose();
  // The rows above `row` have a zero normal and stay as they are, also where w overflowed (0 times
  // an infinite w would make them NaN).
  for (int32_t r = row; r < mat.height(); ++r) mat[r] -= w[0] * normal[r];
}

}  // namespace pictor
