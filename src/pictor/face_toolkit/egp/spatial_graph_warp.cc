// Warping a spatial graph along pairs of landmarks.
#include <vector>

#include "pictor/face_toolkit/egp/spatial_graph.h"

namespace pictor {
namespace {

using Vec = ets_Double2DVec;

// Spreads and determinants up to this cannot be divided by.
constexpr double kDegenerate = 1e-30;

// A node nearer to a landmark than this squared distance counts as lying on it.
constexpr double kOnLandmark = 1e-10;
constexpr float kWeightOnLandmark = 1e10f;

struct Pair {
  Vec from;
  Vec to;
  Vec residual;
};

// Maps p to mat * (p - meanFrom) + meanTo.
struct LinearFit {
  Vec meanFrom;
  Vec meanTo;
  ets_Double2DMat mat{1, 0, 0, 1};
};

std::vector<Pair> selectedPairs(const egp_SpatialGraph& from, const egp_SpatialGraph& to,
                                ebs_BitField mask) {
  if (from.nodeCount() != to.nodeCount()) {
    throw ert_Error(
        "egp_SpatialGraph::warpSimilarXY(): refGraph and warpedRefGraph have different topologies");
  }
  std::vector<Pair> pairs;
  for (const int32_t i : from.indexArr(mask)) {
    pairs.push_back({Vec(from.node(i).posE.xy()), Vec(to.node(i).posE.xy()), {}});
  }
  return pairs;
}

LinearFit fitMeans(const std::vector<Pair>& pairs) {
  LinearFit fit;
  for (const Pair& pair : pairs) {
    fit.meanFrom += pair.from;
    fit.meanTo += pair.to;
  }
  const double share = 1.0f / pairs.size();
  fit.meanFrom *= share;
  fit.meanTo *= share;
  return fit;
}

// Two pairs determine a similarity, and more a general matrix by least squares. With a and b for
// the centred points, s holds the sums of a a' and u those of b a'.
void fitMatrix(const std::vector<Pair>& pairs, LinearFit& fit) {
  double sxx = 0, syy = 0, sxy = 0;
  Vec ux, uy;
  for (const Pair& pair : pairs) {
    const Vec a = pair.from - fit.meanFrom;
    const Vec b = pair.to - fit.meanTo;
    sxx += a.x * a.x;
    syy += a.y * a.y;
    sxy += a.x * a.y;
    ux += a * b.x;
    uy += a * b.y;
  }

  const bool similarity = pairs.size() == 2;
  const double divisor = similarity ? sxx + syy : sxx * syy - sxy * sxy;
  if (divisor <= kDegenerate) {
    ert_printMessage("egp_SpatialGraph::warpSimilar(): refGraph is degenerate");
    return;
  }
  const double k = 1 / divisor;
  if (similarity) {
    const double cosine = k * (ux.x + uy.y);
    const double sine = k * (uy.x - ux.y);
    fit.mat = {cosine, -sine, sine, cosine};
  } else {
    fit.mat = {k * (ux.x * syy - ux.y * sxy), k * (ux.y * sxx - ux.x * sxy),
               k * (uy.x * syy - uy.y * sxy), k * (uy.y * sxx - uy.x * sxy)};
  }
}

// The mean of the residuals, weighted by the inverse squared distances of their landmarks.
Vec residualAt(const Vec& point, const std::vector<Pair>& pairs) {
  double weightSum = 0;
  Vec sum;
  for (const Pair& pair : pairs) {
    const auto squaredDistance = static_cast<float>((point - pair.from).sqrNorm());
    const float weight = squaredDistance < kOnLandmark ? kWeightOnLandmark : 1 / squaredDistance;
    weightSum += weight;
    sum += pair.residual * static_cast<double>(weight);
  }
  return weightSum == 0 ? Vec() : Vec(sum.x / weightSum, sum.y / weightSum);
}

}  // namespace

egp_SpatialGraph& egp_SpatialGraph::warpSimilarXY(const egp_SpatialGraph& source,
                                                  const egp_SpatialGraph& reference,
                                                  const egp_SpatialGraph& warpedReference,
                                                  Mask mask) {
  std::vector<Pair> pairs = selectedPairs(reference, warpedReference, mask);
  *this = source;
  if (pairs.empty()) return *this;
  LinearFit fit = fitMeans(pairs);
  if (pairs.size() == 1) return translate2D(ets_Float2DVec(fit.meanTo - fit.meanFrom));

  fitMatrix(pairs, fit);
  for (Pair& pair : pairs) {
    pair.residual =
        ets_Float2DVec(pair.to - fit.meanTo) - ets_Float2DVec(fit.mat * (pair.from - fit.meanFrom));
  }
  for (egp_SpatialNode& node : nodes()) {
    const Vec point(node.posE.xy());
    node.posE =
        ets_Float2DVec(fit.mat * (point - fit.meanFrom) + fit.meanTo + residualAt(point, pairs));
  }
  return *this;
}

}  // namespace pictor
