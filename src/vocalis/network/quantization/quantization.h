// 8-bit codes for floats, and the two matrix products of 8-bit layers.
//
// A range [min, max] maps to codes by scale = 255 / (max - min), a width of exactly 0 counting as
// -0.1, and offset = roundf(scale * min): code q stands for (q + offset) / scale, and -offset is
// the code of 0. All arithmetic is single precision unless int32 is said.
#pragma once

#include <cstdint>

namespace tav {

struct QuantizationParams {
  QuantizationParams(float range_min, float range_max);

  float scale;
  int offset;
};

// roundf(value * scale) - offset, not clamped.
int Quantize(float value, float scale, int offset);

// The code of 0.0 in the range.
int ZeroPoint(float range_min, float range_max);

void Dequantize(const uint8_t* codes, int64_t count, float range_min, float range_max, float* out);

// The range of the `percentile_in_range` per cent of the values nearest to their mean; for 100,
// their minimum and maximum. A count of 0 and a percentile outside (0, 100] are fatal.
void GetRangeForPercentile(const float* values, int count, float* range_min, float* range_max,
                           float percentile_in_range);

// Codes for the values over the range that GetRangeForPercentile gives, clamped to 0..255.
void QuantizeToUint8(const float* values, int count, float percentile_in_range, uint8_t* out,
                     float* range_min, float* range_max);

// C (rows x cols) = A (rows x depth) * B (depth x cols), each operand over its range. C is stored
// row by row when `c_row_major`; A and B in C's order unless their `transposed` flag says the
// other. The 8-bit result spans [c_min, c_max]; it is computed by the 8-bit product on one thread.
void QuantizedMatMulUint8(bool a_transposed, bool b_transposed, bool c_row_major, int rows,
                          int cols, int depth, const uint8_t* a, float a_min, float a_max,
                          const uint8_t* b, float b_min, float b_max, uint8_t* c, float c_min,
                          float c_max);

// The same with a float result, through an exact int32 product.
void QuantizedMatMulFloat(bool a_transposed, bool b_transposed, bool c_row_major, int rows,
                          int cols, int depth, const uint8_t* a, float a_min, float a_max,
                          const uint8_t* b, float b_min, float b_max, float* c);

}  // namespace tav
