// Patches over an image: their integral images, their moves within the image, and their sizes.
#include "pictor/face_toolkit/vlf/patch.h"

#include <gtest/gtest.h>

#include <random>

#include "pictor/face_toolkit/eim/typed_images.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

eim_ByteImage RandomImage(int32_t width, int32_t height) {
  std::mt19937 random(11);
  eim_ByteImage image(width, height);
  for (int32_t i = 0; i < width * height; ++i) image.data()[i] = static_cast<uint8_t>(random());
  return image;
}

TEST(IntegralImages, EntriesAreTheSumsAboveAndLeft) {
  const eim_ByteImage image = RandomImage(7, 5);
  eim_IntImage sum, squares;
  vlf_integralImages(image, sum, squares);
  ASSERT_EQ(sum.width(), 8);
  ASSERT_EQ(sum.height(), 6);
  for (int32_t y = 0; y <= 5; ++y) {
    for (int32_t x = 0; x <= 7; ++x) {
      int32_t s = 0, q = 0;
      for (int32_t j = 0; j < y; ++j) {
        for (int32_t i = 0; i < x; ++i) {
          s += image.row(j)[i];
          q += image.row(j)[i] * image.row(j)[i];
        }
      }
      EXPECT_EQ(sum.row(y)[x], s);
      EXPECT_EQ(squares.row(y)[x], q);
    }
  }
  vlf_Patch patch;
  ebs_IntArr sumArr, squareArr;
  patch.init(image, sumArr, squareArr);
  for (int32_t i = 0; i < sumArr.size(); ++i) EXPECT_EQ(sumArr[i], sum.data()[i]);
}

// The integral entries wrap modulo 2^32, which holds the square sum of at most 66051 pixels of
// 255: the square sums of larger boxes, wide, high or both, are those of their pixels, white or
// bright and random.
TEST(Patch, SquareSumsOfBoxesBeyondTheWrapAreThoseOfTheirPixels) {
  struct Case {
    int32_t width, height;
  };
  for (const Case c :
       {Case{257, 257}, {258, 257}, {600, 600}, {66051, 1}, {66052, 1}, {70000, 3}, {3, 70000}}) {
    for (const int32_t low : {255, 200}) {
      std::mt19937 random(static_cast<unsigned>(c.width + c.height));
      eim_ByteImage image(c.width + 2, c.height + 2);
      for (int32_t i = 0; i < image.width() * image.height(); ++i) {
        image.data()[i] = static_cast<uint8_t>(low + random() % (256 - low));
      }
      vlf_Patch patch;
      ebs_IntArr sum, squares;
      patch.init(image, sum, squares);
      uint64_t expected = 0;
      for (int32_t y = 1; y <= c.height; ++y) {
        for (int32_t x = 1; x <= c.width; ++x) expected += image.row(y)[x] * image.row(y)[x];
      }
      EXPECT_EQ(patch.boxSquaredSum(1, 1, c.width, c.height), expected)
          << c.width << " x " << c.height << " from " << low;
    }
  }
}

TEST(Patch, MovesStayInsideTheImageOnEachAxis) {
  const eim_ByteImage image = RandomImage(12, 6);
  eim_IntImage sum, squares;
  vlf_integralImages(image, sum, squares);
  vlf_Patch patch;
  patch.setSize(vlf_PatchSize(4, 4), image, sum, squares);
  patch.place(7, 1, image, sum, squares);
  EXPECT_EQ(patch.boxSum(0, 0, 1, 1), image.row(1)[7]);
  EXPECT_TRUE(patch.move(1, 1));
  EXPECT_EQ(patch.boxSum(0, 0, 1, 1), image.row(2)[8]);
  EXPECT_FALSE(patch.move(0, 1));  // bottom border
  EXPECT_FALSE(patch.move(1, 0));  // right border
  EXPECT_FALSE(patch.shiftRight());
  EXPECT_EQ(patch.xE, 8);
  EXPECT_EQ(patch.yE, 2);
  EXPECT_EQ(patch.boxSum(0, 0, 1, 1), image.row(2)[8]);
  EXPECT_TRUE(patch.move(-8, -2));
  EXPECT_TRUE(patch.shiftRight());
  EXPECT_EQ(patch.pixelE, image.data() + 1);
  EXPECT_EQ(patch.boxSum(0, 0, 1, 1), image.row(0)[1]);
}

TEST(Patch, ReadingClearsTheReadPositions) {
  const eim_ByteImage image = RandomImage(5, 5);
  ebs_IntArr sum, squares;
  vlf_Patch patch;
  patch.init(image, sum, squares);
  const vlf_Patch back = Parse<vlf_Patch>(TextOf(patch));
  EXPECT_EQ(back.intWidthE, 6);
  EXPECT_EQ(back.imgHeightE, 5);
  EXPECT_EQ(back.sumE, nullptr);
}

TEST(PatchSize, TextTakesTheShortForm) {
  const vlf_PatchSize size = Parse<vlf_PatchSize>("( 24, 32 )", esm_IO_ASCII);
  EXPECT_EQ(size.widthE, 24);
  EXPECT_EQ(size.heightE, 32);
  const std::string text = TextOf(vlf_PatchSize(3, 9));
  EXPECT_NE(text.find("1.00\nwidth =           3\nheight =          9\n"), std::string::npos)
      << text;
  const vlf_PatchSize back = Parse<vlf_PatchSize>(text);
  EXPECT_EQ(back.heightE, 9);
  EXPECT_EQ(Parse<vlf_PatchSize>(test_support::BinaryOf(vlf_PatchSize(3, 9))).widthE, 3);
}

}  // namespace
}  // namespace pictor
