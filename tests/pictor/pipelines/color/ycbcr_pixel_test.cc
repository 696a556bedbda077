#include "pictor/pipelines/color/ycbcr_pixel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pictor::pipelines {
namespace {

// The way back to RGB in 64-bit arithmetic, as the sums are written.
RgbPixel PlainToRgb(YCbCrPixel pixel) {
  const int64_t y = int64_t{65535} * 257 * pixel.y;
  const int64_t u = 257 * pixel.cb - 32768;
  const int64_t v = 257 * pixel.cr - 32768;
  const auto narrow = [](int64_t sum) {
    const int64_t rounded = std::clamp<int64_t>(sum, 0, int64_t{65535} * 65535) + 32768;
    return static_cast<uint8_t>((rounded + (rounded >> 24)) >> 24);
  };
  return {narrow(y + 61 * u + 91880 * v), narrow(y - 22544 * u - 46792 * v),
          narrow(y + 116128 * u + 65 * v)};
}

TEST(YCbCrPixel, ToRgbEqualsThe64BitSumsForEveryPixel) {
  int mismatches = 0;
  for (int y = 0; y < 256; ++y) {
    for (int cb = 0; cb < 256; ++cb) {
      for (int cr = 0; cr < 256; ++cr) {
        const YCbCrPixel pixel = {static_cast<uint8_t>(y), static_cast<uint8_t>(cb),
                                  static_cast<uint8_t>(cr)};
        const RgbPixel found = ToRgb(pixel);
        const RgbPixel expected = PlainToRgb(pixel);
        if (found.red != expected.red || found.green != expected.green ||
            found.blue != expected.blue) {
          if (++mismatches <= 5) ADD_FAILURE() << "at " << y << ", " << cb << ", " << cr;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace pictor::pipelines
