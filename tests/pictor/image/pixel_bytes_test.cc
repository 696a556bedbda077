#include "pictor/image/pixel_bytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "pictor/image/buffer_util.h"

namespace pictor {
namespace {

using testing::ElementsAre;

constexpr PixelBytes::Layout kLayouts[] = {PixelBytes::kChunky, PixelBytes::kPlanar,
                                           PixelBytes::kRowPlanar};

template <typename Visit>
void ForEachElement(const buffer_t& buffer, Visit visit) {
  for (int c = 0; c < buffer.extent[2]; ++c) {
    for (int y = 0; y < buffer.extent[1]; ++y) {
      for (int x = 0; x < buffer.extent[0]; ++x) visit(x, y, c);
    }
  }
}

uint8_t Pattern(int x, int y, int c) { return x + 40 * y + 7 * c; }

void FillWithPattern(const buffer_t& buffer) {
  ForEachElement(buffer,
                 [&](int x, int y, int c) { *ElementAt(buffer, x, y, c) = Pattern(x, y, c); });
}

TEST(PixelBytesTest, StridesFollowTheLayoutWithPaddedRows) {
  const struct {
    PixelBytes::Layout layout;
    int channels;
    std::array<int, 4> strides;
  } cases[] = {
      {PixelBytes::kChunky, 4, {4, 32, 1, 64}},
      {PixelBytes::kChunky, 1, {1, 32, 64, 64}},
      {PixelBytes::kPlanar, 3, {1, 32, 64, 192}},
      {PixelBytes::kRowPlanar, 3, {1, 96, 32, 192}},
  };
  for (const auto& test : cases) {
    PixelBytes image(test.layout);
    ASSERT_TRUE(image.InitFromDimensions(3, 2, test.channels));
    EXPECT_THAT(image.buffer().stride, testing::ElementsAreArray(test.strides));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.buffer().host) % 32, 0u);
  }
}

TEST(PixelBytesTest, TheSameOrAnImpossibleSizeKeepsThePixels) {
  PixelBytes image;
  ASSERT_TRUE(image.InitFromDimensions(3, 2, 1));
  const uint8_t* pixels = image.buffer().host;
  EXPECT_TRUE(image.InitFromDimensions(3, 2, 1, 1, /*row_alignment=*/1));
  EXPECT_FALSE(image.InitFromDimensions(0, 2, 1));
  EXPECT_FALSE(image.InitFromDimensions(3, 2, 1, /*elem_size=*/3));
  EXPECT_FALSE(image.InitFromDimensions(65536, 65536, 1));
  EXPECT_FALSE(image.InitFromDimensions(INT32_MAX, INT32_MAX, INT32_MAX));
  EXPECT_FALSE(image.InitFromPixelBytes(image, true));
  EXPECT_EQ(image.buffer().host, pixels);
  EXPECT_EQ(image.buffer().stride[1], 32);
}

TEST(PixelBytesTest, PackingSpreadsGreyAndAddsAlpha) {
  const uint8_t grey[] = {10, 20};
  PixelBytes rgba(PixelBytes::kChunky);
  ASSERT_TRUE(PackedChunkyRGBAPixelBytesFromPixelBytes(MakeBufferT(grey, {1, 2, 1}), &rgba));
  EXPECT_THAT(std::vector(rgba.buffer().host, rgba.buffer().host + 8),
              ElementsAre(10, 10, 10, 255, 20, 20, 20, 255));

  EXPECT_FALSE(PackedChunkyRGBAPixelBytesFromPixelBytes(MakeBufferT(grey, {1, 1, 2}), &rgba));
  PixelBytes planar;
  EXPECT_FALSE(PackedChunkyRGBAPixelBytesFromPixelBytes(MakeBufferT(grey, {1, 2, 1}), &planar));
}

