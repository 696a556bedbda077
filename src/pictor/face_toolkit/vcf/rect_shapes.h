// The 19 box patterns of the rect cascades: their cells, their corner coefficients on the
// integral image, and the pattern that each becomes under a quarter turn or a mirror.
#pragma once

#include <cstdint>

namespace pictor {

// `negated` means that the result is the negative of that pattern.
struct vcf_RectBecomes {
  int8_t shape;
  bool negated;
};

struct vcf_RectShape {
  int8_t cols, rows;
  int8_t weights[9];  // row by row, top first
  vcf_RectBecomes rotateRight, rotateLeft, mirrorX, mirrorY;
};

constexpr int32_t vcf_kRectShapes = 19;

const vcf_RectShape& vcf_rectShape(int32_t shape);
// The (cols + 1) x (rows + 1) corner coefficients of the pattern.
const int8_t* vcf_rectCorners(int32_t shape);

}  // namespace pictor
