#include <gmock/gmock.h>

#include <numeric>

#include "vocalis/synthesis/common/byte_quantizer.h"
#include "vocalis/synthesis/common/float_matrix.h"

namespace speech::fenra {
namespace {

TEST(FloatMatrix, ResizingKeepsTheOverlap) {
  FloatMatrix matrix;
  matrix.Resize(2, 3);
  std::iota(matrix.row(0), matrix.row(3), 1);
  matrix.Resize(3, 2);
  matrix.Resize(3, 3);
  EXPECT_THAT(std::vector<float>(matrix.row(0), matrix.row(3)),
              testing::ElementsAre(1, 2, 0, 3, 4, 0, 0, 0, 0));
}

TEST(ByteQuantizer, RoundsHalvesDownAndClamps) {
  EXPECT_EQ(QuantizeToByte(1.26f, 10), 13);
  EXPECT_EQ(QuantizeToByte(1.25f, 10), 12);
  EXPECT_EQ(QuantizeToByte(-1, 10), 0);
  EXPECT_EQ(QuantizeToByte(30, 10), 255);
  EXPECT_FLOAT_EQ(QuantizeRoundTrip(1.26f, 10), 1.3f);
}

TEST(ByteQuantizer, MultipliesInDoublePrecision) {
  // As floats, 0.4501 * 10 is 4.50099993 and 28.7840538 * 3.7 is 106.500999451: both would round
  // down. In double they are 4.50100005 and 106.501000442.
  EXPECT_EQ(QuantizeToByte(0.4501f, 10), 5);
  EXPECT_FLOAT_EQ(QuantizeRoundTrip(0.4501f, 10), 0.5f);
  EXPECT_EQ(QuantizeToByte(28.7840538f, 3.7f), 107);
  EXPECT_FLOAT_EQ(QuantizeRoundTrip(28.7840538f, 3.7f), 107 / 3.7f);
}

}  // namespace
}  // namespace speech::fenra
