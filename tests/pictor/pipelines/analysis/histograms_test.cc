#include "pictor/pipelines/analysis/histograms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

using Counts = TestImage<int32_t>;

TEST(Histograms, CountTheRegionAtTheOriginAndLeaveOtherBinsAlone) {
  ByteImage photo = ByteImage(40, 30, 4, Storage::kRowPlanar).MoveTo(-2, -1).Randomize(1);
  for (int width : {0, 37}) {
    const auto expected = [&](int value, int channel, int) {
      if (value > 255 || channel > 2) return -1;
      int count = 0;
      for (int i = 0; i < width * 21; ++i) count += photo(i % width, i / width, channel) == value;
      return count;
    };
    Counts three = Counts(257, 4).Fill(-1);
    Counts one = Counts(257).Fill(-1);
    ASSERT_EQ(image_histogram(photo.buffer(), width, 21, three.buffer()), 0);
    ASSERT_EQ(single_channel_image_histogram(photo.buffer(), width, 21, one.buffer()), 0);
    EXPECT_EQ(three.Mismatch(expected), "");
    EXPECT_EQ(one.Mismatch(expected), "");
  }
}

TEST(SkinToneHistogram, CountsTheSkinPixelsOfTheClampedRectangle) {
  ByteImage photo = ByteImage(256, 256, 3).Generate([](int x, int y, int c) {
    return Rgb{(7 * x + 3 * y) % 256, x, y}[c];
  });
  const struct {
    int left, top, width, height;
    Interval columns, rows;
  } cases[] = {
      {-5, -5, 999, 999, {0, 255}, {0, 255}},           {100, 140, 20, 9, {100, 119}, {140, 148}},
      {110, 300, 5, 5, {110, 114}, {255, 255}},         {110, 140, 0, 9, {}, {}},
      {110, 140, INT32_MAX, 9, {110, 255}, {140, 148}},
  };
  for (const auto& box : cases) {
    Counts expected(256, 2);
    for (int y : box.rows) {
      for (int x : box.columns) {
        const double radius = std::hypot(x - 127.5, y - 127.5);
        const double hue = std::atan2(y - 127.5, x - 127.5);
        const int luma = photo(x, y);
        if (hue > 1.5 && hue < 2.5 && radius > 1.275 && radius < 76.5 && luma > 38 && luma < 179) {
          ++expected(luma, 0);
          ++expected(int(2 * radius), 1);
        }
      }
    }
    Counts counts = Counts(256, 2).Fill(9);
    ASSERT_EQ(skin_tone_histogram(photo.buffer(), box.left, box.top, box.width, box.height,
                                  counts.buffer()),
              0);
    EXPECT_EQ(counts.Mismatch(expected), "");
  }
}

}  // namespace
}  // namespace pictor::pipelines
