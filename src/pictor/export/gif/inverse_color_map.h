// Finds the palette colour nearest to a cell's centre, in one look-up once its region is filled.
#pragma once

#include "pictor/export/gif/color_cube.h"

namespace kelvra_editing_util_encoding_gif {

class InverseColorMap {
 public:
  // The palette has 1 to 256 colours, and must outlive the map.
  explicit InverseColorMap(const Palette& palette) : palette_(palette) {}

  // Of equally near colours, the first.
  int NearestIndex(const Cell& cell) {
    if (index_plus_one_[cell] == 0) FillRegionAround(cell);
    return index_plus_one_[cell] - 1;
  }

 private:
  void FillRegionAround(const Cell& cell);
  std::vector<int> Candidates(const Cell& first, const Cell& last) const;

  const Palette& palette_;
  CellTable index_plus_one_;
};

}  // namespace kelvra_editing_util_encoding_gif
