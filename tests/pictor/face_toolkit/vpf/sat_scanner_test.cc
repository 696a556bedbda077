#include "pictor/face_toolkit/vpf/sat_scanner.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/vpf/rect_feature.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

eim_ByteImage Ramp(int width, int height) {
  eim_ByteImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.row(y)[x] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
  }
  return image;
}

vpf_SatScanner Scanner(int border) {
  vpf_SatScanner scanner;
  scanner.patchWidthE = 8;
  scanner.patchHeightE = 6;
  scanner.borderWidthE = scanner.borderHeightE = border;
  scanner.maxScaleE = -1;
  return scanner;
}

TEST(SatScanner, AtScaleOneDropsTheLastRowAndColumnInsideAGreyFrame) {
  const vpf_SatScanner scanner = Scanner(2);
  const eim_ByteImage image = Ramp(40, 30);
  scanner.assign(image, ets_IntRect());
  ASSERT_EQ(scanner.workWidth(), 39 + 4);
  ASSERT_EQ(scanner.workHeight(), 29 + 4);
  const uint8_t* work = scanner.workImage();
  EXPECT_EQ(work[0], 128);
  EXPECT_EQ(work[scanner.workWidth() * 2 + 1], 128);
  EXPECT_EQ(work[scanner.workWidth() * 5 + 7], image.row(3)[5]);
  // Every window sum agrees with one counted directly.
  for (int y : {0, 3, scanner.workHeight() - 6}) {
    for (int x : {0, 5, scanner.workWidth() - 8}) {
      uint32_t sum = 0, squares = 0, direct = 0, directSquares = 0;
      scanner.windowSums(x, y, sum, squares);
      for (int v = y; v < y + 6; ++v) {
        for (int u = x; u < x + 8; ++u) {
          const uint32_t pixel = work[v * scanner.workWidth() + u];
          direct += pixel;
          directSquares += pixel * pixel;
        }
      }
      EXPECT_EQ(sum, direct);
      EXPECT_EQ(squares, directSquares);
    }
  }
}

TEST(SatScanner, WalksEveryWindowThatFitsAndScalesWithinTheirLimits) {
  const vpf_SatScanner scanner = Scanner(0);
  scanner.assign(Ramp(40, 30), ets_IntRect());
  // Windows from the first to the last column and row, both edges alike.
  const int columns = scanner.workWidth() - 8 + 1, rows = scanner.workHeight() - 6 + 1;
  EXPECT_EQ(scanner.windowCount(), columns * rows);
  int visited = 1;
  while (scanner.next()) ++visited;
  EXPECT_EQ(visited, columns * rows);
  EXPECT_EQ(scanner.x() + 8, scanner.workWidth());
  EXPECT_EQ(scanner.y() + 6, scanner.workHeight());
  EXPECT_TRUE(scanner.goTo(columns - 1, rows - 1));
  EXPECT_FALSE(scanner.goTo(columns, 0));
  EXPECT_FALSE(scanner.goTo(0, rows));
  EXPECT_EQ(scanner.uls(), ets_Float3DVec(columns - 1, rows - 1, 1));

  // Scales rise until the image holds no more than a window and a pixel; large ones halve first.
  int scales = 1;
  while (scanner.nextScale()) ++scales;
  EXPECT_EQ(scales, 16);  // 1.1^15 < 30 / 7 <= 1.1^16
  EXPECT_LT(scanner.scale(), 30.0f / 7);
  // Above scale 4 the source of 30 rows was halved twice.
  EXPECT_EQ(scanner.workHeight(), vbf_resampledSize(7, uint32_t(scanner.scale() / 4 * 65536)));
  EXPECT_TRUE(scanner.goToScale(scanner.scale()));
  EXPECT_TOOLKIT_ERROR(scanner.goToScale(1), "can only handle increasing scales");
}

TEST(SatScanner, RefusesScalesThatDoNotGrow) {
  vpf_SatScanner scanner = Scanner(0);
  scanner.scaleStepE = 1;
  scanner.assign(Ramp(40, 30), ets_IntRect());
  EXPECT_TOOLKIT_ERROR(scanner.nextScale(), "does not enlarge");
  scanner.minScaleE = 0.5f;
  EXPECT_TOOLKIT_ERROR(scanner.assign(Ramp(40, 30), ets_IntRect()), "< 1.0 is not allowed");
  scanner.minScaleE = 1;
  scanner.borderHeightE = 32;
  EXPECT_TOOLKIT_ERROR(scanner.assign(Ramp(40, 30), ets_IntRect()), "borderHeightE >= 32");
}

TEST(SatScanner, RefusesWindowsAndBordersThatNoPictureCanUse) {
  struct Case {
    int patchWidth, patchHeight, borderWidth;
  };
  for (const Case c :
       {Case{8, 6, 9}, Case{8, 6, 1100000000}, Case{32768, 6, 0}, Case{8, 2147483647, 0}}) {
    vpf_SatScanner scanner = Scanner(0);
    scanner.patchWidthE = c.patchWidth;
    scanner.patchHeightE = c.patchHeight;
    scanner.borderWidthE = c.borderWidth;
    EXPECT_TOOLKIT_ERROR(scanner.assign(Ramp(40, 30), ets_IntRect()), "is not allowed");
  }
  vpf_SatScanner creeping = Scanner(0);
  creeping.scaleStepE = 1.0001f;  // once millions of scales, each scanned
  EXPECT_TOOLKIT_ERROR(creeping.assign(Ramp(40, 30), ets_IntRect()), "more than 1000 scales");
  vpf_SatScanner scanner = Scanner(0);
  scanner.borderWidthE = 8;
  scanner.assign(Ramp(40, 30), ets_IntRect());
  EXPECT_EQ(scanner.workWidth(), 39 + 16);
}

TEST(SatScanner, HalvesByRoundedBlockMeans) {
  eim_ByteImage image(3, 3);
  const uint8_t pixels[] = {1, 2, 9, 3, 5, 9, 9, 9, 9};
  std::copy(pixels, pixels + 9, image.data());
  vbf_halveImage(image);
  ASSERT_EQ(image.width(), 1);
  ASSERT_EQ(image.height(), 1);
  EXPECT_EQ(image.data()[0], 3);  // (1 + 2 + 3 + 5 + 2) >> 2
}

}  // namespace
}  // namespace pictor
