#include <gmock/gmock.h>

#include "pictor/face_toolkit/egr/bitmap.h"
#include "tests/pictor/face_toolkit/egr/bitmap_fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;
using testing::ElementsAre;

struct PixelCase {
  egr_PixelType from;
  uint32_t pixel;
  egr_PixelType to;
  bool useAlpha;
  uint32_t expected;
};

TEST(Import, ConvertsEachPairOfItsTable) {
  for (const PixelCase& c : {
           PixelCase{egr_LONG_RGB, 0x000001, egr_BIT_MASK, false, 1},
           PixelCase{egr_LONG_RGB, 0x01000000, egr_BIT_MASK, false, 0},
           PixelCase{egr_BYTE_GRAY, 1, egr_BIT_MASK, false, 1},
           PixelCase{egr_LONG_ARGB, 0x01000000, egr_BIT_MASK, true, 1},
           PixelCase{egr_LONG_ARGB, 0x00FFFFFF, egr_BIT_MASK, true, 0},
           PixelCase{egr_BYTE_GRAY, 255, egr_SHORT_565_RGB, false, 0xFFFF},
           PixelCase{egr_BYTE_GRAY, 8, egr_SHORT_565_RGB, false, 0x0841},
           PixelCase{egr_BIT_MASK, 1, egr_SHORT_565_RGB, false, 0xFFFF},
           PixelCase{egr_LONG_RGB, 0xF8FC08, egr_SHORT_565_RGB, false, 0xFFE1},
           PixelCase{egr_LONG_ARGB, 0x08000000, egr_SHORT_565_RGB, true, 0x0841},
           PixelCase{egr_LONG_ARGB, 0x08F8FC08, egr_SHORT_565_RGB, false, 0xFFE1},
           PixelCase{egr_BIT_MASK, 1, egr_LONG_RGB, false, 0xFFFFFF},
           PixelCase{egr_BYTE_GRAY, 0x12, egr_LONG_RGB, false, 0x121212},
           PixelCase{egr_SHORT_555_RGB, 0x7FFF, egr_LONG_RGB, false, 0xF8F8F8},
           PixelCase{egr_SHORT_565_RGB, 0x0841, egr_LONG_RGB, false, 0x080808},
           PixelCase{egr_LONG_ARGB, 0x80123456, egr_LONG_RGB, false, 0x80123456},
           PixelCase{egr_LONG_ARGB, 0x80123456, egr_LONG_RGB, true, 0x808080},
       }) {
    const egr_Bitmap source = BitmapOf(c.from, {{0, c.pixel, 0}});
    egr_Bitmap target;
    target.import(source, c.to, 2, c.useAlpha);
    EXPECT_EQ(target.pixelType(), c.to);
    EXPECT_EQ(target.width(), 3);
    EXPECT_EQ(
        static_cast<uint32_t>(target.getPixel(1, 0)) & 0xFFFF'FFFF >> (32 - egr_bitsPerPixel(c.to)),
        c.expected)
        << egr_string(c.from).c_str() << " to " << egr_string(c.to).c_str() << " " << c.useAlpha;
  }
}

TEST(Import, CopiesTheSameLayoutAndRefusesPairsWithoutAConversion) {
  const egr_Bitmap gray = BitmapOf(egr_BYTE_GRAY, {{1, 2, 3}}, 3);
  egr_Bitmap target = BitmapOf(egr_LONG_RGB, {{7}});
  target.import(gray, egr_BYTE_GRAY, 3, false);
  EXPECT_EQ(target, gray);

  struct Refused {
    egr_PixelType from, to;
    bool useAlpha;
  };
  for (const Refused& c :
       {Refused{egr_BYTE_GRAY, egr_BYTE_GRAY, false}, Refused{egr_LONG_RGB, egr_LONG_ARGB, false},
        Refused{egr_SHORT_555_RGB, egr_LONG_ARGB, false},
        Refused{egr_LONG_ARGB, egr_BIT_MASK, false}, Refused{egr_BIT_MASK, egr_BIT_MASK, false}}) {
    const egr_Bitmap source = Blank(c.from, 2, 2);
    // The target is re-created before the pair is found to have no conversion.
    egr_Bitmap target = BitmapOf(egr_LONG_RGB, {{7}});
    EXPECT_TOOLKIT_ERROR(
        target.import(source, c.to, 0, c.useAlpha),
        ert_format("import( const egr_Bitmap&, egr_PixelType, int32, bool ): conversion of "
                   "bitmap from type '%s' to '%s' not implemented",
                   egr_string(c.from), egr_string(c.to)));
    EXPECT_EQ(target.pixelType(), c.to);
    EXPECT_EQ(target.width(), 2);
    EXPECT_EQ(target.height(), 2);
  }
}

