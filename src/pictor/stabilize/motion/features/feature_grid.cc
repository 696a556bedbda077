#include "pictor/stabilize/motion/features/feature_grid.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"

namespace video::stabilization {

void GridTaps(int columns, int rows, int radius, std::vector<std::vector<int>>* taps) {
  CHECK(taps);
  taps->clear();
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      std::vector<int>& neighbors = taps->emplace_back();
      for (int y = std::max(row - radius, 0); y <= std::min(row + radius, rows - 1); ++y) {
        for (int x = std::max(column - radius, 0); x <= std::min(column + radius, columns - 1);
             ++x) {
          neighbors.push_back(x + columns * y);
        }
      }
    }
  }
}

FeatureGrid::FeatureGrid(Vector2f extent, float grid_resolution, int tap_radius) {
  CHECK_GT(grid_resolution, 0.0f);
  cells_per_unit_ = 1 / grid_resolution;
  columns_ = std::max(Truncate(std::ceil(extent.x / grid_resolution)), 1);
  rows_ = std::max(Truncate(std::ceil(extent.y / grid_resolution)), 1);
  GridTaps(columns_, rows_, tap_radius, &taps_);
  cells_.resize(taps_.size());
}

}  // namespace video::stabilization
