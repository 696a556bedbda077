#include <gmock/gmock.h>

#include "pictor/face_toolkit/egr/bitmap.h"
#include "tests/pictor/face_toolkit/egr/bitmap_fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;
using test_support::WarningRecorder;
using testing::ElementsAre;

TEST(Bitmap, PadsRowsToTheAlignment) {
  struct Case {
    egr_PixelType type;
    int32_t width, height, alignExp;
    int32_t bytesPerRow;
  };
  for (const Case& c : {Case{egr_BYTE_GRAY, 5, 3, 2, 8}, Case{egr_BIT_MASK, 9, 2, 0, 2},
                        Case{egr_LONG_RGB, 3, 1, 4, 16}, Case{egr_SHORT_565_RGB, 3, 2, 2, 8},
                        Case{egr_BIT_MASK, 33, 1, 2, 8}, Case{egr_BYTE_GRAY, 0, 4, 2, 0}}) {
    egr_Bitmap bitmap;
    bitmap.create(c.type, c.width, c.height, c.alignExp);
    EXPECT_EQ(bitmap.bytesPerRow(), c.bytesPerRow) << egr_string(c.type).c_str() << c.width;
    EXPECT_EQ(bitmap.size(), c.bytesPerRow * c.height);
    EXPECT_EQ(bitmap.clipRegion().xMax, c.width);
    EXPECT_EQ(bitmap.clipRegion().yMax, c.height);
  }
  const egr_Bitmap fresh;
  EXPECT_EQ(fresh.pixelType(), egr_LONG_RGB);
  EXPECT_EQ(fresh.alignExp(), 2);
  EXPECT_EQ(fresh.size(), 0);
}

TEST(Bitmap, RefusesGeometryItCannotLayOut) {
  egr_Bitmap bitmap;
  EXPECT_THAT(ErrorOf([&] { bitmap.create(egr_BYTE_GRAY, -1, 2); }),
              testing::HasSubstr("invalid geometry -1 x 2"));
  EXPECT_THAT(ErrorOf([&] { bitmap.create(egr_BYTE_GRAY, 2, 2, 40); }),
              testing::HasSubstr("alignment exponent 40"));
  EXPECT_THAT(ErrorOf([&] { bitmap.create(egr_LONG_RGB, 1 << 16, 1 << 16); }),
              testing::HasSubstr("Failed to allocate"));
  EXPECT_TOOLKIT_ERROR(
      bitmap.create(static_cast<egr_PixelType>(6), 1, 1),
      "ebs_String egr_string( egr_PixelType pixelTypeA ): invalid type number '6'");
}

