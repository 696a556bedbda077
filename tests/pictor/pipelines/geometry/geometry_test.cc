#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "pictor/pipelines/frame/status.h"
#include "pictor/pipelines/geometry/affine.h"
#include "pictor/pipelines/geometry/copy_image.h"
#include "pictor/pipelines/geometry/crop_and_rotate.h"
#include "pictor/pipelines/geometry/resize_bilinear.h"
#include "tests/support/pipelines/loop_watch.h"
#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

using ::testing::ElementsAre;

constexpr Storage kStorages[] = {Storage::kPlanar, Storage::kRowPlanar, Storage::kInterleaved};

TEST(CopyImage, CopiesBetweenAllLayoutsAndPadsWith255) {
  for (Storage from : kStorages) {
    for (Storage to : kStorages) {
      for (int size : {3, 21}) {
        ByteImage source = ByteImage(size, size + 1, 3, from).MoveTo(2, -1).Randomize(1, 0, 254);
        ByteImage target = ByteImage(size + 3, size + 2, 4, to).MoveTo(1, 0);
        ASSERT_EQ(copy_image_uint8_filter(source.buffer(), target.buffer()), kSuccess);
        EXPECT_EQ(target.Mismatch([&](int x, int y, int c) {
          const bool inside = source.range(0).Contains(x) && source.range(1).Contains(y) && c < 3;
          return inside ? source(x, y, c) : 255;
        }),
                  "");
      }
    }
  }
}

TEST(CopyImage, FillsAnOutputBesideTheInput) {
  ByteImage source(4, 4);
  ByteImage target = ByteImage(3, 4).MoveTo(-9, 0);
  ASSERT_EQ(copy_image_uint8_filter(source.buffer(), target.buffer()), kSuccess);
  EXPECT_THAT(target.pixels(), ::testing::Each(255));
}

// One loop over strips of four rows for each plane of the output, the planes one after another;
// an image narrower than 16 or lower than 5 is copied on the calling thread.
TEST(CopyImage, CopiesEachPlaneInItsOwnLoopOverStripsOfRows) {
  ByteImage source = ByteImage(21, 22, 3, Storage::kInterleaved).Randomize(1);
  ByteImage target = ByteImage(24, 23, 4, Storage::kPlanar);
  const LoopWatch loops;
  ASSERT_EQ(copy_image_uint8_filter(source.buffer(), target.buffer()), kSuccess);
  EXPECT_THAT(loops.task_counts(), ElementsAre(6, 6, 6, 6));
  ByteImage narrow = ByteImage(15, 22, 3);
  ASSERT_EQ(copy_image_uint8_filter(source.buffer(), narrow.buffer()), kSuccess);
  EXPECT_THAT(loops.task_counts(), ElementsAre(6, 6, 6, 6));
  EXPECT_EQ(narrow.Mismatch([&](int x, int y, int c) { return source(x, y, c); }), "");
}

int PlainResize(const ByteImage& source, int width, int height, int x, int y, int c) {
  if (!source.range(2).Contains(c)) return 255;
  const auto position = [&](int d, int size, int i) {
    const int steps = std::max(size - 1, 1);
    return i * ((source.range(d).last * 65536 + steps / 2) / steps);
  };
  const int px = position(0, width, x);
  const int py = position(1, height, y);
  const auto along_row = [&](int row) {
    return PlainBlend(source.Clamped(px >> 16, row, c), source.Clamped((px >> 16) + 1, row, c),
                      px % 65536 / 257);
  };
  return PlainBlend(along_row(py >> 16), along_row((py >> 16) + 1), py % 65536 / 257);
}

TEST(ResizeBilinear, EqualsThePerPixelFormAtAllSizesAndLayouts) {
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 4}, {3, 5}, {5, 2}, {17, 11}, {40, 37}};
  for (Storage storage : kStorages) {
    for (auto [source_width, source_height] : sizes) {
      for (const auto& size : sizes) {
        ByteImage source = ByteImage(source_width, source_height, 3, storage).Randomize(2);
        ByteImage target(size.first, size.second, 4, storage);
        ASSERT_EQ(resize_image_bilinear(source.buffer(), source_width, source_height, 3, size.first,
                                        size.second, 4, target.buffer()),
                  kSuccess);
        EXPECT_EQ(target.Mismatch([&](int x, int y, int c) {
          return PlainResize(source, size.first, size.second, x, y, c);
        }),
                  "");
      }
    }
  }
}

