#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "pictor/pipelines/analysis/box_filter.h"
#include "pictor/pipelines/analysis/gaussian_weighted_mean.h"
#include "pictor/pipelines/analysis/normalize.h"
#include "pictor/pipelines/analysis/partial_haar.h"
#include "pictor/pipelines/frame/elementary.h"
#include "tests/support/pipelines/allocation_watch.h"
#include "tests/support/pipelines/loop_watch.h"
#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

TEST(Normalize, StretchesEachPlaneByItsOwnRangeAlsoInPlace) {
  const Interval ranges[] = {{10, 17}, {0, 255}, {99, 99}, {3, 240}};
  const ByteImage source =
      ByteImage(259, 2, 4, Storage::kRowPlanar).Generate([&](int x, int, int c) {
        return ranges[c].first + x % ranges[c].extent();
      });
  const auto expected = [&](int x, int y, int c) {
    const int spread = std::max(ranges[c].last - ranges[c].first, 1);
    return int(255.0f / spread * (source(x, y, c) - ranges[c].first));
  };
  ByteImage image = source;
  ByteImage part = ByteImage(3, 1, 2).MoveTo(5, 1, 2);
  ASSERT_EQ(normalize_filter(image.buffer(), part.buffer()), 0);
  // The black points, the white points and the scales, each with one spare element; then one loop
  // over the rows for each plane.
  const AllocationWatch allocations;
  const LoopWatch loops;
  ASSERT_EQ(normalize_filter(image.buffer(), image.buffer()), 0);
  EXPECT_THAT(allocations.requested_bytes(), ::testing::ElementsAre(5, 5, 20));
  EXPECT_THAT(loops.task_counts(), ::testing::ElementsAre(2, 2, 2, 2));
  EXPECT_EQ(allocations.live_blocks(), 0u);
  EXPECT_EQ(part.Mismatch(expected), "");
  EXPECT_EQ(image.Mismatch(expected), "");
  EXPECT_EQ(image(7, 0, 0), 254);
  EXPECT_EQ(image(79, 0, 3), 84);
}

ByteImage PlainBoxPass(const ByteImage& in, int diameter, int dx, int dy) {
  if (diameter > 32 && diameter % 2 == 0) --diameter;
  return ByteImage(in).Generate([&](int x, int y, int) {
    int sum = 0;
    for (int k = -diameter / 2; k <= diameter / 2; ++k) {
      sum += (2 * std::abs(k) == diameter ? 1 : 2) * in.Clamped(x + k * dx, y + k * dy);
    }
    return sum / (2 * diameter);
  });
}

TEST(BoxFilter, EqualsTwoPlainPassesAtTheEffectiveDiameter) {
  const struct {
    int width, height, asked, effective;
  } cases[] = {{37, 23, 5, 5},   {37, 23, -7, 2},  {16, 4, 9, 2}, {33, 20, 100, 9},
               {70, 67, 32, 32}, {75, 71, 34, 34}, {41, 35, 4, 4}};
  for (const auto& box : cases) {
    ByteImage image = ByteImage(box.width, box.height).Randomize(1);
    const ByteImage expected =
        PlainBoxPass(PlainBoxPass(image, box.effective, 1, 0), box.effective, 0, 1);
    for (int left : {-3, 11, 900}) {
      ByteImage window = ByteImage(19, 30).MoveTo(left, left - 1).Fill(7);
      ASSERT_EQ(box_filter_grayscale(image.buffer(), box.asked, window.buffer()), 0);
      EXPECT_EQ(window.Mismatch([&](int x, int y, int) {
        return image.range(0).Contains(x) && image.range(1).Contains(y) ? expected(x, y) : 0;
      }),
                "");
    }
    ASSERT_EQ(box_filter_grayscale(image.buffer(), box.asked, image.buffer()), 0);
    EXPECT_EQ(image.Mismatch(expected), "") << "diameter " << box.asked;
  }
}

TEST(BoxFilter, IsAtMost253Wide) {
  ByteImage image = ByteImage(600, 600).Generate([](int x, int, int) { return x < 300 ? 255 : 0; });
  ASSERT_EQ(box_filter_grayscale(image.buffer(), 1000, image.buffer()), 0);
  EXPECT_EQ(image.Mismatch([](int x, int, int) { return std::clamp(426 - x, 0, 253) * 255 / 253; }),
            "");
}

TEST(BoxFilter, SpreadsAnImpulseWithHalfWeightEnds) {
  ByteImage image(21, 21);
  image(10, 10) = 240;
  ASSERT_EQ(box_filter_grayscale(image.buffer(), 4, image.buffer()), 0);
  EXPECT_EQ((Rgb{image(9, 11), image(8, 10), image(12, 12)}), (Rgb{15, 7, 3}));
}

TEST(BoxFilter, ItsDivisionTableDividesEverySixteenBitValueExactly) {
  const uint16_t* table = BoxFilterDivisionTable();
  for (uint32_t n = 2; n < 256; ++n) {
    for (uint32_t v = 0; v < 65536; ++v) {
      const uint32_t t = (v * table[n]) >> 16;
      if (((t + ((v - t) >> 1)) >> table[256 + n]) != v / n) {
        FAIL() << v << " / " << n;
      }
    }
  }
  EXPECT_EQ((std::vector<int>{table[0], table[256], table[1], table[257]}),
            (std::vector<int>{1, 7, 1, 0}));
}

