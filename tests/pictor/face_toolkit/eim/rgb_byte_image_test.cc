#include <gmock/gmock.h>

#include "pictor/face_toolkit/egr/bitmap.h"
#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "tests/pictor/face_toolkit/eim/image_fixtures.h"
#include "tests/support/damage/damage.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::BinaryOf;
using test_support::Parse;
using test_support::TextOf;
using test_support::WarningRecorder;
using testing::ElementsAre;

ebs_RGBByte Rgb(int r, int g, int b) {
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

TEST(RGBByteImage, ConvertsToAndFromGrey) {
  const auto colour = ImageOf<eim_RGBByteImage>(
      {{Rgb(255, 255, 255), Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)}});
  eim_ByteImage grey;
  grey = colour;
  EXPECT_THAT(RowsOf(grey), ElementsAre(ElementsAre(255, 76, 150, 29)));
  eim_ShortImage shorts;
  shorts = colour;
  EXPECT_EQ(shorts.at(1, 0), 76);
  eim_RGBByteImage back;
  back = grey;
  EXPECT_EQ(back.at(1, 0), Rgb(76, 76, 76));
  EXPECT_TOOLKIT_ERROR(back = ImageOf<eim_FloatImage>({{1}}), "attempt to copy an unhandled type");

  egr_Bitmap bitmap;
  bitmap.create(egr_BYTE_GRAY, 1, 1);
  colour.convertTo(bitmap);
  EXPECT_EQ(bitmap.getPixel(2, 0), 150);
  bitmap.create(egr_LONG_ARGB, 1, 1);
  colour.convertTo(bitmap);
  EXPECT_EQ(static_cast<uint32_t>(bitmap.getPixel(0, 0)), 0x00FFFFFFu);
  bitmap.create(egr_SHORT_565_RGB, 1, 1);
  colour.convertTo(bitmap);
  EXPECT_EQ(static_cast<uint16_t>(bitmap.getPixel(0, 0)), 0xFFFF);
  back = bitmap;
  EXPECT_EQ(back.at(0, 0), Rgb(248, 252, 248));
  bitmap.create(egr_BIT_MASK, 10, 1);
  std::fill_n(bitmap.data(), bitmap.size(), 0);
  bitmap.setPixel(9, 0, 1);
  bitmap.data()[1] |= 0x3F;  // beyond the row's pixels
  back = bitmap;
  EXPECT_EQ(back.at(9, 0), Rgb(255, 255, 255));
  EXPECT_EQ(back.at(8, 0), Rgb(0, 0, 0));
  EXPECT_TOOLKIT_ERROR(colour.convertTo(bitmap), "export of image to pixeltype 'egr_BIT_MASK'");
}

TEST(RGBByteImage, AddsAndSubtractsClampingEachChannel) {
  auto a = ImageOf<eim_RGBByteImage>({{Rgb(200, 10, 0)}});
  const auto b = ImageOf<eim_RGBByteImage>({{Rgb(100, 10, 0)}});
  auto sum = a;
  sum += b;
  EXPECT_EQ(sum.at(0, 0), Rgb(255, 20, 0));
  auto difference = a;
  difference -= b;
  EXPECT_EQ(difference.at(0, 0), Rgb(100, 0, 0));
  auto reverse = b;
  reverse -= a;
  EXPECT_EQ(reverse.at(0, 0), Rgb(0, 0, 0));
  EXPECT_TOOLKIT_ERROR(a += ImageOf<eim_ByteImage>({{1}}), "attempt to add an unhandled type");
  EXPECT_TOOLKIT_ERROR(a *= b, "not implemented for 'eim_RGBByteImage'");
}

