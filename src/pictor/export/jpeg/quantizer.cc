#include "pictor/export/jpeg/quantizer.h"

#include <algorithm>
#include <cstdlib>

namespace pictor::jpeg {
namespace {

// Tables K.1 and K.2 of ITU-T T.81.
// clang-format off
constexpr QuantSteps kStandardSteps[kTableCount] = {
    {16, 11, 10, 16,  24,  40,  51,  61,
     12, 12, 14, 19,  26,  58,  60,  55,
     14, 13, 16, 24,  40,  57,  69,  56,
     14, 17, 22, 29,  51,  87,  80,  62,
     18, 22, 37, 56,  68, 109, 103,  77,
     24, 35, 55, 64,  81, 104, 113,  92,
     49, 64, 78, 87, 103, 121, 120, 101,
     72, 92, 95, 98, 112, 100, 103,  99},
    {17, 18, 24, 47,  99,  99,  99,  99,
     18, 21, 26, 66,  99,  99,  99,  99,
     24, 26, 56, 99,  99,  99,  99,  99,
     47, 66, 99, 99,  99,  99,  99,  99,
     99, 99, 99, 99,  99,  99,  99,  99,
     99, 99, 99, 99,  99,  99,  99,  99,
     99, 99, 99, 99,  99,  99,  99,  99,
     99, 99, 99, 99,  99,  99,  99,  99},
};
// clang-format on

// In 256ths of a step. Rounding a little towards zero saves more bits than it costs quality.
constexpr int kNearestRounding = 128;
constexpr int kAcRounding = 120;

int ScalePercent(int quality) {
  quality = std::clamp(quality, 1, 100);
  return quality < 50 ? 5000 / quality : 2 * (100 - quality);
}

// A negative number is coded as the complement of its magnitude.
CodedValue Code(uint32_t magnitude, bool negative) {
  const uint16_t size = BitCount(magnitude);
  const uint16_t bits = magnitude ^ (-uint32_t{negative} & ((1 << size) - 1));
  return {size, bits};
}

}  // namespace

QuantSteps StepsForQuality(int table, int quality) {
  QuantSteps steps = kStandardSteps[table];
  for (uint8_t& step : steps) {
    step = std::clamp((ScalePercent(quality) * step + 50) / 100, kMinStep, kMaxStep);
  }
  return steps;
}

Quantizer::Quantizer(int table, const QuantSteps& steps) : table_(table) {
  for (int position = 0; position < kBlockSize; ++position) {
    const int step = steps[position];
    const int rounding = position == 0 || step == 1 ? kNearestRounding : kAcRounding;
    bias_[position] = (step * rounding * 16 + 128) >> 8;
    reciprocal_[position] = std::min((65536 + step / 2) / step, 65535);
  }
}

BlockRecord Quantizer::Quantize(const Block& coefficients, AcItem* items) {
  // First all levels at once, which vectorises; then a bit for each that is not zero, so that the
  // walk in coding order has no branch to mispredict.
  uint16_t levels[kBlockSize];
  for (int i = 0; i < kBlockSize; ++i) {
    const uint16_t biased = std::max<int16_t>(coefficients[i], -coefficients[i]) + bias_[i];
    levels[i] = static_cast<uint16_t>(uint32_t{biased} * reciprocal_[i] >> 16) >> 4;
  }
  uint64_t pending = 0;
#pragma GCC unroll 64
  for (int i = kBlockSize - 1; i > 0; --i) pending = 2 * pending + (levels[kZigzag[i]] != 0);

  uint8_t item_count = 0;
  int last = 0;
  for (; pending != 0; pending &= pending - 1) {
    const int index = __builtin_ctzll(pending) + 1;
    const int position = kZigzag[index];
    const uint16_t run = index - last - 1;
    items[item_count++] = {run, Code(levels[position], coefficients[position] < 0)};
    last = index;
  }

  const int dc = coefficients[0] < 0 ? -levels[0] : levels[0];
  const int difference = dc - previous_dc_;
  previous_dc_ = dc;
  return {static_cast<uint8_t>(table_), item_count, last < kBlockSize - 1,
          Code(std::abs(difference), difference < 0)};
}

}  // namespace pictor::jpeg
