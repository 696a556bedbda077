#include "pictor/face_toolkit/est/eigen/inverse_iteration.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <vector>

#include "pictor/face_toolkit/ebs/values/numeric.h"

namespace pictor {
namespace {

using Vectors = std::vector<ets_FloatVec>;

constexpr int32_t kMaxStartVectors = 100;
constexpr int32_t kMaxPasses = 100;

// The passes that keep the first shift, and go on whatever the residual does.
constexpr int32_t kSettlingPasses = 3;

// Squared lengths of a solution for a unit vector: one that shows no eigenvalue near the shift, and
// one that ends the search for a better start.
constexpr double kMinGrowth = 1;
constexpr double kAmpleGrowth = 10000;

// What must be left of a vector's squared length beside those found before it.
constexpr float kMinNovelty = 0.99f;

// Eigenvalues below this share of the largest are as good as equal.
constexpr double kNegligibleShare = 1e-5;

constexpr double kSubspaceTolerance = 1e-10;

// From this first eigenvalue on, the band is searched scaled down (see below).
constexpr float kLargestUnscaled = 131072;  // 2^17

// The share of its squared length that a vector may lose to the vectors before it in one round of
// orthogonalization before the round is repeated.
constexpr float kMaxLostShare = 0.5f;

double awayFromZero(double pivot) {
  constexpr double kMinPivot = 1e-20f;
  return std::abs(pivot) >= kMinPivot ? pivot : pivot > 0 ? kMinPivot : -kMinPivot;
}

void scaleByPowerOfTwo(ebs_FloatArr& values, int exponent) {
  for (float& value : values) value = std::ldexp(value, exponent);
}

// Each element divided by the length, not multiplied by its reciprocal: the convergence test of the
// subspace iteration is measured so. A zero length gives the zero vector.
ets_FloatVec dividedBy(const ets_FloatVec& vec, float length) {
  ets_FloatVec quotient(vec.size());
  if (length == 0) return quotient;
  for (int32_t k = 0; k < vec.size(); ++k) quotient[k] = vec[k] / length;
  return quotient;
}

ets_DoubleVec widened(const ets_FloatVec& vec) {
  ets_DoubleVec wide;
  return wide = vec;
}

// Removes the components along the first `count` of some orthonormal vectors.
ets_FloatVec& orthogonalize(ets_FloatVec& vec, const Vectors& others, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    double along = 0;
    for (int32_t k = 0; k < vec.size(); ++k) along += vec[k] * others[i][k];
    for (int32_t k = 0; k < vec.size(); ++k) vec[k] -= others[i][k] * along;
  }
  return vec;
}

// The LU factors of band - shift, without pivoting.
class ShiftedSolver {
 public:
  ShiftedSolver(const est_Tridiagonal& band, float shift)
      : besideE(&band.beside), multipliersE(band.size()), pivotsE(band.size()) {
    pivotsE[0] = awayFromZero(band.diagonal[0] - shift);
    for (int32_t k = 1; k < band.size(); ++k) {
      multipliersE[k] = band.beside[k - 1] / pivotsE[k - 1];
      pivotsE[k] = awayFromZero((band.diagonal[k] - shift) - multipliersE[k] * band.beside[k - 1]);
    }
  }

  ets_DoubleVec solve(ets_DoubleVec x) const {
    for (int32_t k = 1; k < x.size(); ++k) x[k] -= multipliersE[k] * x[k - 1];
    double next = 0;
    for (int32_t k = x.size() - 1; k >= 0; --k) {
      next = x[k] = (x[k] - (*besideE)[k] * next) / pivotsE[k];
    }
    return x;
  }

 private:
  const ets_FloatVec* besideE;
  ets_DoubleVec multipliersE;
  ets_DoubleVec pivotsE;
};

class EigenvectorSearch {
 public:
  // The start vectors come from the random sequence begun at `seed`.
  EigenvectorSearch(const est_Tridiagonal& band, bool complete, ebs_FloatArr& values, double seed)
      : bandE(band), completeE(complete), valuesE(values), randomE(seed) {
    while (startsE.size() < std::min(band.size(), kMaxStartVectors)) {
      startsE.push_back(randomVector());
    }
  }