TEST(Bitmap, ViewsCallerMemoryUntilItIsRecreated) {
  uint8_t memory[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  egr_Bitmap bitmap;
  bitmap.assign(memory, egr_BYTE_GRAY, 3, 2);
  EXPECT_EQ(bitmap.getPixel(2, 1), 7);
  bitmap.setPixel(0, 0, 9);
  EXPECT_EQ(memory[0], 9);

  bitmap.create(egr_BYTE_GRAY, 2, 2);
  bitmap.setPixel(0, 0, 42);
  EXPECT_EQ(memory[0], 9);
  EXPECT_NE(bitmap.data(), memory);
}

TEST(Bitmap, CopiesAndComparesRowPaddingToo) {
  egr_Bitmap bitmap = BitmapOf(egr_BYTE_GRAY, {{1, 2, 3}});
  egr_Bitmap copy(bitmap);
  EXPECT_EQ(copy, bitmap);
  copy.data()[3] = 1;  // padding
  EXPECT_NE(copy, bitmap);
  const egr_Bitmap& same = copy;
  copy = same;
  EXPECT_EQ(copy.data()[3], 1);
  copy.clear();
  EXPECT_EQ(copy.size(), 0);
  EXPECT_EQ(copy.width(), 3);
}

TEST(Bitmap, GetsAndSetsPixelsOfEveryDepth) {
  egr_Bitmap shorts = Blank(egr_SHORT_565_RGB, 2, 1);
  shorts.setPixel(1, 0, 0x1F800);
  EXPECT_EQ(shorts.getPixel(1, 0), -2048);

  egr_Bitmap mask = Blank(egr_BIT_MASK, 10, 1);
  mask.setPixel(0, 0, 1);
  mask.setPixel(9, 0, 0xFFFFFFFF);
  EXPECT_THAT(std::vector<uint8_t>(mask.data(), mask.data() + 2), ElementsAre(0x80, 0x40));
  mask.setPixel(0, 0, 0);
  EXPECT_EQ(mask.getPixel(0, 0), 0);
  EXPECT_EQ(mask.getPixel(9, 0), 1);

  egr_Bitmap longs = Blank(egr_LONG_ARGB, 1, 1);
  longs.setPixel(0, 0, 0xFF102030);
  EXPECT_EQ(static_cast<uint32_t>(longs.getPixel(0, 0)), 0xFF102030u);
}

TEST(PixelType, NamesEveryType) {
  for (int32_t i = 0; i <= egr_LONG_ARGB; ++i) {
    const auto type = static_cast<egr_PixelType>(i);
    EXPECT_EQ(egr_pixelType(egr_string(type)), type);
  }
  EXPECT_EQ(egr_bitsPerPixel(egr_SHORT_555_RGB), 16);
  EXPECT_TOOLKIT_ERROR(egr_pixelType(ert_String("egr_byte_gray")),
                       "egr_PixelType egr_pixelType( const ebs_String& stringA ): invalid string "
                       "'egr_byte_gray'");
}

TEST(PixelType, ComposesAndDecomposesComponents) {
  EXPECT_EQ(egr_compose(egr_BIT_MASK, 128, 128, 128, 0), 0u);
  EXPECT_EQ(egr_compose(egr_BIT_MASK, 129, 128, 128, 0), 1u);
  EXPECT_EQ(egr_compose(egr_BYTE_GRAY, 1, 1, 2, 0), 1u);
  EXPECT_EQ(egr_compose(egr_SHORT_555_RGB, 255, 0, 8, 0), 0x7C01u);
  EXPECT_EQ(egr_compose(egr_SHORT_565_RGB, 0, 255, 0, 0), 0x07E0u);
  EXPECT_EQ(egr_compose(egr_LONG_ARGB, 1, 2, 3, 4), 0x04010203u);
  EXPECT_EQ(egr_compose(egr_LONG_RGB, 1, 2, 3, 4), 0x010203u);
  EXPECT_EQ(egr_compose(static_cast<egr_PixelType>(9), 1, 2, 3, 4), 0u);

  struct Case {
    egr_PixelType type;
    uint32_t pixel;
    std::vector<int> components;
  };
  for (const Case& c : {Case{egr_SHORT_565_RGB, 0xFFFF, {248, 252, 248, 255}},
                        Case{egr_SHORT_555_RGB, 0xFFFF, {248, 248, 248, 255}},
                        Case{egr_BIT_MASK, 2, {255, 255, 255, 255}},
                        Case{egr_BYTE_GRAY, 0x1234, {0x34, 0x34, 0x34, 255}},
                        Case{egr_LONG_RGB, 0x80102030, {0x10, 0x20, 0x30, 255}},
                        Case{egr_LONG_ARGB, 0x80102030, {0x10, 0x20, 0x30, 0x80}}}) {
    uint8_t r, g, b, a;
    egr_decompose(c.type, c.pixel, r, g, b, a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), c.components) << egr_string(c.type).c_str();
  }
  uint8_t r = 7, g = 7, b = 7, a = 7;
  EXPECT_THAT(ErrorOf([&] { egr_decompose(static_cast<egr_PixelType>(-1), 0, r, g, b, a); }),
              testing::HasSubstr("unknown pixel type"));
  EXPECT_EQ(r, 7);
}

TEST(Drawing, RoundsLinesHalfToEvenWhicheverEndComesFirst) {
  for (const bool reversed : {false, true}) {
    egr_Bitmap bitmap = Blank(egr_BYTE_GRAY, 6, 3);
    if (reversed) {
      bitmap.drawLine(4, 2, 0, 0, 1);
    } else {
      bitmap.drawLine(0, 0, 4, 2, 1);
    }
    EXPECT_THAT(Drawing(bitmap), ElementsAre("##....", "..#...", "...##.")) << reversed;
  }
  egr_Bitmap steep = Blank(egr_BYTE_GRAY, 3, 5);
  steep.drawLine(0, 0, 2, 4, 1);
  EXPECT_THAT(Drawing(steep), ElementsAre("#..", "#..", ".#.", "..#", "..#"));
}

