#include "pictor/stabilize/motion/flow/block_flow.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "pictor/stabilize/motion/features/region_flow.h"
#include "pictor/stabilize/motion/support/measure_time.h"
#include "pictor/stabilize/motion/support/parallel_invoker.h"

namespace video::stabilization {
namespace {

using Options = RegionFlowComputationOptions;

// The features of a block, in parallel arrays, so that counting a support is a vector loop.
struct Cell {
  int size() const { return indices.size(); }
  Vector2f Flow(int i) const { return {dx[i], dy[i]}; }

  void Reserve(int count) {
    indices.reserve(count);
    dx.reserve(count);
    dy.reserve(count);
  }

  void Add(int index, Vector2f flow) {
    indices.push_back(index);
    dx.push_back(flow.x);
    dy.push_back(flow.y);
  }

  std::vector<int> indices;
  std::vector<float> dx;
  std::vector<float> dy;
};

using Grid = std::vector<Cell>;

// The flows that count as one translation, and how many features of a cell have them.
struct Consensus {
  bool Contains(Vector2f other) const { return (other - flow).Norm2() < squared_radius; }

  Vector2f flow;
  float squared_radius = 0;
  int support = 0;
};

int MinFeaturesPerCell(const Options& options, const Grid& region_feature_map) {
  CHECK(!region_feature_map.empty()) << "Empty grid passed. Check input dimensions";
  int total = 0;
  for (const Cell& cell : region_feature_map) total += cell.size();
  return std::max(options.min_feature_inliers(),
                  Truncate(total * options.min_inlier_fraction() / region_feature_map.size()));
}

// Cells with too few features to judge are left empty.
Grid BinFeatures(const Options& options, cvx::Size frame_size, cvx::Size block, cvx::Size shift,
                 const std::vector<TrackedFeature>& features) {
  const cvx::Size cells(GridBlocks(frame_size.width + shift.width, block.width),
                        GridBlocks(frame_size.height + shift.height, block.height));

  // Counting first spares the cells from growing.
  std::vector<int> cell_of_feature;
  std::vector<int> counts(cells.area());
  for (const TrackedFeature& feature : features) {
    const int column = GridBlockOf(feature.position.x, shift.width, block.width, cells.width);
    const int row = GridBlockOf(feature.position.y, shift.height, block.height, cells.height);
    ++counts[cell_of_feature.emplace_back(row * cells.width + column)];
  }
  Grid grid(counts.size());
  for (size_t i = 0; i < grid.size(); ++i) grid[i].Reserve(counts[i]);
  for (size_t i = 0; i < features.size(); ++i) grid[cell_of_feature[i]].Add(i, features[i].flow);

  const int min_features = MinFeaturesPerCell(options, grid);
  for (Cell& cell : grid) {
    if (cell.size() < min_features) cell = {};
  }
  return grid;
}

Consensus FindDominantTranslation(const Options& options, float min_radius, const Cell& cell,
                                  FixedSeedRandom* random) {
  Consensus best;
  for (int round = 0; round < options.ransac_rounds_per_block(); ++round) {
    const Vector2f flow = cell.Flow(random->Index(cell.size()));
    // (threshold x |flow|)^2, rounded as written: the flow's length first.
    const float relative = options.relative_inlier_threshold() * flow.Norm();
    Consensus hypothesis{flow, std::max(relative * relative, min_radius * min_radius)};
    for (int i = 0; i < cell.size(); ++i) hypothesis.support += hypothesis.Contains(cell.Flow(i));
    if (hypothesis.support >= best.support) best = hypothesis;
  }
  return best;
}

std::vector<int> DetermineBlockInliers(const Options& options, cvx::Size frame_size, Grid grid) {
  const float min_radius = std::max(options.inlier_threshold(),
                                    options.inlier_threshold_fraction() * Diagonal(frame_size));
  const int min_features = MinFeaturesPerCell(options, grid);
  FixedSeedRandom random;

  std::vector<int> inliers;
  for (Cell& cell : grid) {
    // At least one feature, so that a minimum of 0 never asks an emptied cell for a hypothesis.
    const int min_size = std::max({min_features, cell.size() / 5, 1});
    int previous_support = 0;
    for (int layer = 0; layer < options.max_motion_layers() && cell.size() >= min_size; ++layer) {
      const Consensus best = FindDominantTranslation(options, min_radius, cell, &random);
      if (best.support < std::max(previous_support / 2, options.min_feature_inliers())) break;
      previous_support = best.support;

      // The next layer is sought among the features that this one leaves.
      Cell rest;
      for (int i = 0; i < cell.size(); ++i) {
        if (best.Contains(cell.Flow(i))) {
          inliers.push_back(cell.indices[i]);
        } else {
          rest.Add(cell.indices[i], cell.Flow(i));
        }
      }
      cell = std::move(rest);
    }
  }
  return inliers;
}

}  // namespace

int GridBlocks(int extent, int side) {
  return Truncate(std::ceil(static_cast<float>(extent) * (1.0f / side)));
}

int GridBlockOf(float coordinate, int shift, int side, int count) {
  const int pixel = Truncate(coordinate + 0.5f + static_cast<float>(shift));
  // A feature within half a pixel of the far edge rounds onto the pixel past it, which lies past
  // the last block when the extent is a whole number of blocks; it stays in the last block.
  return std::clamp(Truncate(static_cast<float>(pixel) * (1.0f / side)), 0, count - 1);
}

BlockFlow::BlockFlow(const RegionFlowComputationOptions& options, cvx::Size frame_size)
    : options_(options), frame_size_(frame_size) {
  cvx::Size block = BlockSizeInPixels(options.block_size(), frame_size);
  // floor(log2(longest side / smallest block)) + 1, in the form whose rounding the grid keeps: at
  // exact powers of two (a side of 400 over 100) it lies just below the whole number. A smallest
  // block below 1 pixel counts as 1, where the logarithm would have no value.
  const double longest_side = std::max(block.width, block.height);
  const double smallest_side = std::max(options.min_block_size(), 1);
  const int levels = std::max(
      2, Truncate(
             std::floor((std::log(smallest_side) - std::log(longest_side)) / -std::log(2.0) + 1)));

  const int shifts = options.num_block_shifts();
  const auto shift_of = [shifts](int side, int i) { return i == 0 ? 0 : side - i * side / shifts; };
  for (int level = 0; level < levels; ++level, block = HalfSize(block)) {
    smallest_block_ = block;
    for (int i = 0; i < shifts; ++i) {
      for (int j = 0; j < shifts; ++j) {
        layouts_.push_back({block, {shift_of(block.width, j), shift_of(block.height, i)}});
      }
    }
  }
}

void BlockFlow::ComputeBlockBasedFlow(std::vector<TrackedFeature>* features) const {
  MEASURE_TIME("Block based flow");
  DropExcessiveFlow(features);

  struct Verdict {
    std::vector<int> judged;
    std::vector<int> inliers;
  };
  std::vector<Verdict> verdicts(layouts_.size());
  ParallelForEach(layouts_.size(), [&](int i) {
    Grid grid = BinFeatures(options_, frame_size_, layouts_[i].block, layouts_[i].shift, *features);
    std::vector<int>& judged = verdicts[i].judged;
    for (const Cell& cell : grid)
      judged.insert(judged.end(), cell.indices.begin(), cell.indices.end());
    verdicts[i].inliers = DetermineBlockInliers(options_, frame_size_, std::move(grid));
  });

  for (TrackedFeature& feature : *features) {
    feature.irls_weight = 1;
    feature.num_cells = 0;
  }
  for (const Verdict& verdict : verdicts) {
    for (const int index : verdict.judged) ++(*features)[index].num_cells;
    for (const int index : verdict.inliers) ++(*features)[index].irls_weight;
  }
  const auto has_no_vote = [](const TrackedFeature& feature) { return feature.irls_weight == 1; };
  features->erase(std::remove_if(features->begin(), features->end(), has_no_vote), features->end());
}

void BlockFlow::DropExcessiveFlow(std::vector<TrackedFeature>* features) const {
  const float max_flow = options_.max_flow_magnitude() * Diagonal(frame_size_);
  float squared_bound = max_flow * max_flow;

  if (const float ratio = options_.max_flow_to_median_ratio(); ratio > 0 && !features->empty()) {
    std::vector<float> squared_flows;
    for (const TrackedFeature& feature : *features) squared_flows.push_back(feature.flow.Norm2());
    const float median = SelectMedian(&squared_flows);
    if (median > 1) squared_bound = std::min(squared_bound, ratio * ratio * median);
  }
  const auto too_far = [&](const TrackedFeature& f) { return f.flow.Norm2() >= squared_bound; };
  features->erase(std::remove_if(features->begin(), features->end(), too_far), features->end());
}

RegionFlowFrame BlockFlow::GetFrameForm(const RegionFlowFeatureList& list) const {
  RegionFlowFrame frame;
  frame.set_num_total_features(list.feature_size());
  frame.set_unstable_frame(list.unstable());
  if (list.has_blur_score()) frame.set_blur_score(list.blur_score());
  frame.set_frame_width(list.frame_width());
  frame.set_frame_height(list.frame_height());

  // Counted as the grids count their blocks, by the reciprocal of the side.
  const cvx::Size blocks(GridBlocks(frame_size_.width, smallest_block_.width),
                         GridBlocks(frame_size_.height, smallest_block_.height));
  RegionFlowFrame::BlockDescriptor* descriptor = frame.mutable_block_descriptor();
  descriptor->set_block_width(smallest_block_.width);
  descriptor->set_block_height(smallest_block_.height);
  descriptor->set_num_blocks_x(blocks.width);
  descriptor->set_num_blocks_y(blocks.height);

  for (int id = 0; id < blocks.area(); ++id) frame.add_region_flow()->set_region_id(id);
  for (const RegionFlowFeature& feature : list.feature()) {
    // Column and row are clamped each to the grid before they are combined: a feature just past
    // the right edge stays in its row's last block instead of landing in the first block of the
    // next row, one below the frame stays in its column's bottom block instead of the grid's last
    // block, and one left of or above the frame cannot give a negative index.
    const int column = ClampedIndex(feature.x() / smallest_block_.width, blocks.width);
    const int row = ClampedIndex(feature.y() / smallest_block_.height, blocks.height);
    *frame.mutable_region_flow(row * blocks.width + column)->add_feature() = feature;
  }

  for (RegionFlowFrame::RegionFlow& region : *frame.mutable_region_flow()) {
    Vector2f location_sum;
    Vector2f flow_sum;
    for (const RegionFlowFeature& feature : region.feature()) {
      location_sum += FeatureLocation(feature);
      flow_sum += FeatureFlow(feature);
    }
    const int count = std::max(region.feature_size(), 1);
    region.set_centroid_x(location_sum.x / count);
    region.set_centroid_y(location_sum.y / count);
    region.set_flow_x(flow_sum.x / count);
    region.set_flow_y(flow_sum.y / count);
  }
  return frame;
}

}  // namespace video::stabilization
