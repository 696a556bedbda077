#include "pictor/export/gif/inverse_color_map.h"

#include <algorithm>
#include <climits>

namespace kelvra_editing_util_encoding_gif {
namespace {

// A region is a cube this many levels wide.
constexpr int kRegionLevels = 32;

int Center(const Cell& cell, Axis axis) { return (2 * cell[axis] + 1) << (kCellShift[axis] - 1); }

int WeightedSquare(int difference, Axis axis) {
  return difference * kAxisWeight[axis] * difference * kAxisWeight[axis];
}

}  // namespace

// No colour can win whose least distance to the region exceeds another's greatest.
std::vector<int> InverseColorMap::Candidates(const Cell& first, const Cell& last) const {
  std::vector<int> least_distances;
  int limit = INT_MAX;
  for (const Color& color : palette_) {
    int least = 0;
    int greatest = 0;
    for (const Axis axis : kAxes) {
      const int level = color[axis];
      const int low = Center(first, axis);
      const int high = Center(last, axis);
      least += WeightedSquare(level - std::clamp(level, low, high), axis);
      greatest += WeightedSquare(std::max(level - low, high - level), axis);
    }
    least_distances.push_back(least);
    limit = std::min(limit, greatest);
  }
  std::vector<int> candidates;
  for (int index = 0; index < palette_.size(); ++index) {
    if (least_distances[index] <= limit) candidates.push_back(index);
  }
  return candidates;
}

void InverseColorMap::FillRegionAround(const Cell& cell) {
  Cell first;
  Cell last;
  for (const Axis axis : kAxes) {
    const int cells = kRegionLevels >> kCellShift[axis];
    first[axis] = cell[axis] / cells * cells;
    last[axis] = first[axis] + cells - 1;
  }
  const std::vector<int> candidates = Candidates(first, last);
  ForEachCell(first, last, [&](const Cell& member) {
    int best_distance = INT_MAX;
    for (const int index : candidates) {
      int distance = 0;
      for (const Axis axis : kAxes) {
        distance += WeightedSquare(palette_[index][axis] - Center(member, axis), axis);
      }
      if (distance < best_distance) {
        best_distance = distance;
        index_plus_one_[member] = index + 1;
      }
    }
  });
}

}  // namespace kelvra_editing_util_encoding_gif
