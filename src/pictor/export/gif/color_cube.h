// The colour cube of the GIF quantiser, cut into 32 x 64 x 32 cells of blue, green and red.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kelvra_editing_util_encoding_gif {

enum Axis { kRed, kGreen, kBlue };
inline constexpr Axis kAxes[] = {kRed, kGreen, kBlue};

// Both are indexed by axis.
using Color = std::array<uint8_t, 3>;
using Cell = std::array<int, 3>;

using Palette = std::vector<Color>;

// A cell is 2^shift levels wide. Differences count by their axis's weight, as the eye sees them.
inline constexpr int kCellShift[] = {3, 2, 3};
inline constexpr int kAxisWeight[] = {2, 3, 1};

constexpr int CellsAlong(Axis axis) { return 256 >> kCellShift[axis]; }

template <typename Component>
Cell CellOf(const Component* color) {
  return {color[kRed] >> kCellShift[kRed], color[kGreen] >> kCellShift[kGreen],
          color[kBlue] >> kCellShift[kBlue]};
}

// One number for each cell, at first 0.
class CellTable {
 public:
  uint16_t& operator[](const Cell& cell) { return values_[IndexOf(cell)]; }
  uint16_t operator[](const Cell& cell) const { return values_[IndexOf(cell)]; }

 private:
  static int IndexOf(const Cell& cell) {
    return (cell[kBlue] * CellsAlong(kGreen) + cell[kGreen]) * CellsAlong(kRed) + cell[kRed];
  }

  std::vector<uint16_t> values_ =
      std::vector<uint16_t>(CellsAlong(kRed) * CellsAlong(kGreen) * CellsAlong(kBlue));
};

// Calls visit(cell) for the cells from `first` to `last`, both included.
template <typename Visit>
void ForEachCell(const Cell& first, const Cell& last, Visit visit) {
  for (int blue = first[kBlue]; blue <= last[kBlue]; ++blue) {
    for (int green = first[kGreen]; green <= last[kGreen]; ++green) {
      for (int red = first[kRed]; red <= last[kRed]; ++red) visit(Cell{red, green, blue});
    }
  }
}

}  // namespace kelvra_editing_util_encoding_gif