TEST(CopyReplicated, RepeatsEachSourcePixel) {
  const egr_Bitmap source = BitmapOf(egr_BYTE_GRAY, {{1, 2}, {3, 4}});
  egr_Bitmap target = Blank(egr_BYTE_GRAY, 4, 4);
  target.copyReplicated(0, 0, 4, 4, source, 0, 0, 2, 2);
  EXPECT_EQ(PixelsOf(target), (PixelRows{{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}}));

  // A section past the right edge is cut to the bitmap, and the steps follow the cut size.
  egr_Bitmap narrow = Blank(egr_BYTE_GRAY, 3, 1);
  narrow.copyReplicated(1, 0, 4, 1, source, 0, 0, 2, 1);
  EXPECT_EQ(PixelsOf(narrow), (PixelRows{{0, 1, 2}}));
}

TEST(CopyReplicated, ConvertsPixelByPixel) {
  for (const PixelCase& c : {
           PixelCase{egr_BIT_MASK, 1, egr_LONG_ARGB, false, 0xFF000000},
           PixelCase{egr_BIT_MASK, 1, egr_SHORT_555_RGB, false, 0x7FFF},
           PixelCase{egr_BYTE_GRAY, 128, egr_BIT_MASK, false, 1},
           PixelCase{egr_BYTE_GRAY, 127, egr_BIT_MASK, false, 0},
           PixelCase{egr_BYTE_GRAY, 0xFF, egr_SHORT_555_RGB, false, 0x7FFF},
           PixelCase{egr_BYTE_GRAY, 0x12, egr_LONG_ARGB, false, 0xFF121212},
           PixelCase{egr_SHORT_555_RGB, 0x7C1F, egr_SHORT_565_RGB, false, 0xF81F},
           PixelCase{egr_SHORT_565_RGB, 0xFFFF, egr_SHORT_555_RGB, false, 0xFFFF},
           PixelCase{egr_SHORT_565_RGB, 0x07E0, egr_SHORT_555_RGB, false, 0x03E0},
           PixelCase{egr_LONG_RGB, 0xF8F8F8, egr_SHORT_555_RGB, false, 0x7FFF},
           PixelCase{egr_LONG_RGB, 0x123456, egr_LONG_ARGB, false, 0xFF123456},
           PixelCase{egr_LONG_ARGB, 0x80000000, egr_BIT_MASK, false, 1},
           PixelCase{egr_LONG_ARGB, 0x7FFFFFFF, egr_BIT_MASK, false, 0},
           PixelCase{egr_LONG_ARGB, 0x80123456, egr_LONG_RGB, false, 0x123456},
           PixelCase{egr_LONG_ARGB, 0x00123456, egr_LONG_ARGB, false, 0xFF123456},
       }) {
    const egr_Bitmap source = BitmapOf(c.from, {{c.pixel}});
    egr_Bitmap target = Blank(c.to, 2, 1);
    target.copyReplicated(0, 0, 2, 1, source, 0, 0, 1, 1);
    const uint32_t mask = 0xFFFF'FFFF >> (32 - egr_bitsPerPixel(c.to));
    EXPECT_EQ(static_cast<uint32_t>(target.getPixel(1, 0)) & mask, c.expected)
        << egr_string(c.from).c_str() << " to " << egr_string(c.to).c_str();
  }
  for (const auto& types :
       {std::pair{egr_SHORT_555_RGB, egr_BYTE_GRAY}, std::pair{egr_SHORT_565_RGB, egr_BIT_MASK},
        std::pair{egr_LONG_RGB, egr_BIT_MASK}, std::pair{egr_LONG_ARGB, egr_BYTE_GRAY}}) {
    // Named copies, since a lambda cannot capture a structured binding before C++20.
    const egr_PixelType from = types.first;
    const egr_PixelType to = types.second;
    egr_Bitmap target = Blank(to, 2, 2);
    EXPECT_TOOLKIT_ERROR(
        target.copyReplicated(0, 0, 2, 2, Blank(from, 1, 1), 0, 0, 1, 1),
        ert_format("Cannot convert from %s to %s", egr_string(from), egr_string(to)));
  }
}