TEST(CopyBufferTest, CopiesTheSharedChannelsBetweenAnyLayouts) {
  for (const auto from : kLayouts) {
    for (const auto to : kLayouts) {
      for (const auto& [src_channels, dst_channels] : {std::pair(3, 3), {4, 3}, {3, 4}, {4, 4}}) {
        PixelBytes src(from);
        PixelBytes dst(to);
        ASSERT_TRUE(src.InitFromDimensions(37, 5, src_channels));
        ASSERT_TRUE(dst.InitFromDimensions(37, 5, dst_channels));
        FillWithPattern(src.buffer());
        ASSERT_TRUE(FillBufferWithValue(dst.mutable_buffer(), 99, 0));
        ASSERT_TRUE(CopyBufferContents(src.buffer(), dst.mutable_buffer()));
        ForEachElement(dst.buffer(), [&, copied = src_channels](int x, int y, int c) {
          ASSERT_EQ(*ElementAt(dst.buffer(), x, y, c), c < copied ? Pattern(x, y, c) : 99);
        });
      }
    }
  }
}

TEST(CopyBufferTest, TheColoursOfRgbaGoIntoRgbaWithoutTheAlpha) {
  const uint8_t src[] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t dst[8] = {};
  buffer_t colors = MakeBufferT(src, {2, 1, 4}, {2, 0, 1});
  colors.extent[2] = 3;
  buffer_t target = MakeBufferT(dst, {2, 1, 4}, {2, 0, 1});
  ASSERT_TRUE(CopyBufferContents(colors, &target));
  EXPECT_THAT(dst, ElementsAre(1, 2, 3, 0, 5, 6, 7, 0));
}

TEST(CopyBufferTest, OnlyTheOverlapOfEqualElementsIsCopied) {
  const float src[] = {1, 2, 3, 4};
  float dst[3] = {};
  buffer_t target = MakeBufferT(dst, {3, 1, 1});
  target.min[0] = 2;
  ASSERT_TRUE(CopyBufferContents(MakeBufferT(src, {4, 1, 1}), &target));
  EXPECT_THAT(dst, ElementsAre(3, 4, 0));

  const uint8_t bytes[4] = {};
  EXPECT_FALSE(CopyBufferContents(MakeBufferT(bytes, {4, 1, 1}), &target));
}

TEST(ResizeBilinearTest, CopiesAtTheSameSizeAndInterpolatesOtherwise) {
  const uint8_t src[] = {0, 200};
  uint8_t same[2];
  uint8_t wider[3];
  ASSERT_TRUE(ResizeBilinear(MakeBufferT(src, {2, 1, 1}), MakeBufferT(same, {2, 1, 1})));
  ASSERT_TRUE(ResizeBilinear(MakeBufferT(src, {2, 1, 1}), MakeBufferT(wider, {3, 1, 1})));
  EXPECT_THAT(same, ElementsAre(0, 200));
  EXPECT_THAT(wider, ElementsAre(0, 100, 200));
}

// A shape that no descriptor holds ends the process, reported as the pipelines report errors.
TEST(MakeBufferTDeathTest, ARepeatedDimensionIsFatal) {
  // A fresh process, so that the platform log opens the file that the child names.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Named after this process, so that another run of the test at once writes a file of its own.
  // The child runs the test again from its top, and takes the name from the environment.
  setenv("MAKE_BUFFER_T_LOG",
         (testing::TempDir() + "make_buffer_t." + std::to_string(getpid()) + ".log").c_str(), 0);
  const std::string path = std::getenv("MAKE_BUFFER_T_LOG");
  std::remove(path.c_str());
  const uint8_t pixel = 0;
  EXPECT_DEATH(
      {
        setenv("HOST_LOG_FILE", path.c_str(), 1);
        MakeBufferT(&pixel, {1, 1}, {0, 0});
      },
      "");
  std::ifstream file(path);
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  EXPECT_EQ(log, "I/halide: Error: internal::IsPermutation(permutation)\n");
}

}  // namespace
}  // namespace pictor
