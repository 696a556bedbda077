#include <gmock/gmock.h>

#include "pictor/face_toolkit/egr/bitmap.h"
#include "pictor/face_toolkit/egr/graphics.h"
#include "tests/pictor/face_toolkit/eim/image_fixtures.h"
#include "tests/support/damage/damage.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::BinaryOf;
using test_support::Bytes;
using test_support::Parse;
using test_support::TextOf;
using testing::ElementsAre;

TEST(ByteImageStream, WritesTextRowByRow) {
  const auto image = ImageOf<eim_ByteImage>({{7, 200}, {0, 1}});
  EXPECT_THAT(TextOf(image), testing::EndsWith("eim_ByteImage version = 1.01\n"
                                               "compression type = eim_4x4_PATCH\n"
                                               "width = 2\n"
                                               "height = 2\n"
                                               "7 200 \n0 1 \n"));
  EXPECT_EQ(Parse<eim_ByteImage>(TextOf(image)), static_cast<const eim_Image&>(image));
}

TEST(ByteImageStream, PacksFourByFourPatchesInBinary) {
  eim_ByteImage image;
  image.size(5, 3);
  image.fill(17);
  image.at(4, 0) = 10;
  image.at(4, 2) = 12;
  const std::string binary = BinaryOf(image);
  // A 4 x 3 block of 17s is bits 0 and min 17; the 1 x 3 block 10, 17, 12 is 0, 7, 2 in 3 bits.
  EXPECT_THAT(binary, testing::EndsWith(
                          Bytes(int32_t{101}, uint8_t{2}, int16_t{5}, int16_t{3}, int32_t{6}) +
                          std::string("\x00\x11\x03\x0A\x1D\x00", 6)));
  EXPECT_EQ(Parse<eim_ByteImage>(binary), static_cast<const eim_Image&>(image));
  // One record cannot fill 8000 x 8000 blocks: refused before the image is sized.
  const std::string header = binary.substr(0, binary.size() - 19);
  EXPECT_TOOLKIT_ERROR(
      Parse<eim_ByteImage>(
          header + Bytes(int32_t{101}, uint8_t{2}, int16_t{32000}, int16_t{32000}, int32_t{2}) +
          std::string("\x00\x11", 2)),
      "2 bytes of 4x4 patches cannot fill 32000 x 32000 pixels");
  // A stored compression type without a name is refused, not read as patches.
  EXPECT_TOOLKIT_ERROR(
      Parse<eim_ByteImage>(header +
                           Bytes(int32_t{101}, uint8_t{3}, int16_t{1}, int16_t{1}, int32_t{2}) +
                           std::string("\x00\x11", 2)),
      "undefined compression type");

  eim_ByteImage extremes;
  extremes.size(4, 4);
  extremes.fill(0);
  extremes.at(3, 3) = 255;
  EXPECT_THAT(BinaryOf(extremes), testing::EndsWith(Bytes(int32_t{18}, uint8_t{8}, uint8_t{0}) +
                                                    std::string(15, '\0') + "\xFF"));
}

TEST(ByteImageStream, ReadsUncompressedAndOlderBinaryForms) {
  auto image = ImageOf<eim_ByteImage>({{1, 2, 3}, {4, 5, 6}});
  image.compressionType(eim_UNCOMPRESSED);
  EXPECT_THAT(BinaryOf(image),
              testing::EndsWith(Bytes(int32_t{101}, uint8_t{1}, int32_t{3}, int32_t{2}) +
                                "\x01\x02\x03\x04\x05\x06"));
  const std::string header = BinaryOf(image).substr(0, BinaryOf(image).size() - 6 - 13);
  const std::string old =
      header + Bytes(int32_t{100}, int32_t{3}, int32_t{2}) + "\x01\x02\x03\x04\x05\x06";
  EXPECT_EQ(Parse<eim_ByteImage>(old), static_cast<const eim_Image&>(image));

  // The oldest binary form: a generation byte and int16 words for the class, an int16 version,
  // a compression byte of no meaning, then patches, read so into an image of either type.
  const std::string oldest = Bytes(uint8_t{2}, int16_t{0}, int16_t{0}, int16_t{4}, int16_t{5},
                                   int16_t{100}, uint8_t{1}, int16_t{2}, int16_t{1}, int32_t{2}) +
                             std::string("\x00\x09", 2);
  esm_InMemStream in(oldest, esm_IO_DETECT);
  in >> image;
  EXPECT_EQ(image, static_cast<const eim_Image&>(ImageOf<eim_ByteImage>({{9, 9}})));
}

TEST(TypedImageStreams, ReadBackWhatTheyWrote) {
  const eim_ByteImage bytes = RandomByteImage(9, 6, 3);
  eim_FloatImage floats;
  floats = bytes;
  floats *= 0.37f;
  eim_ComplexImage complex;
  complex = floats;
  complex += ebs_Complex(0, -1.5f);
  eim_AbsPhaseImage polar;
  polar = complex;
  EXPECT_EQ(Parse<eim_ByteImage>(BinaryOf(bytes)), static_cast<const eim_Image&>(bytes));
  EXPECT_EQ(Parse<eim_ByteImage>(TextOf(bytes)), static_cast<const eim_Image&>(bytes));
  EXPECT_EQ(Parse<eim_FloatImage>(BinaryOf(floats)), static_cast<const eim_Image&>(floats));
  EXPECT_EQ(Parse<eim_ComplexImage>(BinaryOf(complex)), static_cast<const eim_Image&>(complex));
  EXPECT_EQ(Parse<eim_AbsPhaseImage>(BinaryOf(polar)), static_cast<const eim_Image&>(polar));
  EXPECT_EQ(Parse<eim_ComplexImage>(TextOf(complex)), static_cast<const eim_Image&>(complex));
  EXPECT_EQ(Parse<eim_AbsPhaseImage>(TextOf(polar)), static_cast<const eim_Image&>(polar));
  EXPECT_THAT(TextOf(ImageOf<eim_FloatImage>({{1.5f, 2}, {3, 4}})),
              testing::EndsWith("1.00 width = 2\nheight = 2\n1.5, 2\n3, 4\n"));
}

