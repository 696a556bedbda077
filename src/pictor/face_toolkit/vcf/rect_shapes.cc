#include "pictor/face_toolkit/vcf/rect_shapes.h"

#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/vcf/cascade.h"

namespace pictor {
namespace {

constexpr bool N = true;  // negated
constexpr bool P = false;
constexpr float kQ14 = 16384;

constexpr vcf_RectShape kShapeTable[vcf_kRectShapes] = {
    {2, 1, {1, -1}, {3, P}, {3, N}, {0, N}, {0, P}},
    {3, 1, {1, -2, 1}, {4, P}, {4, P}, {1, P}, {1, P}},
    {4, 1, {1, -1, -1, 1}, {5, P}, {5, P}, {2, P}, {2, P}},
    {1, 2, {1, -1}, {0, N}, {0, P}, {3, P}, {3, N}},
    {1, 3, {1, -2, 1}, {1, P}, {1, P}, {4, P}, {4, P}},
    {1, 4, {1, -1, -1, 1}, {2, P}, {2, P}, {5, P}, {5, P}},
    {3, 3, {1, 1, 1, 1, -8, 1, 1, 1, 1}, {6, P}, {6, P}, {6, P}, {6, P}},
    {2, 2, {1, -1, -1, 1}, {7, N}, {7, N}, {7, N}, {7, N}},
    {2, 2, {1, -3, 1, 1}, {9, P}, {11, P}, {11, P}, {9, P}},
    {2, 2, {1, 1, 1, -3}, {10, P}, {8, P}, {10, P}, {8, P}},
    {2, 2, {1, 1, -3, 1}, {11, P}, {9, P}, {9, P}, {11, P}},
    {2, 2, {-3, 1, 1, 1}, {8, P}, {10, P}, {8, P}, {10, P}},
    {3, 2, {1, -5, 1, 1, 1, 1}, {14, P}, {15, P}, {12, P}, {13, P}},
    {3, 2, {1, 1, 1, 1, -5, 1}, {15, P}, {14, P}, {13, P}, {12, P}},
    {2, 3, {1, 1, 1, -5, 1, 1}, {13, P}, {12, P}, {15, P}, {14, P}},
    {2, 3, {1, 1, -5, 1, 1, 1}, {12, P}, {13, P}, {14, P}, {15, P}},
    {3, 2, {1, -1, 1, -1, 1, -1}, {17, N}, {17, P}, {16, P}, {16, N}},
    {2, 3, {1, -1, -1, 1, 1, -1}, {16, P}, {16, N}, {17, N}, {17, P}},
    {1, 1, {1}, {18, P}, {18, P}, {18, P}, {18, P}},
};

struct CornerTable {
  int8_t coefficients[vcf_kRectShapes][16];
  CornerTable() : coefficients() {
    for (int32_t i = 0; i < vcf_kRectShapes; ++i) {
      vcf_cornerCoefficients(kShapeTable[i].weights, kShapeTable[i].cols, kShapeTable[i].rows,
                             coefficients[i]);
    }
  }
};

}  // namespace

const vcf_RectShape& vcf_rectShape(int32_t shape) { return kShapeTable[shape]; }

const int8_t* vcf_rectCorners(int32_t shape) {
  static const CornerTable table;
  return table.coefficients[shape];
}

// Both scales saturate: a window without variance gives an infinite quotient, and rounding that,
// or a caller's 1/sigma past the int32 range, straight to an integer has no defined result.
int32_t vcf_rectVarianceScale(float variance) {
  const auto quotient = static_cast<float>(kQ14 / std::sqrt(double{variance}));
  return base::SaturatingCast<int32_t>(std::nearbyint(quotient));
}

int32_t vcf_rectSigmaScale(float invSigma) {
  return base::SaturatingCast<int32_t>(std::nearbyint(invSigma * kQ14));
}

}  // namespace pictor
