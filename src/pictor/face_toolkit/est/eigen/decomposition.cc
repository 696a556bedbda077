#include "pictor/face_toolkit/est/eigen/decomposition.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "pictor/face_toolkit/est/eigen/inverse_iteration.h"
#include "pictor/face_toolkit/est/eigen/tridiagonal.h"

namespace pictor {
namespace {

constexpr double kMinSingularValue = 1e-10;

}  // namespace

void est_svd(const ets_FloatMat& a, ets_FloatMat& u, ebs_FloatArr& values, ets_FloatMat& v) {
  ets_FloatMat normal = a.width() > 0 ? a.transpose() * a : ets_FloatMat();
  est_symmetricEigen(normal, values, v, 0, -1, a.width() - a.height());
  for (float& value : values) value = std::sqrt(std::max(double{value}, 0.0));

  u.size(a.height());
  for (int32_t r = 0; r < a.height(); ++r) {
    u[r] = v * a[r];
    for (int32_t c = 0; c < values.size(); ++c) {
      u[r][c] *= values[c] > kMinSingularValue ? 1 / values[c] : 0;
    }
  }
  v = v.transpose();
}

void est_symmetricEigen(ets_FloatMat& mat, ebs_FloatArr& values, ets_FloatMat& vectors,
                        int32_t first, int32_t count, int32_t zeroCount) {
  ets_FloatMat transform;
  est_tridiagonalize(mat, &transform);

  ets_FloatVec all;
  est_tridiagonalEigenValues(mat, all);
  // A value that is not a number counts as 0 too: sorting cannot order it.
  for (float& value : all) value = value > 0 ? value : 0;
  std::sort(all.begin(), all.end(), std::greater<>());
  std::fill(all.end() - std::clamp(zeroCount, 0, all.size()), all.end(), 0);
  // The values after the skipped ones, as many as asked for and as remain: with every value asked
  // for and some skipped, the list ends at the smallest value rather than repeating values that
  // moving the list down would leave behind.
  values = all.subVec(count == -1 ? all.size() : count, first);

  est_tridiagonalEigenVectors(est_Tridiagonal(mat), /*complete=*/first == 0 && count == -1, values,
                              vectors);
  for (ets_FloatVec& vector : vectors) vector = transform * vector;
}

}  // namespace pictor
