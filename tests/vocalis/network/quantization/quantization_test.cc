#include "vocalis/network/quantization/quantization.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include <random>

namespace tav {
namespace {

using testing::ElementsAre;
using testing::FloatEq;

TEST(Quantization, MapsARangeToCodesAndBack) {
  const QuantizationParams unit(-1, 1);
  EXPECT_EQ(unit.scale, 127.5f);
  EXPECT_EQ(unit.offset, -128);
  EXPECT_EQ(Quantize(0, unit.scale, unit.offset), 128);
  EXPECT_EQ(Quantize(-1, unit.scale, unit.offset), 0);
  EXPECT_EQ(Quantize(1, unit.scale, unit.offset), 256);
  EXPECT_EQ(ZeroPoint(-1, 1), 128);

  const uint8_t codes[] = {128, 255};
  float values[2];
  Dequantize(codes, 2, -1, 1, values);
  EXPECT_THAT(values, ElementsAre(0.0f, FloatEq(127 / 127.5f)));

  // An empty range counts as a width of -0.1, and still maps its value to a code and back.
  const QuantizationParams empty(2, 2);
  EXPECT_EQ(empty.scale, -2550);
  EXPECT_EQ(empty.offset, -5100);
  EXPECT_EQ(Quantize(2, empty.scale, empty.offset), 0);
  const uint8_t zero = 0;
  Dequantize(&zero, 1, 2, 2, values);
  EXPECT_EQ(values[0], 2);
}

TEST(Quantization, CodesOfHugeAndUndefinedValuesStayDefined) {
  const QuantizationParams unit(-1, 1);
  EXPECT_EQ(Quantize(1e30f, unit.scale, unit.offset), std::numeric_limits<int>::max());
  EXPECT_EQ(Quantize(-1e30f, unit.scale, unit.offset), std::numeric_limits<int>::min());
  EXPECT_EQ(Quantize(std::nanf(""), unit.scale, unit.offset), 0);
}

TEST(Quantization, ChoosesTheRangeOfTheValuesNearestTheMean) {
  const float values[] = {0, 1, 2, 100};
  float low, high;
  GetRangeForPercentile(values, 4, &low, &high, 100);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100);
  GetRangeForPercentile(values, 4, &low, &high, 75);
  EXPECT_FLOAT_EQ(low, 0);
  EXPECT_FLOAT_EQ(high, 2);

  const float spread[] = {-5, -1, 0, 0.5f, 1, 7};
  uint8_t codes[6];
  QuantizeToUint8(spread, 6, 50, codes, &low, &high);
  // The mean is 5/12: the nearest half of the values is 0, 0.5 and 1.
  EXPECT_THAT(codes, ElementsAre(0, 0, 0, 128, 255, 255));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 1);

  EXPECT_DEATH(GetRangeForPercentile(values, 4, &low, &high, 0), "percentile_in_range > 0");
  EXPECT_DEATH(GetRangeForPercentile(values, 0, &low, &high, 100), "size > 0");
}

// Random codes for a matrix of `count` values and their dequantised values.
struct Operand {
  Operand(int count, float min, float max, std::minstd_rand* random) : min(min), max(max) {
    codes.resize(count);
    for (uint8_t& code : codes) code = (*random)() % 256;
    values.resize(count);
    Dequantize(codes.data(), count, min, max, values.data());
  }

  float min, max;
  std::vector<uint8_t> codes;
  std::vector<float> values;
};

TEST(Quantization, MultipliesCodesInEveryLayout) {
  constexpr int kRows = 5, kCols = 7, kDepth = 9;
  std::minstd_rand random(3);
  const Operand a(kRows * kDepth, -1.5f, 2, &random);
  const Operand b(kDepth * kCols, -0.5f, 0.25f, &random);
  constexpr float kCMin = -8, kCMax = 8;
  for (int flags = 0; flags < 8; ++flags) {
    const bool a_transposed = flags & 1, b_transposed = flags & 2, c_row_major = flags & 4;
    const bool a_row_major = c_row_major != a_transposed;
    const bool b_row_major = c_row_major != b_transposed;
    const auto at = [](bool row_major, int rows, int cols, int r, int c) {
      return row_major ? r * cols + c : r + c * rows;
    };
    std::vector<float> product(kRows * kCols);
    std::vector<uint8_t> codes(kRows * kCols);
    QuantizedMatMulFloat(a_transposed, b_transposed, c_row_major, kRows, kCols, kDepth,
                         a.codes.data(), a.min, a.max, b.codes.data(), b.min, b.max,
                         product.data());
    QuantizedMatMulUint8(a_transposed, b_transposed, c_row_major, kRows, kCols, kDepth,
                         a.codes.data(), a.min, a.max, b.codes.data(), b.min, b.max, codes.data(),
                         kCMin, kCMax);
    std::vector<float> requantized(codes.size());
    Dequantize(codes.data(), codes.size(), kCMin, kCMax, requantized.data());
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) {
        double expected = 0;
        for (int d = 0; d < kDepth; ++d) {
          expected += double{a.values[at(a_row_major, kRows, kDepth, r, d)]} *
                      b.values[at(b_row_major, kDepth, kCols, d, c)];
        }
        const int i = at(c_row_major, kRows, kCols, r, c);
        EXPECT_NEAR(product[i], expected, 1e-5) << flags;
        // Rounding to codes that start at c_min costs half a step, reading them back with the
        // rounded offset of the range another half, and the multiplier, an integer of about
        // 1350 here, up to 128 / 2700 steps.
        EXPECT_NEAR(requantized[i], std::clamp(expected, double{kCMin}, double{kCMax}),
                    1.05 * (kCMax - kCMin) / 255)
            << flags;
      }
    }
  }
}

}  // namespace
}  // namespace tav