  // One row for each value; an empty one for a value without a vector.
  ets_FloatMat run() {
    ets_FloatMat rows(0, valuesE.size());
    std::vector<int32_t> remaining;
    for (int32_t i = 0; i < valuesE.size(); ++i) {
      const bool worthTrying = !completeE || valuesE[i] != 0;
      if (worthTrying && tryInverseIteration(i)) {
        rows[i] = foundE.back();
      } else {
        remaining.push_back(i);
      }
    }
    if (completeE && !remaining.empty()) complete(remaining, rows);
    return rows;
  }

 private:
  ets_FloatVec randomVector() {
    ets_FloatVec vec(bandE.size());
    for (float& element : vec) {
      randomE = ebs_randomDouble(randomE);
      element = randomE - 0.5;
    }
    return vec;
  }

  bool tryInverseIteration(int32_t index) {
    const ShiftedSolver solver(bandE, valuesE[index]);
    std::optional<ets_DoubleVec> estimate = bestStart(solver);
    if (!estimate) return false;
    refine(solver, *estimate);

    const float value = awayFromZero(bandE * *estimate * *estimate);
    const auto distance = [value](float listed) { return (listed - value) * (listed - value); };
    for (int32_t later = index + 1; later < valuesE.size(); ++later) {
      if (distance(valuesE[later]) < distance(valuesE[index])) return false;
    }
    ets_FloatVec vec(*estimate);
    if (!(orthogonalize(vec, foundE, foundE.size()).sqrNorm() > kMinNovelty)) return false;

    valuesE[index] = value;
    foundE.push_back(vec.normalize());
    for (ets_FloatVec& start : startsE) start -= (vec * start) * vec;
    return true;
  }

  // The first step from the start vector that it stretches most.
  std::optional<ets_DoubleVec> bestStart(const ShiftedSolver& solver) const {
    std::optional<ets_DoubleVec> best;
    double bestGrowth = kMinGrowth;
    for (const ets_FloatVec& start : startsE) {
      ets_DoubleVec solution = solver.solve(widened(start).normalize());
      const double square = solution * solution;
      const double growth = completeE ? square : static_cast<float>(square);
      if (growth > bestGrowth) {
        bestGrowth = growth;
        best = std::move(solution.normalize());
      }
      if (bestGrowth > kAmpleGrowth) break;
    }
    return best;
  }

  // Iterates, at last with the Rayleigh quotient as the shift, while the residual falls.
  void refine(ShiftedSolver solver, ets_DoubleVec& vec) const {
    double previous = FLT_MAX;
    for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
      ets_DoubleVec error = bandE * vec;
      const float quotient = awayFromZero(error * vec);
      (error *= 1 / quotient) -= vec;
      const double residual = error * error;
      if (pass >= kSettlingPasses) {
        if (!(residual < previous)) return;
        solver = ShiftedSolver(bandE, quotient);
      }
      vec = solver.solve(vec).normalize();
      previous = residual;
    }
  }

  void complete(const std::vector<int32_t>& remaining, ets_FloatMat& rows) {
    Vectors basis;
    float largest = 0;
    for (const int32_t index : remaining) {
      ets_FloatVec vec = randomVector();
      foundE.push_back(orthogonalize(vec, foundE, foundE.size()).normalize());
      basis.push_back(rows[index] = vec);
      largest = std::max(largest, std::abs(valuesE[index]));
    }
    // Any basis will do for eigenvalues that vanish. When every eigenvalue is 0 this also keeps
    // the subspace iteration below from shrinking the basis to zero vectors.
    if (largest == 0 || largest < kNegligibleShare * valuesE.max()) return;

    const Vectors vectors = iterateSubspace(basis, remaining);
    for (size_t j = 0; j < remaining.size(); ++j) rows[remaining[j]] = vectors[j];
  }

