#include "pictor/face_toolkit/est/eigen/tridiagonal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pictor {
namespace {

constexpr int32_t kMaxSweepsPerRow = 30;
constexpr double kNegligibleSquareShare = 1e-8;

double square(double x) { return x * x; }

// The reflection I - gamma * u * transpose(u) of the first u.size() coordinates.
struct Reflection {
  ets_FloatVec u;
  float gamma;
};

// The one that leaves only the last of these elements.
Reflection reflectionOf(ets_FloatVec u) {
  const float sum = u.sqrNorm();
  const float alpha = u.back() > 0 ? std::sqrt(double{sum}) : -std::sqrt(double{sum});
  const float h = (sum + alpha * alpha + 2 * u.back() * alpha) * 0.5f;
  u.back() += alpha;
  return {std::move(u), h != 0 ? static_cast<float>(1 / double{h}) : 0};
}

// Reflects rows and columns, which clears row and column i up to the element beside the diagonal.
void reflectBothSides(const Reflection& reflection, ets_FloatMat& mat) {
  const auto& [u, gamma] = reflection;
  const int32_t i = u.size();
  ets_FloatVec p(i + 1);
  for (int32_t k = 0; k <= i; ++k) p[k] = gamma * (u * mat[k]);
  const float correction = (u * p) * (gamma * 0.5);
  for (int32_t k = 0; k < i; ++k) p[k] -= correction * u[k];

  for (int32_t k = 0; k < i; ++k) {
    for (int32_t j = 0; j < i; ++j) mat[k][j] -= u[k] * p[j] + p[k] * u[j];
  }
  mat[i][i - 1] -= u[i - 1] * p[i];
  mat[i - 1][i] -= u[i - 1] * p[i];
  for (int32_t j = 0; j < i - 1; ++j) mat[i][j] = mat[j][i] = 0;
}

// Column k of the factors Q and R of a shifted band: only these elements matter to R * Q.
struct FactorColumn {
  double qAbove = 0, qDiagonal = 0, qBelow = 0;
  double rTwoAbove = 0, rAbove = 0, rDiagonal = 0;
};

// Replaces the leading `size` rows T of the band by R * Q + shift, where Q * R = T - shift.
void sweep(std::vector<double>& d, std::vector<double>& e, int32_t size, double shift) {
  // Two columns of zeros at each end stand for the missing neighbours.
  std::vector<FactorColumn> padded(size + 4);
  FactorColumn* columns = &padded[2];
  for (int32_t k = 0; k < size; ++k) {
    const double above = k > 0 ? e[k - 1] : 0;
    const double diagonal = d[k] - shift;
    const FactorColumn& last = columns[k - 1];
    FactorColumn& c = columns[k];
    c.rTwoAbove = above * columns[k - 2].qBelow;
    c.rAbove = above * last.qDiagonal + diagonal * last.qBelow;
    c.rDiagonal = std::sqrt(std::max(0.0, square(above) + square(diagonal) + square(e[k]) -
                                              square(c.rTwoAbove) - square(c.rAbove)));
    const double scale = c.rDiagonal != 0 ? 1 / c.rDiagonal : 0;
    c.qAbove = scale * (above - c.rTwoAbove * columns[k - 2].qBelow - c.rAbove * last.qDiagonal);
    c.qDiagonal = scale * (diagonal - c.rAbove * last.qBelow);
    c.qBelow = scale * e[k];
  }
  for (int32_t k = 0; k < size; ++k) {
    const FactorColumn& c = columns[k];
    const FactorColumn& next = columns[k + 1];
    d[k] = c.rDiagonal * c.qDiagonal + next.rAbove * c.qBelow + shift;
    e[k] = c.rDiagonal * next.qAbove + next.rAbove * next.qDiagonal +
           columns[k + 2].rTwoAbove * next.qBelow;
  }
}

// The eigenvalue of the 2 x 2 block (a, e; e, b) that is nearer to b.
double shiftFor(double a, double b, double e) {
  const double center = (a + b) / 2;
  const double radius = std::sqrt(square(e) + square(a - b) / 4);
  return center > b ? center - radius : center + radius;
}

}  // namespace

est_Tridiagonal::est_Tridiagonal(const ets_FloatMat& mat)
    : diagonal(mat.width()), beside(mat.width()) {
  // The width is the order; a matrix with fewer rows than that would be read past its last row.
  if (mat.height() < size()) {
    throw ert_RangeError("void est_tridiagonalEigenValues() : not a square matrix");
  }
  for (int32_t k = 0; k < size(); ++k) {
    diagonal[k] = mat[k].at(k);
    if (k + 1 < size()) beside[k] = mat[k].at(k + 1);
  }
}

void est_tridiagonalize(ets_FloatMat& mat, ets_FloatMat* transform) {
  // The width is the order, and only the rows of the leading square block are read and changed.
  // A matrix with fewer rows than that would be read and written past its last row.
  if (mat.height() < mat.width()) {
    throw ert_RangeError("void est_tridiagonalize() : not a square matrix");
  }
  if (transform) transform->setIdentity(mat.width());
  for (int32_t i = mat.width() - 1; i > 0; --i) {
    const Reflection reflection = reflectionOf(mat[i].subVec(i));
    reflectBothSides(reflection, mat);
    if (!transform) continue;
    for (ets_FloatVec& row : *transform) {
      const float along = reflection.gamma * (reflection.u * row);
      for (int32_t j = 0; j < i; ++j) row[j] -= along * reflection.u[j];
    }
  }
}

void est_tridiagonalEigenValues(const ets_FloatMat& mat, ebs_FloatArr& values) {
  const est_Tridiagonal band(mat);
  std::vector<double> d(band.diagonal.begin(), band.diagonal.end());
  std::vector<double> e(band.beside.begin(), band.beside.end());

  // The rows from `size` on have come loose, and hold their eigenvalues.
  int32_t size = band.size();
  for (int32_t sweeps = 0; size > 1 && sweeps <= kMaxSweepsPerRow * band.size(); ++sweeps) {
    sweep(d, e, size, shiftFor(d[size - 2], d[size - 1], e[size - 2]));
    // "At most" rather than "below": a trailing block of exact zeros must come loose too, or the
    // rows above it would go on with a shift of 0 and their eigenvalues would not converge.
    while (size > 1 && square(e[size - 2]) <=
                           kNegligibleSquareShare * (square(d[size - 2]) + square(d[size - 1]))) {
      e[--size - 1] = 0;
    }
  }
  values.size(band.size());
  std::copy(d.begin(), d.end(), values.begin());
}

}  // namespace pictor