TEST(Drawing, ClipsLinesWhereTheyEnterTheBitmap) {
  egr_Bitmap bitmap = Blank(egr_BYTE_GRAY, 10, 10);
  bitmap.drawLine(-5, 0, 5, 10, 1);
  EXPECT_EQ(Drawing(bitmap)[5], "#.........");
  EXPECT_EQ(Drawing(bitmap)[4], "..........");
  EXPECT_EQ(Drawing(bitmap)[9], "....#.....");

  egr_Bitmap flat = Blank(egr_BYTE_GRAY, 4, 3);
  flat.drawLine(-100, 1, 100, 1, 1);
  flat.drawLine(2, -7, 2, 7, 1);
  flat.drawLine(-1000000000, -1, 1000000000, 1, 1);  // crosses row 0 far from its ends
  EXPECT_THAT(Drawing(flat), ElementsAre("####", "####", "..#."));
}

TEST(Drawing, DrawsAndFillsRectanglesInsideTheClipRegion) {
  egr_Bitmap bitmap = Blank(egr_BYTE_GRAY, 6, 5);
  bitmap.drawRect(2, 2, 1, 1, 1);
  bitmap.drawRect(-3, 1, 2, 4, 1);
  EXPECT_THAT(Drawing(bitmap), ElementsAre("......", "......", "..#...", "......", "......"));

  bitmap = Blank(egr_BYTE_GRAY, 6, 5);
  bitmap.drawRect(1, -1, 7, 4, 1);
  EXPECT_THAT(Drawing(bitmap), ElementsAre(".#....", ".#....", ".#####", "......", "......"));

  bitmap = Blank(egr_BYTE_GRAY, 6, 5);
  bitmap.fillRect(4, 3, 10, 10, 1);
  bitmap.fillRect(-2, -2, 3, 3, 1);
  EXPECT_THAT(Drawing(bitmap), ElementsAre("#.....", "......", "......", "....##", "....##"));
}

TEST(Drawing, DrawsEllipsesRowByRowFromBothEnds) {
  egr_Bitmap bitmap = Blank(egr_BYTE_GRAY, 4, 4);
  bitmap.fillOval(0, 0, 4, 4, 1);
  EXPECT_THAT(Drawing(bitmap), ElementsAre(".##.", "####", "####", ".##."));
  bitmap = Blank(egr_BYTE_GRAY, 4, 4);
  bitmap.drawOval(0, 0, 4, 4, 1);
  EXPECT_THAT(Drawing(bitmap), ElementsAre(".##.", "#..#", "#..#", ".##."));

  bitmap = Blank(egr_BYTE_GRAY, 5, 5);
  bitmap.drawOval(0, 0, 5, 5, 1);
  EXPECT_THAT(Drawing(bitmap), ElementsAre(".###.", "#...#", "#...#", "#...#", ".###."));

  bitmap = Blank(egr_BYTE_GRAY, 10, 6);
  bitmap.drawOval(0, 0, 10, 6, 1);
  EXPECT_THAT(Drawing(bitmap), ElementsAre("..######..", ".#......#.", "#........#", "#........#",
                                           ".#......#.", "..######.."));

  bitmap = Blank(egr_BYTE_GRAY, 3, 3);
  bitmap.fillOval(-2, -2, 6, 4, 1);  // clipped on two sides
  bitmap.drawOval(0, 0, 0, 3, 1);    // no width: nothing
  EXPECT_THAT(Drawing(bitmap), ElementsAre("###", "###", "..."));
}

TEST(Drawing, StoresTheLowBitsOfTheFill) {
  egr_Bitmap shorts = Blank(egr_SHORT_565_RGB, 2, 1);
  shorts.fillRect(0, 0, 2, 1, 0x12345678);
  EXPECT_EQ(shorts.getPixel(1, 0), 0x5678);
  egr_Bitmap bytes = Blank(egr_BYTE_GRAY, 2, 1);
  bytes.drawPixel(1, 0, 0x1FF);
  bytes.drawPixel(2, 0, 7);
  EXPECT_THAT(PixelsOf(bytes), ElementsAre(ElementsAre(0, 0xFF)));
  egr_Bitmap longs = Blank(egr_LONG_ARGB, 1, 1);
  longs.drawLine(0, 0, 0, 0, 0xFEDCBA98);
  EXPECT_EQ(static_cast<uint32_t>(longs.getPixel(0, 0)), 0xFEDCBA98u);
}

