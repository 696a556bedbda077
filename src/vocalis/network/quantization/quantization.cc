#include "vocalis/network/quantization/quantization.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/numeric.h"
#include "vocalis/gemm/eight_bit_int_gemm.h"

namespace tav {
namespace {

constexpr float kCodes = 255;
// 1 / 255^2, as stored networks' 8-bit results were computed with it; it lies a little above the
// float nearest to the quotient.
constexpr float kInverseCodesSquared = 1.5378702e-5f;
constexpr float kZeroWidth = -0.1f;  // Stands in for an empty range.
constexpr float kPerCent = 0.01f;
constexpr int kRequantizeShift = 21;  // The 8-bit product's result multiplier is in units of 2^-21.
constexpr float kRequantizeUnit = 2097152;

float Width(float range_min, float range_max) {
  const float width = range_max - range_min;
  return width == 0 ? kZeroWidth : width;
}

// An operand or result in the order that the flags give it.
struct Layout {
  Layout(bool row_major, int rows, int cols)
      : row_major(row_major), stride(row_major ? cols : rows) {}

  bool row_major;
  int stride;
};

using IntMatrix = Eigen::Matrix<int32_t, Eigen::Dynamic, Eigen::Dynamic>;

// The codes plus their offset, as int32 in rows x cols.
IntMatrix Widen(const uint8_t* codes, const Layout& layout, int rows, int cols, int offset) {
  using Bytes = Eigen::Matrix<uint8_t, Eigen::Dynamic, Eigen::Dynamic>;
  using Stride = Eigen::OuterStride<>;
  IntMatrix widened;
  if (layout.row_major) {
    widened = Eigen::Map<const Bytes, 0, Stride>(codes, cols, rows, Stride(layout.stride))
                  .cast<int32_t>()
                  .transpose();
  } else {
    widened = Eigen::Map<const Bytes, 0, Stride>(codes, rows, cols, Stride(layout.stride))
                  .cast<int32_t>();
  }
  return widened.array() + offset;
}

}  // namespace

QuantizationParams::QuantizationParams(float range_min, float range_max)
    : scale(kCodes / Width(range_min, range_max)),
      offset(base::SaturatingCast<int>(std::roundf(scale * range_min))) {}

// An activation may be huge or NaN; the cast keeps the conversion defined.
int Quantize(float value, float scale, int offset) {
  return base::SaturatingCast<int>(std::roundf(value * scale) - static_cast<float>(offset));
}

int ZeroPoint(float range_min, float range_max) {
  const QuantizationParams params(range_min, range_max);
  return Quantize(0.0f, params.scale, params.offset);
}

void Dequantize(const uint8_t* codes, int64_t count, float range_min, float range_max, float* out) {
  const QuantizationParams params(range_min, range_max);
  for (int64_t i = 0; i < count; ++i) {
    out[i] = static_cast<float>(int64_t{codes[i]} + params.offset) / params.scale;
  }
}

void GetRangeForPercentile(const float* values, int count, float* range_min, float* range_max,
                           float percentile_in_range) {
  const int size = count;
  CHECK(size > 0);
  CHECK(percentile_in_range > 0);
  CHECK(percentile_in_range <= 100);
  const int kept = static_cast<int>(percentile_in_range * kPerCent * count);
  if (kept == count) {
    const auto [lowest, highest] = std::minmax_element(values, values + count);
    *range_min = *lowest;
    *range_max = *highest;
    return;
  }
  const float mean = std::accumulate(values, values + count, 0.0f) / count;
  std::vector<float> deviations(values, values + count);
  for (float& deviation : deviations) deviation -= mean;
  std::sort(deviations.begin(), deviations.end(),
            [](float a, float b) { return std::fabs(a) < std::fabs(b); });
  float low = deviations[0];
  float high = deviations[0];
  for (int i = 1; i < kept; ++i) {
    if (deviations[i] < low) {
      low = deviations[i];
    } else if (deviations[i] > high) {
      high = deviations[i];
    }
  }
  *range_min = low + mean;
  *range_max = high + mean;
}

void QuantizeToUint8(const float* values, int count, float percentile_in_range, uint8_t* out,
                     float* range_min, float* range_max) {
  GetRangeForPercentile(values, count, range_min, range_max, percentile_in_range);
  const QuantizationParams params(*range_min, *range_max);
  for (int i = 0; i < count; ++i) {
    out[i] = std::clamp(Quantize(values[i], params.scale, params.offset), 0, 255);
  }
}

void QuantizedMatMulUint8(bool a_transposed, bool b_transposed, bool c_row_major, int rows,
                          int cols, int depth, const uint8_t* a, float a_min, float a_max,
                          const uint8_t* b, float b_min, float b_max, uint8_t* c, float c_min,
                          float c_max) {
  // The value of one step of the int32 sums.
  const float unit = Width(a_min, a_max) * kInverseCodesSquared * Width(b_min, b_max);
  const int c_offset = base::SaturatingCast<int>(-std::roundf(c_min / unit));
  const int c_multiplier =
      base::SaturatingCast<int>(std::roundf(unit * kCodes / Width(c_min, c_max) * kRequantizeUnit));
  const Layout a_layout(c_row_major != a_transposed, rows, depth);
  const Layout b_layout(c_row_major != b_transposed, depth, cols);
  const Layout c_layout(c_row_major, rows, cols);
  // The product is column-major, so it forms the transposed result from the swapped operands.
  using vennick::eight_bit_int_gemm::BitDepthSetting;
  vennick::eight_bit_int_gemm::EightBitIntGemm(
      !b_layout.row_major, !a_layout.row_major, !c_layout.row_major, cols, rows, depth, b,
      -ZeroPoint(b_min, b_max), b_layout.stride, a, -ZeroPoint(a_min, a_max), a_layout.stride, c,
      c_offset, c_multiplier, kRequantizeShift, c_layout.stride, BitDepthSetting::L8R8);
}

void QuantizedMatMulFloat(bool a_transposed, bool b_transposed, bool c_row_major, int rows,
                          int cols, int depth, const uint8_t* a, float a_min, float a_max,
                          const uint8_t* b, float b_min, float b_max, float* c) {
  const QuantizationParams a_params(a_min, a_max);
  const QuantizationParams b_params(b_min, b_max);
  // Minus each range's zero point: the code that 0.0 quantises to.
  const int offset_a = a_params.offset;
  const int offset_b = b_params.offset;
  const IntMatrix product =
      Widen(a, Layout(c_row_major != a_transposed, rows, depth), rows, depth, offset_a) *
      Widen(b, Layout(c_row_major != b_transposed, depth, cols), depth, cols, offset_b);
  const float scale = a_params.scale * b_params.scale;
  for (int j = 0; j < cols; ++j) {
    for (int i = 0; i < rows; ++i) {
      c[c_row_major ? i * cols + j : i + j * rows] = static_cast<float>(product(i, j)) / scale;
    }
  }
}

}  // namespace tav
