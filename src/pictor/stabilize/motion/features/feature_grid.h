// Finds the points near a position without looking at all of them.
#pragma once

#include <cmath>
#include <vector>

#include "pictor/stabilize/motion/support/statistics.h"
#include "pictor/stabilize/motion/support/vector2.h"

namespace video::stabilization {

// For every cell of a grid (numbered row by row), the cells within `radius` of it, itself included.
void GridTaps(int columns, int rows, int radius, std::vector<std::vector<int>>* taps);

// Square cells over [0, extent], each holding the indices of its points. Positions outside count
// as lying in the nearest cell.
class FeatureGrid {
 public:
  // The neighbours of a position are the points up to `tap_radius` cells from its own.
  FeatureGrid(Vector2f extent, float grid_resolution, int tap_radius);

  // No neighbour is farther from a position than this.
  static float MaxNeighborDistance(float grid_resolution, int tap_radius) {
    return grid_resolution * (tap_radius + 1) * std::sqrt(2.0f) * 1.01f;
  }

  void Add(int index, Vector2f position) { cells_[CellOf(position)].push_back(index); }

  // Calls `visit(index)` for every neighbour.
  template <typename Visitor>
  void ForEachNeighbor(Vector2f position, Visitor visit) const {
    for (const int cell : taps_[CellOf(position)]) {
      for (const int index : cells_[cell]) visit(index);
    }
  }

 private:
  int CellOf(Vector2f position) const {
    return ClampedIndex(position.x * cells_per_unit_, columns_) +
           ClampedIndex(position.y * cells_per_unit_, rows_) * columns_;
  }

  float cells_per_unit_;
  int columns_;
  int rows_;
  std::vector<std::vector<int>> cells_;
  std::vector<std::vector<int>> taps_;
};

// A grid of those points, with members `position` and `weight`, whose weight is not 0.
template <typename Point>
FeatureGrid BuildFeatureGrid(const std::vector<Point>& points, Vector2f extent,
                             float grid_resolution, int tap_radius) {
  FeatureGrid grid(extent, grid_resolution, tap_radius);
  for (size_t i = 0; i < points.size(); ++i) {
    if (points[i].weight != 0) grid.Add(i, points[i].position);
  }
  return grid;
}

}  // namespace video::stabilization