TEST(Drawing, LeavesBitMasksAloneWithAWarning) {
  const WarningRecorder warnings;
  egr_Bitmap mask = Blank(egr_BIT_MASK, 8, 2);
  mask.fillRect(0, 0, 8, 2, 1);
  mask.drawLine(0, 0, 7, 1, 1);
  mask.move(0, 0, 8, 2, 0, 1);
  EXPECT_THAT(Drawing(mask), ElementsAre("........", "........"));
  EXPECT_THAT(warnings.warnings(),
              ElementsAre("void egr_Bitmap::fillRect( int32 xMinA, int32 yMinA, int32 widthA, "
                          "int32 heightA, uint32 fillA ): drawing on 1 bit bitmaps not supported",
                          testing::HasSubstr("drawLine"),
                          "void egr_Bitmap::move( int32 xMinA, int32 yMinA, int32 widthA, int32 "
                          "heightA, int32 deltaXA, int32 deltaYA ): moving on 1 bit bitmaps not "
                          "supported"));
}

TEST(Drawing, MovesBlocksWithinTheClipRegion) {
  const PixelRows rows = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  struct Case {
    int32_t x, y, width, height, dx, dy;
    PixelRows moved;
  };
  for (const Case& c : {
           Case{0, 0, 3, 3, 0, -1, {{4, 5, 6}, {7, 8, 9}, {7, 8, 9}}},
           Case{0, 0, 3, 3, 0, 1, {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}}},
           Case{0, 0, 3, 3, 1, 0, {{1, 1, 2}, {4, 4, 5}, {7, 7, 8}}},
           Case{1, 1, 5, 5, -1, -1, {{5, 6, 3}, {8, 9, 6}, {7, 8, 9}}},
           Case{0, 0, 3, 3, 3, 0, rows},    // lands outside
           Case{-5, -5, 2, 2, 1, 1, rows},  // both counts negative: nothing to move
       }) {
    for (const egr_PixelType type : {egr_BYTE_GRAY, egr_SHORT_555_RGB, egr_LONG_RGB}) {
      egr_Bitmap bitmap = BitmapOf(type, rows);
      bitmap.move(c.x, c.y, c.width, c.height, c.dx, c.dy);
      EXPECT_EQ(PixelsOf(bitmap), c.moved) << c.x << c.y << c.dx << c.dy;
    }
  }
}

// Shapes anywhere, some far outside: under the sanitizers this shows that drawing stays inside
// the bitmap.
TEST(Drawing, StaysInsideTheBitmapForAnyShape) {
  const egr_PixelType types[] = {egr_BYTE_GRAY, egr_SHORT_565_RGB, egr_LONG_RGB};
  uint32_t state = 7;
  const auto next = [&state](int32_t n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(n));
  };
  const auto coordinate = [&] {
    const int32_t c = next(40) - 15;
    return next(10) == 0 ? c * 80'000'000 : c;
  };
  for (int32_t k = 0; k < 5000; ++k) {
    egr_Bitmap bitmap = RandomBitmap(types[next(3)], next(9), next(9), k, next(4));
    bitmap.drawPixel(coordinate(), coordinate(), 1);
    bitmap.drawLine(coordinate(), coordinate(), coordinate(), coordinate(), 2);
    bitmap.drawRect(coordinate(), coordinate(), coordinate(), coordinate(), 3);
    bitmap.fillRect(coordinate(), coordinate(), coordinate(), coordinate(), 4);
    bitmap.drawOval(coordinate(), coordinate(), next(30) - 2, next(30) - 2, 5);
    bitmap.fillOval(coordinate(), coordinate(), next(30) - 2, next(30) - 2, 6);
    bitmap.move(coordinate(), coordinate(), coordinate(), coordinate(), coordinate(), coordinate());
  }
}

}  // namespace
}  // namespace pictor
