#include "pictor/face_toolkit/vfr/image_stamp.h"

#include <gtest/gtest.h>

namespace pictor {
namespace {

TEST(ImageStamp, SumsAlternateRowsOfTheSampleGrid) {
  // Four samples: a 2 x 2 grid of steps 2. Row 0 adds columns 0 and 2 to the width, row 2 columns
  // 1 and 3 to the height.
  eim_ByteImage picture(4, 4);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 4; ++x) picture.at(x, y) = static_cast<uint8_t>(10 * y + x);
  }
  EXPECT_EQ(byteImageStamp(picture, 4), (4u + 0 + 2) << 16 | (4u + 21 + 23));

  // Every pixel of 300 rows of 300, half the rows in each sum (the second's start at column
  // 1 / 2 = 0): the sums wrap at 2^16.
  eim_ByteImage bright(300, 300);
  bright.fill(255);
  const uint32_t sum = (300 + 150 * 300 * 255) % 65536;
  EXPECT_EQ(byteImageStamp(bright, 300 * 300), sum << 16 | sum);
}

TEST(ImageStamp, IsNeverZero) {
  EXPECT_EQ(byteImageStamp(eim_ByteImage(), 32000), 1u);
  eim_ByteImage picture(3, 2);
  picture.fill(7);
  // A count below 1 samples as one of 1 does: the first pixel.
  EXPECT_EQ(byteImageStamp(picture, 0), (3u + 7) << 16 | 2u);
}

}  // namespace
}  // namespace pictor
