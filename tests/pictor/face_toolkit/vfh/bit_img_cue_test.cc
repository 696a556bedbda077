#include "pictor/face_toolkit/vfh/bit_img_cue.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

eim_ByteImage RandomImage(std::mt19937& random, int32_t width, int32_t height) {
  eim_ByteImage image(width, height);
  std::uniform_int_distribution<int> pixel(0, 255);
  for (int32_t i = 0; i < width * height; ++i)
    image.data()[i] = static_cast<uint8_t>(pixel(random));
  return image;
}

// The rule itself: the window sum over the pixels inside the image.
bool ExpectedBit(const eim_ByteImage& image, int32_t radius, int32_t x, int32_t y) {
  int32_t sum = 0;
  for (int32_t v = y - radius; v <= y + radius; ++v) {
    for (int32_t u = x - radius; u <= x + radius; ++u) {
      if (u >= 0 && v >= 0 && u < image.width() && v < image.height()) sum += image.at(u, v);
    }
  }
  return (2 * radius + 1) * (2 * radius + 1) * image.at(x, y) > sum;
}

vfh_BitImgCue CueOf(const eim_ByteImage& image, int32_t radius) {
  vfh_BitImgCue cue;
  cue.create(image, radius);
  return cue;
}

TEST(BitImgCue, SetsTheBitsOfPixelsBrighterThanTheirWindow) {
  std::mt19937 random(21);
  for (const int32_t radius : {0, 1, 2, 5}) {
    const eim_ByteImage image = RandomImage(random, 40, 37);
    const vfh_BitImgCue cue = CueOf(image, radius);
    EXPECT_EQ(cue.widthE, 40);
    ASSERT_EQ(cue.wordsPerRow(), 2);
    ASSERT_EQ(cue.rows(), 37);
    for (int32_t y = 0; y < 37; ++y) {
      for (int32_t x = 0; x < 40; ++x) {
        ASSERT_EQ(cue.bit(x, y), ExpectedBit(image, radius, x, y))
            << radius << " " << x << " " << y;
      }
      EXPECT_EQ(cue.row(y)[1] >> 8, 0u);  // bits 40 to 63 stay 0
    }
  }
}

TEST(BitImgCue, ComparesWithAMeanThatCountsMissingPixelsAsBlack) {
  eim_ByteImage black(8, 8);
  std::fill_n(black.data(), 64, 0);
  black.at(3, 4) = 255;
  const vfh_BitImgCue single = CueOf(black, 1);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(single.bit(x, y), x == 3 && y == 4);
  }

  eim_ByteImage grey(8, 8);
  std::fill_n(grey.data(), 64, 100);
  const vfh_BitImgCue uniform = CueOf(grey, 1);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      const bool border = x == 0 || y == 0 || x == 7 || y == 7;
      EXPECT_EQ(uniform.bit(x, y), border) << x << " " << y;
    }
  }
  EXPECT_TOOLKIT_ERROR(CueOf(grey, -1), "radius -1 is negative");
}

TEST(BitImgCue, SetsTheBitsOfAllPixelsAboveBlackForWindowsPastAnyImageSum) {
  // Once (2r + 1)^2 exceeds 255 times the pixel count, A x pixel > S holds exactly for pixels
  // above 0, however large the radius.
  std::mt19937 random(23);
  eim_ByteImage image = RandomImage(random, 40, 30);
  for (int32_t i = 0; i < image.size(); i += 7) image.data()[i] = 0;
  for (const int32_t radius : {1000, 1 << 20, 2147483647}) {
    const vfh_BitImgCue cue = CueOf(image, radius);
    for (int32_t y = 0; y < 30; ++y) {
      for (int32_t x = 0; x < 40; ++x) {
        ASSERT_EQ(cue.bit(x, y), image.at(x, y) > 0) << radius << " " << x << " " << y;
      }
    }
  }
}