TEST(CopyInterpolated, InterpolatesGreyBetweenTheSectionsEnds) {
  const egr_Bitmap row = BitmapOf(egr_BYTE_GRAY, {{0, 100, 200}});
  egr_Bitmap wide = Blank(egr_BYTE_GRAY, 5, 1);
  wide.copyInterpolated(0, 0, 5, 1, row, 0, 0, 3, 1);
  EXPECT_EQ(PixelsOf(wide), (PixelRows{{0, 50, 100, 150, 200}}));

  const egr_Bitmap square = BitmapOf(egr_BYTE_GRAY, {{0, 100}, {100, 200}});
  egr_Bitmap larger = Blank(egr_BYTE_GRAY, 3, 3);
  larger.copyInterpolated(0, 0, 3, 3, square, 0, 0, 2, 2);
  EXPECT_EQ(PixelsOf(larger), (PixelRows{{0, 50, 100}, {50, 100, 150}, {100, 150, 200}}));
}

TEST(CopyInterpolated, ResamplesColourWithAStepOfSizeMinusOneOverSize) {
  // Equal sections away from the origin are not copied: the step is (2 - 1) / 2.
  const egr_Bitmap source = BitmapOf(egr_LONG_RGB, {{0x000000, 0x640064}});
  egr_Bitmap target = BitmapOf(egr_LONG_RGB, {{9, 9, 9}});
  target.copyInterpolated(1, 0, 2, 1, source, 0, 0, 2, 1);
  EXPECT_EQ(PixelsOf(target), (PixelRows{{9, 0, 0x320032}}));

  // 565 components are rounded after each interpolation: 31 / 2 gives 16.
  const egr_Bitmap shorts = BitmapOf(egr_SHORT_565_RGB, {{0x0000, 0xF800}});
  egr_Bitmap shortTarget = Blank(egr_SHORT_565_RGB, 3, 1);
  shortTarget.copyInterpolated(1, 0, 2, 1, shorts, 0, 0, 2, 1);
  EXPECT_EQ(static_cast<uint16_t>(shortTarget.getPixel(2, 0)), 0x8000);

  // An ARGB source becomes a mask through its alpha.
  const egr_Bitmap alpha = BitmapOf(egr_LONG_ARGB, {{0x01000000, 0x00FFFFFF}});
  egr_Bitmap mask = Blank(egr_BIT_MASK, 4, 1);
  mask.copyInterpolated(0, 0, 4, 1, alpha, 0, 0, 2, 1);
  EXPECT_EQ(PixelsOf(mask), (PixelRows{{1, 1, 1, 1}}));
}

