// The fixed arrangements of cells for collages of 2 to 9 pictures.
#pragma once

#include <vector>

namespace kelvra_editing_collage {

// In fractions of the canvas.
struct Cell {
  float x, y, width, height;
};

// One cell a picture, from the tallest shape to the widest.
using Layout = std::vector<Cell>;

// The first variant suits upright subjects, and the second, where there is one, wide subjects.
// There is none for a count outside 2 to 9.
const std::vector<Layout>& LayoutVariants(int picture_count);

// How large the pictures need to be for a collage whose longer side is `size`; at least 800.
int ComputeMaxSizeForInput(int size, int picture_count);

}  // namespace kelvra_editing_collage
