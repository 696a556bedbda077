#include <gmock/gmock.h>

#include "pictor/face_toolkit/egr/bitmap.h"
#include "tests/pictor/face_toolkit/egr/bitmap_fixtures.h"
#include "tests/support/damage/damage.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Bytes;
using test_support::ErrorOf;

TEST(BitmapStream, WritesTheTextFormLineByLine) {
  EXPECT_EQ(WrittenAs(BitmapOf(egr_BYTE_GRAY, {{7, 200}}), esm_IO_ASCII),
            "egr_Bitmap version = 1.00 \n"
            "width =              2\n"
            "height =             1\n"
            "pixel type =         egr_BYTE_GRAY\n"
            "alignment exponent = 2\n"
            "array =              7 200 \n");
  // 16-bit pixels appear sign-extended and come back as they were.
  const egr_Bitmap shorts = BitmapOf(egr_SHORT_565_RGB, {{0xF800}, {1}});
  const std::string text = WrittenAs(shorts, esm_IO_ASCII);
  EXPECT_THAT(text, testing::EndsWith("array =              4294965248 \n1 \n"));
  EXPECT_EQ(ReadAs(text, esm_IO_ASCII), shorts);
  // Without rows nothing follows the last label, not even a line break.
  const egr_Bitmap empty = BitmapOf(egr_BYTE_GRAY, {});
  const std::string emptyText = WrittenAs(empty, esm_IO_ASCII);
  EXPECT_THAT(emptyText, testing::EndsWith("height =             0\n"
                                           "pixel type =         egr_BYTE_GRAY\n"
                                           "alignment exponent = 2\n"
                                           "array =              "));
  EXPECT_EQ(ReadAs(emptyText, esm_IO_ASCII), empty);
}

TEST(BitmapStream, WritesTheBinaryFormWithItsRowPadding) {
  const egr_Bitmap gray = BitmapOf(egr_BYTE_GRAY, {{7, 200}});
  EXPECT_EQ(WrittenAs(gray, esm_IO_BINARY),
            Bytes(100, 2, 1, 1, 2) + std::string("\x07\xC8\0\0", 4));
}

TEST(BitmapStream, ReadsBackWhatItWroteOfEveryType) {
  for (int32_t type = egr_BIT_MASK; type <= egr_LONG_ARGB; ++type) {
    for (const int32_t alignExp : {0, 2, 3}) {
      const egr_Bitmap bitmap =
          RandomBitmap(static_cast<egr_PixelType>(type), 5, 3, type * 10 + alignExp, alignExp);
      // Binary keeps the padding bytes; text has pixels alone, so compare those.
      EXPECT_EQ(ReadAs(WrittenAs(bitmap, esm_IO_BINARY), esm_IO_BINARY), bitmap) << type;
      const egr_Bitmap fromText = ReadAs(WrittenAs(bitmap, esm_IO_ASCII), esm_IO_ASCII);
      EXPECT_EQ(PixelsOf(fromText), PixelsOf(bitmap)) << type;
      EXPECT_EQ(fromText.alignExp(), alignExp);
    }
  }
}

TEST(BitmapStream, RefusesNewerVersionsAndIoTypesWithoutAForm) {
  std::string binary = WrittenAs(BitmapOf(egr_BYTE_GRAY, {{1}}), esm_IO_BINARY);
  binary[0] = 101;
  EXPECT_TOOLKIT_ERROR(ReadAs(binary, esm_IO_BINARY), "Detected data block with higher version");

  const egr_Bitmap gray = BitmapOf(egr_BYTE_GRAY, {{1}});
  const egr_Bitmap rgb = BitmapOf(egr_LONG_RGB, {{1}});
  EXPECT_TOOLKIT_ERROR(WrittenAs(gray, esm_IO_BINARY_2), "const: unsupported io type");
  EXPECT_TOOLKIT_ERROR(WrittenAs(gray, esm_IO_JPEG), "writeJpg");
  EXPECT_TOOLKIT_ERROR(WrittenAs(gray, esm_IO_TIFF_LZW), "Creation of LZW image types is diabled");
  EXPECT_TOOLKIT_ERROR(WrittenAs(gray, esm_IO_GIF), "GIF format is not supported yet");
  EXPECT_TOOLKIT_ERROR(WrittenAs(gray, esm_IO_PNG), "PNG format");
  EXPECT_TOOLKIT_ERROR(WrittenAs(rgb, esm_IO_PGM),
                       "pgm format does not support writing bitmap of pixeltype 'egr_LONG_RGB'");
  EXPECT_TOOLKIT_ERROR(WrittenAs(gray, esm_IO_PPM),
                       "ppm format does not support writing bitmap of pixeltype 'egr_BYTE_GRAY'");
  EXPECT_TOOLKIT_ERROR(ReadAs("x", esm_IO_JPEG),
                       "esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not implemented for "
                       "given io type");
  EXPECT_TOOLKIT_ERROR(ReadAs("x", esm_IO_GIF), "not implemented for GIF format");
  EXPECT_TOOLKIT_ERROR(ReadAs("x", esm_IO_PNG), "not implemented for PNG format");
  EXPECT_TOOLKIT_ERROR(ReadAs("P6", esm_IO_PGM), "not implemented for io type esm_IO_PGM");
  EXPECT_TOOLKIT_ERROR(ReadAs("P5", esm_IO_PPM), "not implemented for io type esm_IO_PPM");
}

TEST(BitmapStream, ReadsDamagedFormsOrFailsCleanly) {
  const egr_Bitmap bitmap = RandomBitmap(egr_SHORT_565_RGB, 3, 2, 7);
  for (const esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    test_support::ForEachDamagedCopy(WrittenAs(bitmap, type), [type](const std::string& bytes) {
      try {
        ReadAs(bytes, type);
      } catch (const ert_Error&) {
      }
    });
  }
}

}  // namespace
}  // namespace pictor