  // The image of vectors[j], taken into the space that `basis` spans and away from the vectors
  // before it.
  static ets_FloatVec nextVector(const ets_FloatVec& image, const Vectors& basis,
                                 const Vectors& vectors, size_t j) {
    ets_FloatVec next = projected(image, basis);
    const float length = next.sqrNorm();
    orthogonalize(next, vectors, j);
    // An image that lay mostly along the vectors before, as when a vanishing eigenvalue remains
    // beside larger ones, leaves only rounding noise, which points anywhere, out of the space too.
    // A second round takes that back in and away from the others, so the vectors stay orthogonal.
    if (next.sqrNorm() < kMaxLostShare * length) {
      next = projected(next, basis);
      orthogonalize(next, vectors, j);
    }
    // A vector that the band annihilates is an eigenvector already.
    if (!(next.sqrNorm() > 0)) {
      next = vectors[j];
      orthogonalize(next, vectors, j);
    }
    return next;
  }

  static ets_FloatVec projected(const ets_FloatVec& vec, const Vectors& basis) {
    ets_FloatVec sum;
    for (const ets_FloatVec& axis : basis) sum += (vec * axis) * axis;
    return sum;
  }

  // Power iteration of all remaining vectors at once, within the space that `basis` spans.
  Vectors iterateSubspace(const Vectors& basis, const std::vector<int32_t>& remaining) {
    Vectors vectors = basis;
    for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
      double change = 0;
      for (size_t j = 0; j < vectors.size(); ++j) {
        const ets_FloatVec image = bandE * vectors[j];
        const float length = std::sqrt(image.sqrNorm());
        valuesE[remaining[j]] = length;
        change += std::pow((dividedBy(image, length) - vectors[j]).sqrNorm(), 2);
        vectors[j] = nextVector(image, basis, vectors, j).normalize();
      }
      if (change < vectors.size() * kSubspaceTolerance) break;
    }
    return vectors;
  }

  const est_Tridiagonal& bandE;
  const bool completeE;
  ebs_FloatArr& valuesE;
  double randomE;
  Vectors startsE;
  Vectors foundE;
};

}  // namespace

void est_tridiagonalEigenVectors(const est_Tridiagonal& band, bool complete, ebs_FloatArr& values,
                                 ets_FloatMat& vectors) {
  if (values.empty() || band.size() == 1) {
    vectors.setIdentity(values.size());
    return;
  }
  // The sequence of start vectors is begun from the first eigenvalue as listed, or from its
  // inverse when that is 1 or more.
  const double seed = std::abs(values[0]) < 1 ? values[0] : 1.0 / values[0];
  // The search's thresholds (a solution's squared length past 1 and 10000) are absolute. From
  // 2^17 on, a float eigenvalue is known only to 1/128 or worse, so a solution grows to a length of
  // about 128 at most: its squared length barely passes 10000 there and no longer does from 2^18
  // on, and as the resolution coarsens (a unit at 2^23; an eigenvalue of 10^8, as of a cluster in
  // pixels, to a few units) none grows past 1: every vector falls to the subspace iteration, which
  // leaves close eigenvalues' vectors mixed. Such a band is searched scaled down by a power of two,
  // which is exact, so that its first eigenvalue lies in [0.5, 1); smaller ones are searched as
  // they are.
  int exponent = 0;
  if (std::abs(values[0]) >= kLargestUnscaled) std::frexp(values[0], &exponent);
  est_Tridiagonal scaled = band;
  scaleByPowerOfTwo(scaled.diagonal, -exponent);
  scaleByPowerOfTwo(scaled.beside, -exponent);
  scaleByPowerOfTwo(values, -exponent);
  vectors = EigenvectorSearch(scaled, complete, values, seed).run();
  scaleByPowerOfTwo(values, exponent);

  for (int32_t i = vectors.height() - 1; i >= 0; --i) {
    if (!vectors[i].empty()) continue;
    vectors.remove(i);
    values.remove(i);
  }
}

}  // namespace pictor