TEST(BitImgCue, ReadsBlocksAtAnyBitPosition) {
  std::mt19937 random(22);
  const vfh_BitImgCue cue = CueOf(RandomImage(random, 100, 50), 2);  // 4 words a row
  const auto bitOrZero = [&](int32_t x, int32_t y) { return x < 128 && cue.bit(x, y); };
  for (const int32_t x : {0, 1, 17, 31, 32, 63, 95, 96}) {
    uint32_t block32[32];
    cue.getPatch32(x, 18, block32);
    for (int32_t i = 0; i < 32; ++i) {
      for (int32_t j = 0; j < 32; ++j) {
        ASSERT_EQ((block32[i] >> j) & 1, bitOrZero(x + j, 18 + i)) << x;
      }
    }
    uint32_t block16[8];
    cue.getPatch16(x, 34, block16);
    for (int32_t i = 0; i < 16; ++i) {
      for (int32_t j = 0; j < 16; ++j) {
        ASSERT_EQ((block16[i / 2] >> (16 * (i % 2) + j)) & 1, bitOrZero(x + j, 34 + i)) << x;
      }
    }
    uint32_t flipped[32];
    std::copy(block32, block32 + 32, flipped);
    flipped[0] ^= 0x5;
    flipped[31] ^= 0x80000000;
    EXPECT_EQ(cue.err32(x, 18, flipped), 3u);
    block16[7] ^= 0xF0F0;
    EXPECT_EQ(cue.err16(x, 34, block16), 8u);
  }

  uint32_t block[32];
  const char* const get32 =
      "void vfh_BitImgCue::getPatch32( int32 xA, int32 yA, uint32* arrA ) const";
  EXPECT_TOOLKIT_ERROR(cue.getPatch32(97, 0, block),
                       std::string(get32) + ":xA (97) is out of range");
  EXPECT_TOOLKIT_ERROR(cue.getPatch32(0, 19, block),
                       std::string(get32) + ":yA (19) is out of range");
  EXPECT_TOOLKIT_ERROR(cue.err32(-1, 0, block),
                       "uint32 vfh_BitImgCue::err32( int32 xA, int32 yA, const uint32* patchA ) "
                       "const:xA (-1) is out of range");
  cue.getPatch16(112, 34, block);
  EXPECT_TOOLKIT_ERROR(cue.getPatch16(113, 0, block),
                       "getPatch16( int32 xA, int32 yA, uint32* arrA ) const:xA (113)");
  EXPECT_TOOLKIT_ERROR(cue.getPatch16(0, 35, block), ":yA (35) is out of range");
}

TEST(BitImgCue, FindsTheFirstPositionOfTheSmallestError) {
  std::mt19937 random(23);
  const vfh_BitImgCue cue = CueOf(RandomImage(random, 128, 96), 2);
  uint32_t block[32];
  cue.getPatch32(37, 41, block);
  int32_t bestX = -7;
  int32_t bestY = -7;
  EXPECT_EQ(cue.search32(20, 30, 40, 30, block, bestX, bestY), 0u);
  EXPECT_EQ(bestX, 37);
  EXPECT_EQ(bestY, 41);

  // Against every position, rows outer, the first smallest winning.
  block[5] ^= 0xFFFF;
  uint32_t expected = 0xFFFFFFFF;
  int32_t expectedX = 0;
  int32_t expectedY = 0;
  for (int32_t y = 0; y < 23; ++y) {
    for (int32_t x = 0; x < 30; ++x) {
      const uint32_t errors = cue.err32(x, y, block);
      if (errors < expected) {
        expected = errors;
        expectedX = x;
        expectedY = y;
      }
    }
  }
  EXPECT_EQ(cue.search32(-5, -3, 30, 23, block, bestX, bestY), expected);
  EXPECT_EQ(bestX, expectedX);
  EXPECT_EQ(bestY, expectedY);

  uint32_t small[8];
  cue.getPatch16(101, 70, small);
  EXPECT_EQ(cue.search16(95, 60, 200, 200, small, bestX, bestY), 0u);
  EXPECT_EQ(bestX, 101);
  EXPECT_EQ(bestY, 70);

  // Nothing to visit: the caller's position stays.
  bestX = bestY = 99;
  EXPECT_EQ(cue.search32(0, 80, 10, 10, block, bestX, bestY), 0xFFFFFFFFu);
  EXPECT_EQ(cue.search32(0, 0, 0, 10, block, bestX, bestY), 0xFFFFFFFFu);
  EXPECT_EQ(bestX, 99);
  EXPECT_EQ(bestY, 99);
}

TEST(BitImgCue, StreamsWidthBitsAndGraph) {
  std::mt19937 random(24);
  const vfh_BitImgCue cue = CueOf(RandomImage(random, 33, 3), 1);
  const std::string text = test_support::TextOf(cue);
  EXPECT_NE(text.find("width = 33\nimage = "), std::string::npos) << text;
  EXPECT_NE(text.find("\nref graph = ebs_ObjectRef to NULL"), std::string::npos) << text;
  const auto read = test_support::Parse<vfh_BitImgCue>(test_support::BinaryOf(cue));
  EXPECT_EQ(test_support::TextOf(read), text);
  EXPECT_TOOLKIT_ERROR(
      {
        vfh_BitImgCue other;
        other = eim_IntImage();
      },
      "ebs_Object& vfh_BitImgCue::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'eim_IntImage&' into 'vfh_BitImgCue&'");
}

}  // namespace
}  // namespace pictor
