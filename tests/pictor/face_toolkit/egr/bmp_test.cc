#include <gmock/gmock.h>

#include "base/bytes.h"
#include "pictor/face_toolkit/egr/bmp.h"
#include "tests/pictor/face_toolkit/egr/bitmap_fixtures.h"
#include "tests/support/damage/damage.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Bytes;
using test_support::WarningRecorder;
using testing::ElementsAre;

struct BmpHeader {
  int32_t width;
  int32_t height;
  uint16_t bitsPerPixel;
  uint32_t pixelOffset = 0;  // 0: right behind the palette
  uint32_t coloursUsed = 0;
  uint32_t compression = 0;
  uint16_t planes = 1;
};

// A file as other programs write them: headers, palette entries and rows as given.
std::string BmpFile(const BmpHeader& h, const std::string& palette, const std::string& rows) {
  const auto offset =
      h.pixelOffset != 0 ? h.pixelOffset : 54 + static_cast<uint32_t>(palette.size());
  return Bytes("BM", static_cast<uint32_t>(offset + rows.size()), uint32_t{0}, offset, uint32_t{40},
               h.width, h.height, h.planes, h.bitsPerPixel, h.compression, uint32_t{0}, uint32_t{0},
               uint32_t{0}, h.coloursUsed, uint32_t{0}) +
         palette + rows;
}

std::string GrayRamp() {
  std::string palette;
  for (int i = 0; i < 256; ++i)
    palette += {static_cast<char>(i), static_cast<char>(i), static_cast<char>(i), 0};
  return palette;
}

uint32_t Field(const std::string& file, size_t offset) {
  return base::LoadLittleEndian<uint32_t>(file.data() + offset);
}

TEST(Bmp, WritesGreyAsEightBitFilesWithARampPalette) {
  const std::string file = WrittenAs(BitmapOf(egr_BYTE_GRAY, {{1, 2, 3}, {4, 5, 6}}), esm_IO_BMP);
  ASSERT_EQ(file.size(), 1086u);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(Field(file, 2), 1086u);
  EXPECT_EQ(Field(file, 10), 1078u);
  EXPECT_EQ(Field(file, 14), 40u);
  EXPECT_EQ(file.substr(54, 1024), GrayRamp());
  EXPECT_EQ(file.substr(1078), std::string("\x04\x05\x06\0\x01\x02\x03\0", 8));
}

TEST(Bmp, WritesColourAsTwentyFourBitFiles) {
  const std::string file = WrittenAs(BitmapOf(egr_LONG_ARGB, {{0xFF102030}}), esm_IO_BMP);
  ASSERT_EQ(file.size(), 58u);
  EXPECT_EQ(Field(file, 2), 58u);
  EXPECT_EQ(Field(file, 10), 54u);
  EXPECT_EQ(file.substr(28, 2), std::string("\x18\0", 2));
  EXPECT_EQ(file.substr(54), std::string("\x30\x20\x10\0", 4));

  const std::string shorts = WrittenAs(BitmapOf(egr_SHORT_565_RGB, {{0xFFFF}}), esm_IO_BMP);
  EXPECT_EQ(shorts.substr(54, 3), "\xF8\xFC\xF8");
  EXPECT_TOOLKIT_ERROR(WrittenAs(Blank(egr_BIT_MASK, 1, 1), esm_IO_BMP), "bit masks");
}

TEST(Bmp, ReadsBackWhatItWrote) {
  const egr_Bitmap gray = RandomBitmap(egr_BYTE_GRAY, 5, 3, 1);
  EXPECT_EQ(PixelsOf(ReadAs(WrittenAs(gray, esm_IO_BMP), esm_IO_BMP)), PixelsOf(gray));
  egr_Bitmap rgb = RandomBitmap(egr_LONG_RGB, 3, 4, 2);
  for (int32_t i = 0; i < rgb.size(); i += 4) rgb.data()[i + 3] = 0;
  const egr_Bitmap back = ReadAs(WrittenAs(rgb, esm_IO_BMP), esm_IO_BMP);
  EXPECT_EQ(back.pixelType(), egr_LONG_RGB);
  EXPECT_EQ(back, rgb);
}

