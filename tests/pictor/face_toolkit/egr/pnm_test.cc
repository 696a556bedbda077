#include <gmock/gmock.h>

#include "pictor/face_toolkit/egr/pnm.h"
#include "tests/pictor/face_toolkit/egr/bitmap_fixtures.h"
#include "tests/support/damage/damage.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

TEST(Pgm, WritesAHeaderAndUnpaddedRows) {
  const egr_Bitmap gray = BitmapOf(egr_BYTE_GRAY, {{1, 2, 3}, {4, 5, 6}});
  const std::string file = WrittenAs(gray, esm_IO_PGM);
  EXPECT_EQ(file, "P5\n#\n3 2\n255\n\x01\x02\x03\x04\x05\x06");
  const egr_Bitmap back = ReadAs(file, esm_IO_PGM);
  EXPECT_EQ(back.bytesPerRow(), 4);
  EXPECT_EQ(PixelsOf(back), PixelsOf(gray));

  const egr_Bitmap aligned = RandomBitmap(egr_BYTE_GRAY, 4, 2, 9);
  EXPECT_EQ(ReadAs(WrittenAs(aligned, esm_IO_PGM), esm_IO_PGM), aligned);

  esm_OutMemStream out(esm_IO_PGM);
  EXPECT_TOOLKIT_ERROR(egr_Pgm().write(out, Blank(egr_LONG_RGB, 1, 1)),
                       "File    : vision/ardel_legacy/Kernel/common/src/Graphics/Pgm\n"
                       "Line    : 250\nMessage : ERROR.Attempting to write non-greyscale bitmap\n");
  EXPECT_EQ(out.tellp(), 0);
}

TEST(Pgm, ReadsHeadersWithCommentsAndLineEnds) {
  const std::string pixels = "\x01\x02\x03\x04\x05\x06";
  for (const std::string& header :
       {std::string("P5\n# made by hand\n3 2\n255\r\n"), std::string("p5 3\t2 # size\n255 "),
        std::string("P5\n3 2\n#\n255\n")}) {
    EXPECT_EQ(PixelsOf(ReadAs(header + pixels, esm_IO_PGM)), (PixelRows{{1, 2, 3}, {4, 5, 6}}))
        << header;
  }
  const std::string signature =
      "esm_InStream& egr_Pgm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const ): ";
  esm_InMemStream text("P2\n1 1\n255\n1", esm_IO_PGM);
  egr_Bitmap bitmap;
  EXPECT_TOOLKIT_ERROR(egr_Pgm().read(text, bitmap), signature + "This is not a binary PGM file");
  EXPECT_TOOLKIT_ERROR(ReadAs("P5\n3 x2\n255\n" + pixels, esm_IO_PGM),
                       signature + "Corrupt PGM header");
  EXPECT_TOOLKIT_ERROR(ReadAs("P5\n" + std::string(1025, '1') + " 2\n255\n", esm_IO_PGM),
                       "Corrupt PGM header");
  EXPECT_TOOLKIT_ERROR(ReadAs("P5\n99999 99999\n255\n" + pixels, esm_IO_PGM), "");
}

TEST(Ppm, WritesRedGreenBlueWithoutAlpha) {
  const egr_Bitmap rgb = BitmapOf(egr_LONG_RGB, {{0xAAFF8000, 0x000000FF}});
  const std::string file = WrittenAs(rgb, esm_IO_PPM);
  EXPECT_EQ(file, std::string("P6\n#\n2 1\n255\n\xFF\x80\0\0\0\xFF", 19));
  EXPECT_EQ(PixelsOf(ReadAs(file, esm_IO_PPM)), (PixelRows{{0xFF8000, 0xFF}}));

  esm_OutMemStream out(esm_IO_PPM);
  EXPECT_TOOLKIT_ERROR(egr_Ppm().write(out, Blank(egr_BYTE_GRAY, 1, 1)),
                       "File    : vision/ardel_legacy/Kernel/common/src/Graphics/Ppm\n"
                       "Line    : 249\nMessage : ERROR.Attempting to write improper bitmap");
  egr_Bitmap wide;
  wide.create(egr_LONG_RGB, 1, 1, 3);
  EXPECT_TOOLKIT_ERROR(egr_Ppm().write(out, wide),
                       "Handling of alignment exponents != 2 not implemented");
  EXPECT_EQ(out.tellp(), 0);
  EXPECT_TOOLKIT_ERROR(ReadAs("P6\n1 1\n255\n\x01\x02", esm_IO_PPM), "");
}

TEST(Pnm, ReadsDamagedFilesOrFailsCleanly) {
  for (const auto& [bitmap, type] : {std::pair{RandomBitmap(egr_BYTE_GRAY, 3, 2, 1), esm_IO_PGM},
                                     std::pair{RandomBitmap(egr_LONG_RGB, 2, 2, 2), esm_IO_PPM}}) {
    test_support::ForEachDamagedCopy(WrittenAs(bitmap, type),
                                     [type = type](const std::string& bytes) {
                                       try {
                                         ReadAs(bytes, type);
                                       } catch (const ert_Error&) {
                                       }
                                     });
  }
}

}  // namespace
}  // namespace pictor