TEST(CopyInterpolated, StaysInsideSingleRowsAndColumns) {
  // Sources of one pixel, one row or one column have nothing to interpolate with.
  for (const egr_PixelType type : {egr_BYTE_GRAY, egr_SHORT_565_RGB, egr_LONG_RGB, egr_LONG_ARGB}) {
    const egr_Bitmap dot = BitmapOf(type, {{0x34}});
    egr_Bitmap target = Blank(type, 3, 3);
    target.copyInterpolated(0, 0, 3, 3, dot, 0, 0, 1, 1);
    EXPECT_EQ(PixelsOf(target), PixelRows(3, {0x34, 0x34, 0x34})) << egr_string(type).c_str();
  }
  const egr_Bitmap row = BitmapOf(egr_BYTE_GRAY, {{10, 20, 30, 40}});
  egr_Bitmap rows = Blank(egr_BYTE_GRAY, 4, 3);
  rows.copyInterpolated(0, 0, 4, 3, row, 0, 0, 4, 1);
  EXPECT_EQ(PixelsOf(rows), PixelRows(3, {10, 20, 30, 40}));

  // A target one pixel wide takes the source's last column, as the last column always does, and
  // its last row the source's first pixel of that row.
  const egr_Bitmap block = BitmapOf(egr_BYTE_GRAY, {{10, 20, 30}, {40, 50, 60}});
  egr_Bitmap column = Blank(egr_BYTE_GRAY, 1, 2);
  column.copyInterpolated(0, 0, 1, 2, block, 0, 0, 3, 2);
  EXPECT_EQ(PixelsOf(column), (PixelRows{{30}, {40}}));
}

TEST(ScaledCopies, CutTheirSectionsBeforeCopyingUnscaled) {
  const egr_Bitmap source = BitmapOf(egr_BYTE_GRAY, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 1, 2, 3}});
  egr_Bitmap small = Blank(egr_BYTE_GRAY, 2, 2);
  small.copyInterpolated(0, 0, 4, 3, source, 0, 0, 4, 3);
  EXPECT_EQ(PixelsOf(small), (PixelRows{{1, 2}, {5, 6}}));

  small = Blank(egr_BYTE_GRAY, 2, 2);
  small.copyReplicated(1, 1, 3, 3, source, 1, 0, 3, 3);
  EXPECT_EQ(PixelsOf(small), (PixelRows{{0, 0}, {0, 2}}));

  egr_Bitmap self = source;
  self.copyReplicated(0, 1, 4, 2, self, 0, 0, 4, 2);
  EXPECT_EQ(PixelsOf(self), (PixelRows{{1, 2, 3, 4}, {1, 2, 3, 4}, {5, 6, 7, 8}}));

  EXPECT_THAT(ErrorOf([&] { small.copyInterpolated(-1, 0, 1, 1, source, 0, 0, 1, 1); }),
              testing::HasSubstr("section starts outside the bitmap at (-1, 0)"));
}

// Sections anywhere in and around small bitmaps of every type and alignment: under the sanitizers
// this shows that no path reads or writes outside a bitmap.
TEST(ScaledCopies, StayInsideTheirBitmapsForAnySections) {
  const egr_PixelType types[] = {egr_BIT_MASK,      egr_BYTE_GRAY, egr_SHORT_555_RGB,
                                 egr_SHORT_565_RGB, egr_LONG_RGB,  egr_LONG_ARGB};
  uint32_t state = 1;
  const auto next = [&state](int32_t n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(n));
  };
  for (int32_t k = 0; k < 5000; ++k) {
    const egr_Bitmap source = RandomBitmap(types[next(6)], 1 + next(9), 1 + next(9), k, next(4));
    egr_Bitmap target = RandomBitmap(types[next(6)], 1 + next(9), 1 + next(9), k + 1, next(4));
    const int32_t x = next(12), y = next(12), w = next(14) - 1, h = next(14) - 1;
    const int32_t sx = next(12), sy = next(12), sw = next(14) - 1, sh = next(14) - 1;
    for (const egr_Bitmap* from : {&source, static_cast<const egr_Bitmap*>(&target)}) {
      try {
        target.copyInterpolated(x, y, w, h, *from, sx, sy, sw, sh);
      } catch (const ert_Error&) {  // pairs without a conversion
      }
      try {
        target.copyReplicated(x, y, w, h, *from, sx, sy, sw, sh);
      } catch (const ert_Error&) {
      }
    }
  }
}

}  // namespace
}  // namespace pictor
