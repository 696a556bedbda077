#include "pictor/stabilize/motion/estimation/inlier_coverage.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "pictor/stabilize/motion/support/statistics.h"

namespace video::stabilization {
namespace {

// A logistic step: 0.1 at the threshold and 0.9 at 1.75 times the threshold.
float InlierScore(float weight, float threshold) {
  constexpr float kLogOfNine = 2.1972245f;
  const float midpoint = 1.375f * threshold;
  return 1 / (1 + std::exp(-kLogOfNine / (midpoint - threshold) * (weight - midpoint)));
}

// The value times the row weight times the column share, and the row weight times the share.
struct WeightedMean {
  void Add(float value, float row_weight, float column_share) {
    sum += value * row_weight * column_share;
    total_share += row_weight * column_share;
  }

  float sum = 0;
  float total_share = 0;
};

}  // namespace

CoverageGrid::CoverageGrid(const EstimationContext& context, const FlowFrame& frame) {
  const int side = context.options.coverage_grid_size();
  const Vector2f domain = context.normalized_domain;
  for (int row = 0; row < side; ++row) {
    for (int column = 0; column < side; ++column) {
      cells_.push_back({context.InitialIrlsWeight(
          {(column + 0.5f) * domain.x / side, (row + 0.5f) * domain.y / side})});
    }
  }

  // The grid is laid nine times, shifted by thirds of a cell. Each cell is judged in the placement
  // that gave it the most features, so that its borders matter less. A feature's cell is
  // (position - shift) x side / extent, rounded in that order.
  const Vector2f cell_size = domain / side;
  std::vector<Weights> weights(cells_.size());
  for (int placement = 0; placement < 9; ++placement) {
    const Vector2f shift{placement % 3 * cell_size.x / 3, placement / 3 * cell_size.y / 3};
    for (const FlowFeature& feature : frame.features) {
      const int column = Truncate((feature.position.x - shift.x) * side / domain.x);
      const int row = Truncate((feature.position.y - shift.y) * side / domain.y);
      if (feature.weight > 0 && column >= 0 && column < side && row >= 0 && row < side) {
        weights[row * side + column].push_back(feature.weight);
      }
    }
    for (size_t i = 0; i < cells_.size(); ++i) {
      if (const int count = weights[i].size(); count >= 2 && count > cells_[i].count) {
        cells_[i].count = count;
        cells_[i].median_weight = SelectMedian(&weights[i]);
      }
      weights[i].clear();
    }
  }
}

float CoverageGrid::GridCoverage(float weight_threshold) const {
  float covered = 0;
  float cell_weight_sum = 0;
  for (const Cell& cell : cells_) {
    if (cell.count > 0)
      covered += cell.importance * InlierScore(cell.median_weight, weight_threshold);
    cell_weight_sum += cell.importance;
  }
  CHECK_GT(cell_weight_sum, 0);
  return covered / cell_weight_sum;
}

std::vector<float> MixtureInlierCoverage(const EstimationContext& context,
                                         const MixtureRowWeights& row_weights,
                                         const FlowFrame& frame, float weight_threshold,
                                         bool use_texturedness) {
  // There are as many columns as bands. A feature counts for the bands within 1.25 of its row.
  const int side = row_weights.NumModels();
  const float min_share = row_weights.WeightAtModelPosition(1.25f);
  std::vector<WeightedMean> cells(side * side);

  for (const FlowFeature& feature : frame.features) {
    float weight = feature.weight;
    if (weight == 0) continue;
    if (use_texturedness) {
      const float texturedness = TexturednessFromColorStdev(feature.color_stdev, true);
      if (texturedness < 0.5f && weight < weight_threshold) continue;
      weight /= texturedness + 1e-6f;
    }
    // A feature past the frame's sides counts in the outermost column, not outside the table.
    const float x = feature.position.x * (side - 1) / context.normalized_domain.x;
    const int left = ClampedIndex(x, side);
    const int right = std::min(left + 1, side - 1);
    const float right_share = std::clamp(x - left, 0.0f, 1.0f);
    const float* const shares = row_weights.RowWeightsBoundChecked(feature.position.y);
    for (int band = 0; band < side; ++band) {
      if (shares[band] <= min_share) continue;
      cells[band * side + left].Add(weight, shares[band], 1 - right_share);
      cells[band * side + right].Add(weight, shares[band], right_share);
    }
  }

  std::vector<float> coverage;
  for (int band = 0; band < side; ++band) {
    float judged = 0;
    float score = 0;
    for (int column = 0; column < side; ++column) {
      const WeightedMean& cell = cells[band * side + column];
      // A cell without share has no mean, even where the smallest share is 0.
      if (cell.total_share < 2 * min_share || cell.total_share == 0) continue;
      ++judged;
      score += InlierScore(cell.sum / cell.total_share, weight_threshold);
    }
    // 0 is reserved for a band without features.
    if (judged > 0 && score == 0) score = 0.01f;
    coverage.push_back(score / (use_texturedness ? std::max(0.6f * side, judged) : side));
  }
  return coverage;
}

}  // namespace video::stabilization