TEST(Bmp, ReadsEveryDepthThroughItsPalette) {
  // Two rows of five pixels, the bottom row first in the file.
  const std::string twoColours = std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);  // red, blue
  const egr_Bitmap ones =
      ReadAs(BmpFile({5, 2, 1}, twoColours, std::string("\xA8\0\0\0\x50\0\0\0", 8)), esm_IO_BMP);
  EXPECT_EQ(PixelsOf(ones), (PixelRows{{0xFF0000, 0xFF, 0xFF0000, 0xFF, 0xFF0000},
                                       {0xFF, 0xFF0000, 0xFF, 0xFF0000, 0xFF}}));

  std::string sixteen = GrayRamp().substr(0, 64);
  const egr_Bitmap fours =
      ReadAs(BmpFile({3, 1, 4}, sixteen, std::string("\x1F\x20\0\0", 4)), esm_IO_BMP);
  EXPECT_EQ(fours.pixelType(), egr_LONG_RGB);  // only 256 greys make a grey bitmap
  EXPECT_EQ(PixelsOf(fours), (PixelRows{{0x010101, 0x0F0F0F, 0x020202}}));

  const egr_Bitmap gray =
      ReadAs(BmpFile({2, 1, 8}, GrayRamp(), std::string("\x07\xC8\0\0", 4)), esm_IO_BMP);
  EXPECT_EQ(gray.pixelType(), egr_BYTE_GRAY);
  EXPECT_EQ(PixelsOf(gray), (PixelRows{{7, 200}}));

  std::string tinted = GrayRamp();
  tinted[4 * 200] = 0;
  const egr_Bitmap colour =
      ReadAs(BmpFile({2, 1, 8}, tinted, std::string("\x07\xC8\0\0", 4)), esm_IO_BMP);
  EXPECT_EQ(PixelsOf(colour), (PixelRows{{0x070707, 0xC8C800}}));
}

TEST(Bmp, ReadsTopDownFilesAndPixelsAfterAGap) {
  const std::string rows = std::string("\x01\x02\x03\0\x04\x05\x06\0", 8);
  const egr_Bitmap topDown = ReadAs(BmpFile({1, -2, 24}, "", rows), esm_IO_BMP);
  EXPECT_EQ(PixelsOf(topDown), (PixelRows{{0x030201}, {0x060504}}));

  const egr_Bitmap gap =
      ReadAs(BmpFile({1, 1, 24, 60}, "", std::string(6, '\x55') + std::string("\x01\x02\x03\0", 4)),
             esm_IO_BMP);
  EXPECT_EQ(PixelsOf(gap), (PixelRows{{0x030201}}));

  // A short palette leaves the other entries black.
  const egr_Bitmap shortPalette = ReadAs(
      BmpFile({2, 1, 8, 0, 1}, std::string("\x10\x20\x30\0", 4), std::string("\x00\x05\0\0", 4)),
      esm_IO_BMP);
  EXPECT_EQ(PixelsOf(shortPalette), (PixelRows{{0x302010, 0}}));
}

TEST(Bmp, ThrowsAndWarnsForFilesItCannotRead) {
  struct Case {
    std::string file;
    std::string message;
  };
  const std::string pixel = std::string("\x01\x02\x03\0", 4);
  std::string notBmp = BmpFile({1, 1, 24}, "", pixel);
  notBmp[0] = 'X';
  std::string longHeader = BmpFile({1, 1, 24}, "", pixel);
  longHeader[14] = 108;
  for (const Case& c : {
           Case{notBmp, "wrong magic number, file is not bmp type"},
           Case{longHeader, "wrong size of info header (108 != 40)"},
           Case{BmpFile({1, 1, 24, 0, 0, 0, 2}, "", pixel), "more than one color plane (2)"},
           Case{BmpFile({1, 1, 24, 0, 0, 1}, "", pixel), "compressed bitmaps are not supported"},
           Case{BmpFile({1, 1, 32}, "", pixel),
                "esm_InStream& egr_Bmp::read24Bit( esm_InStream& inA, egr_Bitmap& bitmapA ): wrong "
                "color depth (32)"},
       }) {
    const WarningRecorder warnings;
    egr_Bitmap bitmap = BitmapOf(egr_BYTE_GRAY, {{9}});
    esm_InMemStream in(c.file, esm_IO_BMP);
    EXPECT_TOOLKIT_ERROR(bitmap.read(in), c.message);
    EXPECT_THAT(warnings.warnings(), ElementsAre(testing::HasSubstr(c.message)));
    EXPECT_EQ(PixelsOf(bitmap), (PixelRows{{9}}));
  }
  // Rows that the file lacks are found missing before anything is made of them.
  EXPECT_TOOLKIT_ERROR(ReadAs(BmpFile({100000, 100000, 24}, "", pixel), esm_IO_BMP), "");
  EXPECT_TOOLKIT_ERROR(ReadAs(BmpFile({INT32_MAX, -INT32_MAX, 24}, "", pixel), esm_IO_BMP),
                       "exceeds the data that follows");
}

TEST(Bmp, ReadsDamagedFilesOrFailsCleanly) {
  const WarningRecorder quiet;
  for (const std::string& file :
       {WrittenAs(RandomBitmap(egr_LONG_RGB, 3, 2, 5), esm_IO_BMP),
        BmpFile({5, 2, 1}, std::string(8, '\x40'), std::string("\xA8\0\0\0\x50\0\0\0", 8)),
        BmpFile({3, 1, 4}, std::string(64, '\x11'), std::string("\x1F\x20\0\0", 4))}) {
    test_support::ForEachDamagedCopy(file, [](const std::string& bytes) {
      try {
        ReadAs(bytes, esm_IO_BMP);
      } catch (const ert_Error&) {
      }
    });
  }
}

}  // namespace
}  // namespace pictor