// In place on 37 x 23: the blurred rows, a 4 x 37 pair of 16-bit running sums for each of the
// six strips of rows, and the column sums of the whole image; the row pass, the column sums above
// the bottom rows in two loops of strips of 32 columns, the bottom rows in strips of 4 columns,
// and the output in strips of 4 rows. Each request has one spare element.
TEST(BoxFilter, KeepsItsRunningSumsInSixteenBitScratch) {
  ByteImage image = ByteImage(37, 23).Randomize(2);
  const AllocationWatch allocations;
  const LoopWatch loops;
  ASSERT_EQ(box_filter_grayscale(image.buffer(), 5, image.buffer()), 0);
  std::vector<size_t> requests = {37 * 23 + 1};
  for (int strip = 0; strip < 6; ++strip) {
    requests.insert(requests.end(), {37 * 4 * 2 + 2, 37 * 4 * 2 + 2});
  }
  requests.push_back(37 * 23 * 2 + 2);
  EXPECT_THAT(allocations.requested_bytes(), ::testing::ElementsAreArray(requests));
  EXPECT_THAT(loops.task_counts(), ::testing::ElementsAre(6, 2, 2, 10, 6));
  EXPECT_EQ(allocations.live_blocks(), 0u);
}

float WeightedMean(ByteImage image, float x, float y) {
  TestImage<float> mean(1);
  EXPECT_EQ(gaussian_weighted_mean(image.buffer(), x, y, mean.buffer()), 0);
  return mean(0);
}

TEST(GaussianWeightedMean, EqualsTheSequentialSumBitForBit) {
  for (int width : {3, 13}) {
    const ByteImage image = ByteImage(width, 7, 2).Randomize(2);
    float total = 0;
    float sums[2] = {};
    for (int y : image.range(1)) {
      for (int x : image.range(0)) {
        const float weight = Exp(((y - 2.5f) * (y - 2.5f) / (49 / 16.0f) +
                                  (x - 1.0f) * (x - 1.0f) / (width * width / 16.0f)) /
                                 -2);
        total += weight;
        for (int c : {0, 1}) sums[c] += weight * image(x, y, c);
      }
    }
    EXPECT_EQ(WeightedMean(image, 1, 2.5f), (sums[0] / total + sums[1] / total) / 2);
  }
  EXPECT_NEAR(WeightedMean(ByteImage(9, 5).Fill(80), 4, 2), 80, 1e-3);
  EXPECT_EQ(WeightedMean(ByteImage(9, 5).Fill(80), 1e6f, 2), 0);
}

using Coefficients = TestImage<int16_t>;

template <class Image>
Coefficients PlainHaar(const Image& in, int divisor) {
  const int width = in.range(0).extent(), height = in.range(1).extent();
  return Coefficients(width, height, 3).Generate([&](int x, int y, int c) {
    const int sx = x < width / divisor ? 1 : -1, sy = y < height / divisor ? 1 : -1;
    const int i = std::min(2 * (sx > 0 ? x : x - width / divisor), width - 2);
    const int j = std::min(2 * (sy > 0 ? y : y - height / divisor), height - 2);
    return in(i, j, c) + sx * in(i + 1, j, c) + sy * (in(i, j + 1, c) + sx * in(i + 1, j + 1, c));
  });
}

TEST(PartialHaar, EqualsTwoPlainLevelsAtOddSizesAndInEachLayout) {
  for (Storage storage : {Storage::kPlanar, Storage::kInterleaved}) {
    for (auto [width, height] : {std::pair{2, 2}, {7, 5}, {38, 27}}) {
      ByteImage photo = ByteImage(width, height, 4, storage).Randomize(3);
      Coefficients bands(width / 2, height / 2, 3, storage);
      ASSERT_EQ(partial_haar_filter_2_levels(photo.buffer(), bands.buffer()), 0);
      EXPECT_EQ(bands.Mismatch(PlainHaar(PlainHaar(photo, 2), 4)), "");
    }
  }
}

// The signs and pair starts of each axis of the first level, with one spare element each, and the
// first level; then those of the second level over the output. One loop over the rows per level.
TEST(PartialHaar, TabulatesEachAxisOfEachLevel) {
  ByteImage photo = ByteImage(7, 5, 3).Randomize(3);
  Coefficients bands(3, 2, 3);
  const AllocationWatch allocations;
  const LoopWatch loops;
  ASSERT_EQ(partial_haar_filter_2_levels(photo.buffer(), bands.buffer()), 0);
  EXPECT_THAT(allocations.requested_bytes(),
              ::testing::ElementsAre((7 * 2 + 1) * 4, (5 * 2 + 1) * 4, (7 * 5 * 3 + 1) * 2,
                                     (3 * 2 + 1) * 4, (2 * 2 + 1) * 4));
  EXPECT_THAT(loops.task_counts(), ::testing::ElementsAre(5, 2));
  EXPECT_EQ(allocations.live_blocks(), 0u);
}

TEST(PartialHaar, PutsSumsTopLeftAndLeftMinusRightTopRight) {
  ByteImage bars = ByteImage(16, 8, 3).Generate([](int x, int, int) { return x % 4 < 2 ? 1 : 3; });
  Coefficients bands(8, 4, 3);
  ASSERT_EQ(partial_haar_filter_2_levels(bars.buffer(), bands.buffer()), 0);
  EXPECT_EQ(bands.Mismatch([](int x, int y, int) { return y >= 2 ? 0 : x < 4 ? 32 : -16; }), "");
}

}  // namespace
}  // namespace pictor::pipelines