TEST(ResizeBilinear, AlignsTheCorners) {
  ByteImage source = ByteImage(2).Generate([](int x, int, int) { return 255 * x; });
  ByteImage target(5);
  ASSERT_EQ(resize_image_bilinear(source.buffer(), 2, 1, 1, 5, 1, 1, target.buffer()), kSuccess);
  EXPECT_THAT(target.pixels(), ElementsAre(0, 63, 127, 191, 255));
}

// Channel after channel, the missing one too, each in a loop over strips of four rows; a
// destination of at most four rows on the calling thread.
TEST(ResizeBilinear, ResizesEachChannelInItsOwnLoopOverStripsOfRows) {
  ByteImage source = ByteImage(12, 11, 2).Randomize(3);
  for (const auto& [height, task_counts] :
       {std::pair{9, std::vector<int>{3, 3, 3}}, {4, std::vector<int>{}}}) {
    ByteImage target(10, height, 3);
    const LoopWatch loops;
    ASSERT_EQ(resize_image_bilinear(source.buffer(), 12, 11, 2, 10, height, 3, target.buffer()),
              kSuccess);
    EXPECT_EQ(loops.task_counts(), task_counts) << height << " rows";
  }
}

TEST(ResizeBilinear, ComputesATileFromTheRegionThatItAsksFor) {
  const ByteImage whole = ByteImage(50, 40).Randomize(3);
  ByteImage tile = ByteImage(7, 5).MoveTo(9, 11);
  buffer_t query = {};
  ASSERT_EQ(resize_image_bilinear(&query, 50, 40, 1, 31, 23, 1, tile.buffer()), kSuccess);
  EXPECT_EQ(RegionOf(query), "14..25 x 19..27 x 0..0");
  ByteImage part = ByteImage(query.extent[0], query.extent[1])
                       .MoveTo(query.min[0], query.min[1])
                       .Generate(whole);
  ASSERT_EQ(resize_image_bilinear(part.buffer(), 50, 40, 1, 31, 23, 1, tile.buffer()), kSuccess);
  EXPECT_EQ(tile.Mismatch([&](int x, int y, int c) { return PlainResize(whole, 31, 23, x, y, c); }),
            "");
}

TEST(ResizeBilinear, ReadsOnlyTheRegionThatItAsksForAtTheEdges) {
  const ByteImage whole = ByteImage(50, 40).Randomize(4);
  // Tiles that end on the last column, a column of their own, and one that starts at the origin.
  const std::array<int, 4> tiles[] = {{24, 18, 7, 5}, {30, 3, 1, 4}, {0, 0, 5, 4}};
  for (const auto& [x, y, width, height] : tiles) {
    ByteImage tile = ByteImage(width, height).MoveTo(x, y);
    buffer_t query = {};
    ASSERT_EQ(resize_image_bilinear(&query, 50, 40, 1, 31, 23, 1, tile.buffer()), kSuccess);
    ByteImage part = ByteImage(query.extent[0], query.extent[1])
                         .MoveTo(query.min[0], query.min[1])
                         .Generate(whole);
    ASSERT_EQ(resize_image_bilinear(part.buffer(), 50, 40, 1, 31, 23, 1, tile.buffer()), kSuccess);
    EXPECT_EQ(
        tile.Mismatch([&](int x, int y, int c) { return PlainResize(whole, 31, 23, x, y, c); }),
        "");
  }
}

using Matrix = std::array<float, 6>;

ByteImage Warp(ByteImage source, const Matrix& m, ByteImage target) {
  auto matrix = TestImage<float>(3, 2).Generate([&](int x, int y, int) { return m[3 * y + x]; });
  EXPECT_EQ(affine(source.buffer(), matrix.buffer(), target.buffer()), kSuccess);
  return target;
}