TEST(TypedImageStreams, ReadDamagedFormsOrFailCleanly) {
  eim_FloatImage floats;
  floats = RandomByteImage(3, 2, 1);
  for (const std::string& bytes :
       {BinaryOf(RandomByteImage(6, 5, 2)), TextOf(RandomByteImage(3, 2, 1)), BinaryOf(floats),
        TextOf(floats)}) {
    test_support::ForEachDamagedCopy(bytes, [](const std::string& damaged) {
      try {
        Parse<eim_ByteImage>(damaged);
      } catch (const ert_Error&) {
      }
      try {
        Parse<eim_FloatImage>(damaged);
      } catch (const ert_Error&) {
      }
    });
  }
}

TEST(ByteImageBitmaps, TakeGreyFromEveryPixelType) {
  egr_Bitmap bitmap;
  bitmap.create(egr_LONG_RGB, 3, 1);
  bitmap.setPixel(0, 0, 0xFF0000);
  bitmap.setPixel(1, 0, 0x00FF00);
  bitmap.setPixel(2, 0, 0xFFFFFF);
  eim_ByteImage image;
  image = bitmap;
  EXPECT_THAT(RowsOf(image), ElementsAre(ElementsAre(76, 150, 255)));

  bitmap.create(egr_SHORT_565_RGB, 2, 1);
  bitmap.setPixel(0, 0, 0xFFFF);
  bitmap.setPixel(1, 0, 0x07E0);
  image = bitmap;
  EXPECT_THAT(RowsOf(image), ElementsAre(ElementsAre(250, 148)));  // 5 and 6 bits fall short of 255

  bitmap.create(egr_BIT_MASK, 9, 1);
  std::fill_n(bitmap.data(), bitmap.size(), 0);
  bitmap.setPixel(8, 0, 1);
  image = bitmap;
  EXPECT_EQ(image.at(8, 0), 255);
  EXPECT_EQ(image.at(7, 0), 0);
}

TEST(ByteImageBitmaps, ExportIntoTheBitmapsOwnType) {
  const auto image = ImageOf<eim_ByteImage>({{0, 8, 255}});
  for (const auto& [type, expected] :
       {std::pair{egr_SHORT_555_RGB, std::vector<uint32_t>{0, 0x0421, 0x7FFF}},
        std::pair{egr_SHORT_565_RGB, std::vector<uint32_t>{0, 0x0841, 0xFFFF}},
        std::pair{egr_LONG_RGB, std::vector<uint32_t>{0, 0x080808, 0xFFFFFF}},
        std::pair{egr_LONG_ARGB, std::vector<uint32_t>{0xFF000000, 0xFF080808, 0xFFFFFFFF}}}) {
    egr_Bitmap bitmap;
    bitmap.create(type, 1, 1);
    image.convertTo(bitmap);
    ASSERT_EQ(bitmap.width(), 3);
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(static_cast<uint32_t>(bitmap.getPixel(x, 0)) &
                    (egr_bitsPerPixel(type) == 16 ? 0xFFFF : 0xFFFFFFFF),
                expected[x]);
    }
  }
  esm_OutMemStream pgm(esm_IO_PGM);
  image.write(pgm);
  EXPECT_EQ(pgm.bytes(), std::string("P5\n#\n3 1\n255\n\0\x08\xFF", 16));
  esm_InMemStream in(pgm.bytes(), esm_IO_PGM);
  eim_ByteImage back;
  back.read(in);
  EXPECT_EQ(back, static_cast<const eim_Image&>(image));
}

// Records what the images hand to the surface.
class RecordingGraphics : public egr_Graphics {
 public:
  int32_t width() const override { return 0; }
  int32_t height() const override { return 0; }
  void setColor(int32_t, int32_t, int32_t) override {}
  void drawLine(int32_t, int32_t, int32_t, int32_t) const override {}
  void drawRect(int32_t, int32_t, int32_t, int32_t) const override {}
  void drawMarker(int32_t, int32_t, int32_t) const override {}
  void drawCircle(int32_t, int32_t, int32_t) const override {}
  void drawDot(int32_t, int32_t, int32_t) const override {}
  void drawBitmap(const egr_Bitmap& bitmap, int32_t x, int32_t y, int32_t width, int32_t height,
                  int32_t, int32_t, int32_t, int32_t) const override {
    drawn.push_back({x, y, width, height, bitmap.getPixel(width - 1, height - 1)});
  }
  void flush() const override {}

  mutable std::vector<std::vector<int32_t>> drawn;
};

TEST(ByteImageBitmaps, PaintThroughAViewOfTheirPixels) {
  const RecordingGraphics graphics;
  const auto image = ImageOf<eim_ByteImage>({{1, 2, 3}, {4, 5, 6}});
  image.paint(graphics, ets_Int2DVec(3, 4));
  image.paint(graphics, ets_IntRect(2, 3, 8, 7));
  EXPECT_THAT(graphics.drawn, ElementsAre(ElementsAre(3, 4, 3, 2, 6), ElementsAre(2, 3, 6, 4, 6)));
  EXPECT_TOOLKIT_ERROR(eim_ComplexImage().paint(graphics, 0, 0),
                       "not implemented for 'eim_ComplexImage'");
}

}  // namespace
}  // namespace pictor
