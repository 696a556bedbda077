// Where an image has edges and texture, on a grid of cells of 4 x 4 pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pictor/pipelines/frame/buffer.h"

namespace kelvra_editing_mobile {

// All four sides are inclusive.
struct PixelRect {
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }

  void Include(const PixelRect& other) {
    *this = {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1),
             std::max(y1, other.y1)};
  }

  int x0;
  int y0;
  int x1;
  int y1;
};

struct DetailMask {
  uint8_t& at(int x, int y) { return cells[y * width + x]; }

  int width = 0;
  int height = 0;
  std::vector<uint8_t> cells;
};

// The two-level Haar decomposition of the work image: `coefficients` becomes channels x (width / 2)
// x (height / 2) values, planar, which `view` describes. Logs and returns false when the pipeline
// fails.
bool RunPartialHaar2Levels(const buffer_t& work_image, std::vector<int16_t>* coefficients,
                           buffer_t* view);

// An image less than 4 pixels wide or high has a mask of no cells. Logs and returns false when the
// pipeline fails.
bool ComputeDetailMask(const buffer_t& work_image, DetailMask* mask);

// The cell rectangles of the connected areas whose cells exceed the threshold, specks left out. An
// area spans gaps of up to five cells, gets a margin, and grows over the areas that its border
// meets.
std::vector<PixelRect> FindDetailRegions(const DetailMask& mask, int threshold);

}  // namespace kelvra_editing_mobile
