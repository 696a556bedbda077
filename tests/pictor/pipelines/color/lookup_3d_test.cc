#include "pictor/pipelines/color/lookup_3d.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/pipelines/allocation_watch.h"
#include "tests/support/pipelines/loop_watch.h"
#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

using ::testing::ElementsAre;

ByteImage Table(int width = 17) { return ByteImage(width, 289, 3, Storage::kInterleaved); }

ByteImage GrayRamp() {
  return ByteImage(256, 1, 3).Generate([](int x, int, int) { return x; });
}

int PlainLookup(const ByteImage& table, Rgb color, int c) {
  int sum = 0;
  for (int corner = 0; corner < 8; ++corner) {
    int weight = 1;
    Rgb cell;
    for (int axis : kThreeChannels) {
      const int upper = corner >> axis & 1;
      cell[axis] = color[axis] / 16 + upper;
      weight *= upper ? color[axis] % 16 : 16 - color[axis] % 16;
    }
    sum += weight * table(cell[0], cell[1] + 17 * cell[2], c);
  }
  return sum / 4096;
}

TEST(Lookup3d, EqualsTheSumOverEightCorners) {
  ByteImage photo = ByteImage(203, 51, 3, Storage::kRowPlanar).Randomize(1);
  for (int lowest : {0, 255}) {
    ByteImage table = Table().Randomize(2, lowest, 255);
    ByteImage result(201, 50, 3);
    ASSERT_EQ(apply_3d_lookup_planar(photo.buffer(), table.buffer(), result.buffer()), 0);
    EXPECT_EQ(result.Mismatch(
                  [&](int x, int y, int c) { return PlainLookup(table, photo.Color(x, y), c); }),
              "");
  }
}

// A photo this large is looked up through tables summed further along blue.
TEST(Lookup3d, EqualsTheSumOverEightCornersOnALargePhoto) {
  ByteImage photo = ByteImage(331, 200, 3).Randomize(5);
  ByteImage look = Table(34).Randomize(6);
  ByteImage second = Table().Generate([&](int x, int y, int c) { return look(x + 17, y, c); });
  ByteImage result(331, 200, 3);
  ASSERT_EQ(apply_3d_lookup_planar(photo.buffer(), second.buffer(), result.buffer()), 0);
  EXPECT_EQ(result.Mismatch(
                [&](int x, int y, int c) { return PlainLookup(second, photo.Color(x, y), c); }),
            "");
  // At strength 1 a look is its second table.
  ASSERT_EQ(apply_two_3d_lookup_planar(photo.buffer(), look.buffer(), 1, false, result.buffer()),
            0);
  EXPECT_EQ(result.Mismatch(
                [&](int x, int y, int c) { return PlainLookup(second, photo.Color(x, y), c); }),
            "");
}

TEST(Lookup3d, AnIdentityTableLowersOnlyTheTopLevels) {
  ByteImage table = Table().Generate([](int x, int y, int c) {
    return std::min(16 * Rgb{x, y % 17, y / 17}[c], 255);
  });
  ByteImage ramp = GrayRamp();
  ByteImage result = ramp;
  ASSERT_EQ(apply_3d_lookup_planar(ramp.buffer(), table.buffer(), result.buffer()), 0);
  EXPECT_EQ(result.Mismatch([](int x, int, int) { return x <= 240 ? x : x - 1; }), "");
}

TEST(TwoLookLookup, MixesFromNoEffectThroughTheFirstLookToTheSecond) {
  ByteImage photo = ByteImage(33, 19, 3).MoveTo(-4, 7).Randomize(3);
  ByteImage look = Table(34).Randomize(4);
  const std::pair<float, int> weights[] = {{0, 0}, {0.49f, 249}, {0.5f, 0}, {0.8f, 153}, {1, 255}};
  for (bool is_grayscale : {false, true}) {
    for (const auto& mix : weights) {
      const ByteImage mixed = Table().Generate([&](int x, int y, int c) {
        if (mix.first >= 0.5f) return PlainBlend(look(x, y, c), look(x + 17, y, c), mix.second);
        const float level[] = {x / 16.0f, y % 17 / 16.0f, y / 17 / 16.0f};
        const float gray = level[0] * 0.3f + level[1] * 0.59f + level[2] * 0.11f;
        return PlainBlend(int((is_grayscale ? gray : level[c]) * 255 + 0.5f), look(x, y, c),
                          mix.second);
      });
      // A result as narrow as a crop may make it.
      for (const int width : {17, 3}) {
        ByteImage result = ByteImage(width, 9, 3).MoveTo(-1, 8);
        ASSERT_EQ(apply_two_3d_lookup_planar(photo.buffer(), look.buffer(), mix.first, is_grayscale,
                                             result.buffer()),
                  0);
        EXPECT_EQ(result.Mismatch([&](int x, int y, int c) {
          return PlainLookup(mixed, photo.Color(x, y), c);
        }),
                  "")
            << "strength " << mix.first;
      }
    }
  }
}

TEST(TwoLookLookup, StrengthZeroIsNearlyTheIdentity) {
  ByteImage ramp = GrayRamp();
  ByteImage result = ramp;
  ASSERT_EQ(
      apply_two_3d_lookup_planar(ramp.buffer(), Table(34).buffer(), 0, false, result.buffer()), 0);
  for (auto [in, out] : {std::pair{0, 0}, {17, 17}, {128, 128}, {144, 143}, {255, 254}}) {
    EXPECT_EQ(result.Color(in, 0), (Rgb{out, out, out}));
  }
}

// The mixed table is the one intermediate; each channel of it, and then of the result, is a loop of
// its own, a task per row.
TEST(TwoLookLookup, MixesAndLooksUpEachChannelInALoopOfItsOwn) {
  ByteImage photo = ByteImage(40, 23, 3).Randomize(5);
  ByteImage result = ByteImage(40, 23, 3);
  const AllocationWatch allocations;
  const LoopWatch loops;
  ASSERT_EQ(apply_two_3d_lookup_planar(photo.buffer(), Table(34).Randomize(6).buffer(), 0.3f, false,
                                       result.buffer()),
            0);
  EXPECT_THAT(allocations.requested_bytes(), ElementsAre(17 * 289 * 3 + 1));
  EXPECT_THAT(loops.task_counts(), ElementsAre(289, 289, 289, 23, 23, 23));
}

}  // namespace
}  // namespace pictor::pipelines