TEST(Affine, EqualsThePerPixelFormEvenForWildMatrices) {
  const ByteImage source = ByteImage(23, 17, 3, Storage::kRowPlanar).Randomize(4);
  for (const Matrix& m : {Matrix{0.98f, -0.17f, 1.3f, 0.17f, 0.98f, -2.1f}, Matrix{},
                          Matrix{1e30f, 0, 0, 0, -1e30f, 0}, Matrix{NAN, 0, 0, 0, 1, 0}}) {
    const auto position = [&](int d, int x, int y) {
      const float* row = &m[3 * d];
      const float offset = ((row[1] + row[0]) * 0.5f + row[2]) - 0.5f;
      const float p = 32 * offset + (32 * row[1] * y + 32 * row[0] * x);
      return p > 0 ? int(std::min(p, 32.0f * source.range(d).extent() - 33)) : 0;
    };
    for (int width : {1, 3, 29}) {
      const ByteImage warped = Warp(source, m, ByteImage(width, 21, 3).MoveTo(-1, -2));
      EXPECT_EQ(warped.Mismatch([&](int x, int y, int c) {
        const auto [x0, fx] = std::div(position(0, x, y), 32);
        const auto [y0, fy] = std::div(position(1, x, y), 32);
        return ((32 - fx) * (32 - fy) * source(x0, y0, c) + fx * (32 - fy) * source(x0 + 1, y0, c) +
                (32 - fx) * fy * source(x0, y0 + 1, c) + fx * fy * source(x0 + 1, y0 + 1, c)) /
               1024;
      }),
                "");
    }
  }
}

TEST(Affine, TruncatesAndStopsShortOfTheLastPixel) {
  const ByteImage step = ByteImage(2, 2, 3).Generate([](int x, int, int) { return 255 * x; });
  EXPECT_EQ(Warp(step, {1, 0, 0, 0, 1, 0}, step)(1, 0), 247);
  EXPECT_EQ(Warp(step, {1, 0, 0.5f, 0, 1, 0}, step)(0, 0), 127);
}

// One task per output row.
TEST(Affine, WarpsEachRowInATaskOfItsOwn) {
  const ByteImage source = ByteImage(9, 8, 3).Randomize(4);
  const LoopWatch loops;
  Warp(source, {0.98f, -0.17f, 1.3f, 0.17f, 0.98f, -2.1f}, ByteImage(6, 5, 3));
  EXPECT_THAT(loops.task_counts(), ElementsAre(5));
}

ByteImage Turn(ByteImage source, int left, int top, float degrees, ByteImage target) {
  EXPECT_EQ(
      crop_and_rotate_uint8_planar(source.buffer(), source.range(0).extent(),
                                   source.range(1).extent(), left, top, degrees, target.buffer()),
      kSuccess);
  return target;
}

TEST(CropAndRotate, EqualsThePerPixelFormAndRepeatsTheEdges) {
  const ByteImage source = ByteImage(70, 67, 3).Randomize(5);
  for (float degrees : {0.0f, 90.0f, 180.0f, 270.0f, 45.0f, NAN}) {
    for (int left : {-200, -2, 9, 200}) {
      const ByteImage turned =
          Turn(source, left, -3, degrees, ByteImage(75, 73, 5).MoveTo(-1, 1, -1));
      EXPECT_EQ(turned.Mismatch([&](int x, int y, int c) {
        const int u = x + left;
        const int v = y - 3;
        if (degrees == 0) return source.Clamped(u, v, c);
        if (degrees == 90) return source.Clamped(v, 66 - u, c);
        if (degrees == 180) return source.Clamped(69 - u, 66 - v, c);
        return degrees == 270 ? source.Clamped(69 - v, u, c) : source.Clamped(x, y, c);
      }),
                "")
          << degrees << " degrees, left " << left;
    }
  }
}

// Channel after channel: an upright turn in one task per row, a sideways one in one task per
// column; an unknown angle on the calling thread.
TEST(CropAndRotate, TurnsEachChannelInItsOwnLoop) {
  const ByteImage source = ByteImage(9, 8, 3).Randomize(5);
  const struct {
    float degrees;
    std::vector<int> task_counts;
  } cases[] = {{0, {5, 5, 5}}, {180, {5, 5, 5}}, {90, {7, 7, 7}}, {270, {7, 7, 7}}, {45, {}}};
  for (const auto& turn : cases) {
    const LoopWatch loops;
    Turn(source, 1, 2, turn.degrees, ByteImage(7, 5, 3));
    EXPECT_EQ(loops.task_counts(), turn.task_counts) << turn.degrees << " degrees";
  }
}

TEST(CropAndRotate, FourQuarterTurnsAreTheIdentity) {
  const ByteImage source = ByteImage(37, 5, 3).Randomize(6);
  ByteImage image = source;
  for (int i = 0; i < 4; ++i) {
    image = Turn(image, 0, 0, 90, ByteImage(image.range(1).extent(), image.range(0).extent(), 3));
    EXPECT_EQ(image.pixels() == source.pixels(), i == 3);
  }
}

}  // namespace
}  // namespace pictor::pipelines