TEST(RGBByteImage, PastesRepeatingTheEdgeAndRescales) {
  const auto source =
      ImageOf<eim_RGBByteImage>({{Rgb(1, 2, 3), Rgb(4, 5, 6)}, {Rgb(7, 8, 9), Rgb(0, 0, 0)}});
  eim_RGBByteImage target;
  target.copy(source, ets_IntRect(-2, -2, 2, 2));
  EXPECT_EQ(target.at(0, 0), Rgb(1, 2, 3));
  EXPECT_EQ(target.at(1, 1), Rgb(1, 2, 3));
  EXPECT_EQ(target.at(3, 3), Rgb(0, 0, 0));
  const WarningRecorder warnings;
  target.copy(9, 9, source);
  EXPECT_THAT(warnings.warnings(), ElementsAre(testing::HasSubstr("no section shared")));

  eim_RGBByteImage wide;
  wide.size(101, 4);
  wide.fill(Rgb(10, 20, 30));
  eim_RGBByteImage small;
  EXPECT_EQ(small.rescale(wide, 30, 4), ets_IntRect(0, 0, 100, 4));
  EXPECT_EQ(small.width(), 30);
  EXPECT_EQ(small.at(0, 3), Rgb(10, 20, 30));
  EXPECT_EQ(small.rescale(wide, 0, 4), ets_IntRect(0, 0, 101, 4));
  EXPECT_EQ(small.size(), 0);
  // Enlarging 2 to 6 samples at 0.2, where the weight (1.2 - 1) = 0.20000005 leaves the first
  // pixel 5 x 0.79999995, truncated to 3 (the plain fraction 0.2 would give 4).
  eim_RGBByteImage pair;
  pair.size(2, 1);
  pair.at(0, 0) = Rgb(5, 5, 5);
  pair.at(1, 0) = Rgb(0, 0, 0);
  small.rescale(pair, 6, 1);
  EXPECT_EQ(small.at(1, 0), Rgb(3, 3, 3));
  EXPECT_TOOLKIT_ERROR(small.rescale(ImageOf<eim_ByteImage>({{1}}), 1, 1),
                       "only color image types are supported");
}

TEST(RGBByteImage, WarpsColourAndGreySources) {
  eim_RGBByteImage source;
  source.size(7, 5);
  for (int32_t i = 0; i < source.size(); ++i) source.data()[i] = Rgb(i, 2 * i, 255 - i);
  eim_RGBByteImage warped;
  warped.warp(source, ets_Float2DAlt::identity(), 7, 5);
  EXPECT_EQ(warped, static_cast<const eim_Image&>(source));
  warped.warp(ImageOf<eim_ByteImage>({{9}}), ets_Float2DAlt::identity(), 2, 1);
  EXPECT_EQ(warped.at(1, 0), Rgb(9, 9, 9));
  eim_ByteImage grey;
  grey.warp(source, ets_Float2DAlt::identity(), 7, 5);
  EXPECT_EQ(grey.at(3, 2), eim_ByteImage(source).at(3, 2));
}

TEST(RGBByteImage, StoresItselfInStreamsAndImageFiles) {
  const auto image = ImageOf<eim_RGBByteImage>({{Rgb(1, 2, 3), Rgb(250, 0, 7)}});
  EXPECT_THAT(
      TextOf(image),
      testing::EndsWith("width = 2\nheight = 1\n[r = 1, g = 2, b = 3], [r = 250, g = 0, b = 7]\n"));
  EXPECT_EQ(Parse<eim_RGBByteImage>(TextOf(image)), static_cast<const eim_Image&>(image));
  EXPECT_EQ(Parse<eim_RGBByteImage>(BinaryOf(image)), static_cast<const eim_Image&>(image));
  esm_OutMemStream bmp(esm_IO_BMP);
  image.write(bmp);
  esm_InMemStream in(bmp.bytes(), esm_IO_BMP);
  eim_RGBByteImage back;
  back.read(in);
  EXPECT_EQ(back, static_cast<const eim_Image&>(image));
  test_support::ForEachDamagedCopy(BinaryOf(image), [](const std::string& bytes) {
    try {
      Parse<eim_RGBByteImage>(bytes);
    } catch (const ert_Error&) {
    }
  });
}

}  // namespace
}  // namespace pictor
