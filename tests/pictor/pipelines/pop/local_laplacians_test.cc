#include "pictor/pipelines/pop/local_laplacians.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_map>

#include "pictor/pipelines/pop/extern_stages.h"
#include "pictor/pipelines/pop/local_laplacian/remapping.h"
#include "platform/android/host_log.h"
#include "tests/support/pipelines/allocation_watch.h"
#include "tests/support/pipelines/loop_watch.h"
#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct Curves {
  std::vector<int> Row(int k, int first, int step, int length) const {
    Stage<uint8_t> lookup;
    EXPECT_EQ(RemappingCurves(count, sigma, alpha, beta).Tabulate(lookup), 0);
    std::vector<int> row;
    for (int i = 0; i < length; ++i) row.push_back(lookup(first + i * step, k));
    return row;
  }

  int count = 10;
  float sigma = 0.4f, alpha = 2, beta = 1.5f;
};

// The filter as a recursion over single pixels, each defined at every coordinate.
class PlainFilter {
 public:
  PlainFilter(const ByteImage& image, LocalLaplacians member, Curves curves)
      : image_(image), member_(member), intervals_(curves.count - 1) {
    for (int k = 0; k < curves.count; ++k) lookup_.push_back(curves.Row(k, 0, 1, 256));
  }

  int Output(int level, int x, int y) {
    return Remember(kOutput, level, x, y, [&] {
      const int position = Gaussian(kInput, level, x, y) * intervals_;
      const int k = std::min(position / 255, intervals_ - 1);
      const int weight = position - 255 * k;
      if (level == member_.pyramid_levels - 1) {
        return PlainBlend(Gaussian(k, level, x, y), Gaussian(k + 1, level, x, y), weight);
      }
      const auto detail = [&](int curve) {
        return Gaussian(curve, level, x, y) -
               Up(x, y, [&](int u, int v) { return Gaussian(curve, level + 1, u, v); });
      };
      const int mixed = std::lround((detail(k) * (255 - weight) + detail(k + 1) * weight) / 255.0);
      return std::clamp(Up(x, y, [&](int u, int v) { return Output(level + 1, u, v); }) + mixed, 0,
                        255);
    });
  }

 private:
  static constexpr int kInput = -1;
  static constexpr int kOutput = -2;

  int Gaussian(int curve, int level, int x, int y) {
    if (curve != kInput && level <= member_.remapping_level) {
      const int input = Gaussian(kInput, level, x, y);
      return level == member_.remapping_level ? lookup_[curve][input] : input;
    }
    if (level == 0) return image_.Clamped(x, y);
    // Pixels wholly to one side of the image are all alike, which keeps the recursion small.
    x = std::clamp(x, -3, (image_.range(0).last >> level) + 3);
    y = std::clamp(y, -3, (image_.range(1).last >> level) + 3);
    return Remember(curve, level, x, y, [&] {
      const auto column = [&](int u) {
        return PlainBlend(Gaussian(curve, level - 1, u, 2 * y),
                          Gaussian(curve, level - 1, u, 2 * y + 1), 127);
      };
      return PlainBlend(column(2 * x), column(2 * x + 1), 127);
    });
  }

  template <class Coarse>
  static int Up(int x, int y, Coarse coarse) {
    const auto far = [](int t) { return (t >> 1) + (t % 2 == 0 ? -1 : 1); };
    const auto column = [&](int u) { return PlainBlend(coarse(u, y >> 1), coarse(u, far(y)), 64); };
    return PlainBlend(column(x >> 1), column(far(x)), 64);
  }

  template <class Compute>
  int Remember(int pyramid, int level, int x, int y, Compute compute) {
    const int64_t key = ((int64_t{pyramid} * 16 + level) * 65536 + x) * 65536 + y;
    const auto found = known_.find(key);
    return found != known_.end() ? found->second : known_.emplace(key, compute()).first->second;
  }

  const ByteImage& image_;
  LocalLaplacians member_;
  int intervals_;
  std::vector<std::vector<int>> lookup_;
  std::unordered_map<int64_t, int> known_;
};

int Apply(LocalLaplacians member, buffer_t* input, int width, int height, buffer_t* result,
          Curves curves = {}) {
  return member(input, width, height, curves.count, curves.sigma, curves.alpha, curves.beta,
                result);
}

// Slow waves under noise, so that every level has detail and spans many curves.
ByteImage Scene(int width, int height) {
  const ByteImage noise = ByteImage(width, height).Randomize(1, 0, 90);
  return ByteImage(width, height).Generate([&](int x, int y, int) {
    return noise(x, y) + 82 + 82 * std::sin(x / 9.0) * std::cos(y / 13.0);
  });
}

std::string Name(LocalLaplacians member) {
  return std::to_string(member.remapping_level) + "_" + std::to_string(member.pyramid_levels);
}

TEST(LocalLaplacians, EveryMemberEqualsThePlainRecursionAlsoBeyondTheImage) {
  const struct {
    ByteImage image, result;
    Curves curves;
  } cases[] = {{Scene(139, 21), ByteImage(151, 27).MoveTo(-5, -3), {}},
               {Scene(7, 37), ByteImage(7, 37), {3, 0.3f, 0.5f, 1}},
               {Scene(17, 5), ByteImage(16, 16).MoveTo(5001, -4000), {}}};
  for (LocalLaplacians member : kLocalLaplacianFamily) {
    for (auto [image, result, curves] : cases) {
      ASSERT_EQ(Apply(member, image.buffer(), image.range(0).extent(), image.range(1).extent(),
                      result.buffer(), curves),
                0);
      PlainFilter plain(image, member, curves);
      EXPECT_EQ(result.Mismatch([&](int x, int y, int) { return plain.Output(0, x, y); }), "")
          << Name(member);
    }
  }
}

TEST(LocalLaplacians, ATileFromItsQueriedInputEqualsThatRegionOfTheWhole) {
  ByteImage image = Scene(401, 303);
  for (LocalLaplacians member : {local_laplacians_0_1, local_laplacians_0_2, local_laplacians_0_5,
                                 local_laplacians_1_6, local_laplacians_3_8}) {
    ByteImage whole = image;
    ByteImage tile = ByteImage(21, 17).MoveTo(199, 141);
    buffer_t needed = {};
    ASSERT_EQ(Apply(member, image.buffer(), 401, 303, whole.buffer()), 0);
    ASSERT_EQ(Apply(member, &needed, 401, 303, tile.buffer()), 0);
    ByteImage part = ByteImage(needed.extent[0], needed.extent[1]);
    part.MoveTo(needed.min[0], needed.min[1]).Generate(image);
    ASSERT_EQ(Apply(member, part.buffer(), 401, 303, tile.buffer()), 0);
    EXPECT_EQ(tile.Mismatch(whole), "") << Name(member);
  }
}

TEST(LocalLaplacians, LeavesAConstantImageAloneButForTheCurvesAtLevelZero) {
  for (LocalLaplacians member : kLocalLaplacianFamily) {
    for (int value : {0, 14, 100, 213, 255}) {
      ByteImage image = ByteImage(16, 16).Fill(value);
      ByteImage result(16, 16);
      ASSERT_EQ(Apply(member, image.buffer(), 16, 16, result.buffer()), 0);
      EXPECT_THAT(result.pixels(), ::testing::Each(result(0, 0)));
      EXPECT_NEAR(result(0, 0), value, member.remapping_level == 0 ? 2 : 0) << Name(member);
    }
  }
}

TEST(LocalLaplacians, AsksForWhatWholeVectorsAndStripsWouldReadWithinTheImage) {
  const struct {
    LocalLaplacians member;
    int width, height;
    Interval columns, rows;
    const char* input;
  } cases[] = {
      {local_laplacians_0_1, 640, 480, {100, 299}, {50, 149}, "100..299 x 50..149"},
      {local_laplacians_0_2, 640, 480, {100, 299}, {50, 149}, "98..301 x 48..151"},
      // A short result: the first level and the result are asked for as whole 16-pixel vectors and
      // strips, which end on their last pixel.
      {local_laplacians_0_2, 640, 480, {100, 103}, {50, 53}, "74..105 x 24..55"},
      {local_laplacians_0_1, 640, 480, {100, 103}, {50, 53}, "100..103 x 38..53"},
      {local_laplacians_0_1, 640, 480, {100, 103}, {5, 8}, "100..103 x 0..8"},
      {local_laplacians_0_4, 640, 480, {100, 299}, {50, 149}, "80..319 x 32..167"},
      {local_laplacians_0_8, 640, 480, {100, 299}, {50, 149}, "0..639 x 0..479"},
      {local_laplacians_1_6, 4000, 3000, {1000, 1255}, {600, 727}, "928..1343 x 512..799"},
      {local_laplacians_2_10, 100000, 80000, {5000, 5009}, {5118, 5118}, "3584..6143 x 4096..6143"},
      {local_laplacians_5_10, 1000, 0, {5000, 5009}, {5000, 5009}, "999..999 x 0..0"},
  };
  for (const auto& known : cases) {
    buffer_t input = {};
    buffer_t result = QueryOf({known.columns, known.rows});
    ASSERT_EQ(Apply(known.member, &input, known.width, known.height, &result), 0);
    EXPECT_EQ(RegionOf(input), known.input);
  }
}

// Every input and remapped level is computed over all that the top level depends on, beyond the
// image too, so its tasks and buffers depend only on the result region and the depth: x and y
// below are the stored regions, widened downwards to 32 (16 at the top), and each request has one
// spare byte.
TEST(LocalLaplacians, ComputesEveryLevelOverItsWholeFootprint) {
  const struct {
    const char* name;
    Interval columns, rows;
    int width, height, curves;
    std::vector<size_t> requests;
    std::vector<int> task_counts;
  } cases[] = {
      {"a tile inside the image",
       {1000, 1255},
       {600, 727},
       4000,
       3000,
       8,
       {208 * 144 + 1, 104 * 72 + 1, 52 * 36 + 1, 32 * 32 + 1, 16 * 16 + 1, 256 * 8 + 1,
        104 * 72 * 8 + 1, 52 * 36 * 8 + 1, 32 * 32 * 8 + 1, 16 * 16 * 8 + 1, 16 * 16 + 1,
        21 * 16 + 1, 36 * 20 + 1, 68 * 36 + 1, 130 * 66 + 1},
       {9, 5, 3, 2, 1, 8, 8, 8, 8, 8, 1, 1, 2, 3, 5, 8}},
      {"a whole image of 16 x 16",
       {0, 15},
       {0, 15},
       16,
       16,
       2,
       {80 * 80 + 1, 40 * 40 + 1, 32 * 32 + 1, 32 * 32 + 1, 16 * 16 + 1, 256 * 2 + 1,
        40 * 40 * 2 + 1, 32 * 32 * 2 + 1, 32 * 32 * 2 + 1, 16 * 16 * 2 + 1, 16 * 16 + 1,
        16 * 16 + 1, 16 * 16 + 1, 16 * 16 + 1, 16 * 16 + 1},
       {5, 3, 2, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& known : cases) {
    buffer_t query = {};
    buffer_t result_query = QueryOf({known.columns, known.rows});
    ASSERT_EQ(Apply(local_laplacians_1_6, &query, known.width, known.height, &result_query), 0);
    ByteImage input = Scene(query.extent[0], query.extent[1]);
    input.MoveTo(query.min[0], query.min[1]);
    ByteImage result(known.columns.extent(), known.rows.extent());
    result.MoveTo(known.columns.first, known.rows.first);

    const AllocationWatch allocations;
    const LoopWatch loops;
    ASSERT_EQ(Apply(local_laplacians_1_6, input.buffer(), known.width, known.height,
                    result.buffer(), {known.curves}),
              0);
    EXPECT_THAT(allocations.requested_bytes(), ElementsAreArray(known.requests)) << known.name;
    EXPECT_THAT(loops.task_counts(), ElementsAreArray(known.task_counts)) << known.name;
  }
}

// Buffers are numbered by allocation: the input pyramid from level 1 up, the lookup, the remapped
// pyramids from their lowest level up, the output pyramid from the top level down.
TEST(LocalLaplacians, ReleasesBuffersAfterTheirLastReaderAndOnFailureNewestFirst) {
  const struct {
    LocalLaplacians member;
    int refused;
    std::vector<int> freed;
  } cases[] = {
      // After each output level; then the lookup, remapped level 1 and output level 1.
      {local_laplacians_0_9, -1, {7, 6,  16, 17, 5,  15, 18, 4,  14, 19, 3, 13, 20,
                                  2, 12, 21, 1,  11, 22, 0,  10, 23, 8,  9, 24}},
      // Input level 1, the lookup and output level 1 last.
      {local_laplacians_1_6, -1, {4, 3, 9, 10, 2, 8, 11, 1, 7, 12, 6, 13, 0, 5, 14}},
      // The lookup after output level 1, its last reader.
      {local_laplacians_2_7, -1, {5, 4, 10, 11, 3, 9, 12, 2, 8, 13, 7, 14, 1, 6, 15, 0, 16}},
      {local_laplacians_3_8,
       -1,
       {6, 5, 11, 12, 4, 10, 13, 3, 9, 14, 8, 15, 2, 7, 16, 1, 17, 0, 18}},
      // Remapped level 1 refused: the lookup, then the input pyramid from the top.
      {local_laplacians_0_9, 9, {8, 7, 6, 5, 4, 3, 2, 1, 0}},
      // Output level 3 refused, after two levels were released.
      {local_laplacians_1_6, 12, {4, 3, 9, 10, 11, 8, 7, 6, 5, 2, 1, 0}},
  };
  ByteImage image = Scene(16, 16);
  for (const auto& known : cases) {
    ByteImage result(16, 16);
    const AllocationWatch watch(known.refused);
    EXPECT_EQ(Apply(known.member, image.buffer(), 16, 16, result.buffer(), {2}),
              known.refused < 0 ? kSuccess : kOutOfMemory);
    EXPECT_THAT(watch.freed_requests(), ElementsAreArray(known.freed))
        << Name(known.member) << " refusing " << known.refused;
  }
}

// A size of 0 has no edge pixel to repeat: the image is taken as one column or row wide, so that
// nothing before the input's first pixel is read.
TEST(LocalLaplacians, TakesAnImageWithoutColumnsOrRowsAsOneWide) {
  for (LocalLaplacians member :
       {local_laplacians_1_6, local_laplacians_4_9, local_laplacians_5_10}) {
    for (auto [width, height] : {std::pair{1, 20}, {20, 1}}) {
      ByteImage image = Scene(width, height);
      ByteImage expected(16, 16), found(16, 16);
      ASSERT_EQ(Apply(member, image.buffer(), width, height, expected.buffer()), 0);
      ASSERT_EQ(Apply(member, image.buffer(), width == 1 ? 0 : width, height == 1 ? 0 : height,
                      found.buffer()),
                0);
      EXPECT_EQ(found.Mismatch(expected), "") << Name(member) << " " << width << " x " << height;
    }
  }
}

TEST(LocalLaplacians, WidensTheResultsColumnsOnlyForAWideInput) {
  for (auto [width, region] : {std::pair{640, "-8..7 x -8..7"}, {15, "0..7 x -8..7"}}) {
    buffer_t input = QueryOf({Interval::FromZero(width)});
    buffer_t result = QueryOf({{0, 7}, {0, 7}});
    ASSERT_EQ(Apply(local_laplacians_0_3, &input, 640, 480, &result), 0);
    EXPECT_EQ(RegionOf(result), region);
  }
}

TEST(LocalLaplacians, ToleratesTooFewCurvesAndRefusesTooMany) {
  ByteImage image = Scene(16, 16);
  ByteImage result = image;
  for (int count : {1, 0, INT32_MIN}) {
    EXPECT_EQ(Apply(local_laplacians_1_6, image.buffer(), 16, 16, result.buffer(), {count}), 0);
  }
  const host::LogCapture log;
  const AllocationWatch watch;
  EXPECT_EQ(Apply(local_laplacians_1_6, image.buffer(), 16, 16, result.buffer(), {8388608}),
            kAllocationTooLarge);
  EXPECT_TRUE(log.Contains("remapping_lookup"));
  EXPECT_EQ(watch.live_blocks(), 0u);
}

TEST(RemappingCurves, HoldTheKnownEntries) {
  const Curves pop;
  EXPECT_THAT(pop.Row(0, 0, 32, 8), ElementsAre(0, 10, 40, 90, 141, 189, 237, 255));
  EXPECT_THAT(pop.Row(5, 0, 32, 8), ElementsAre(0, 28, 82, 121, 139, 144, 166, 208));
  EXPECT_THAT(pop.Row(9, 0, 32, 8), ElementsAre(0, 0, 19, 67, 115, 166, 216, 245));
  const Curves boost = {8, 0.3f, 0.5f, 1};
  EXPECT_THAT(boost.Row(0, 0, 1, 16),
              ElementsAre(0, 8, 12, 15, 17, 19, 21, 23, 24, 26, 27, 29, 30, 31, 32, 33));
  EXPECT_THAT(boost.Row(7, 240, 1, 16), ElementsAre(221, 222, 223, 224, 225, 227, 228, 230, 231,
                                                    233, 235, 237, 239, 242, 246, 255));
  EXPECT_THAT((Curves{8, 0, 1, 1}.Row(1, 10, 1, 4)), ElementsAre(9, 10, 12, 13));
  EXPECT_THAT((Curves{1}.Row(1, 0, 1, 256)), ::testing::Each(0));
}

TEST(RemappingCurves, PlaceEachValueBetweenTwoCurves) {
  constexpr int kUnknown = -1;  // Three of the eight-bit weights are worked out by hand.
  const struct {
    int value, lower, weight16, weight8;
  } known[] = {{0, 0, 0, 0},
               {1, 0, 2313, kUnknown},
               {28, 0, 64764, kUnknown},
               {29, 1, 1542, kUnknown},
               {100, 3, 34695, kUnknown},
               {127, 4, 31611, kUnknown},
               {128, 4, 33924, 132},
               {254, 8, 63222, kUnknown},
               {255, 8, 65535, 255}};
  const RemappingCurves curves(10, 0.4f, 2, 1.5f);
  for (const auto& [value, lower, weight16, weight8] : known) {
    const LevelPosition& position = curves.level_position(value);
    EXPECT_EQ(position.lower, lower) << value;
    EXPECT_EQ(position.weight16, weight16) << value;
    if (weight8 != kUnknown) {
      EXPECT_EQ(position.weight8, weight8) << value;
    }
  }
  // Too few curves still leave a pair to blend.
  EXPECT_EQ(RemappingCurves(1, 0.4f, 2, 1.5f).level_position(200).lower, 0);
  // So many that value 255 lies a rounding step beyond the last curve: its weights stay on it.
  for (int count : {131, 65798}) {
    const LevelPosition top = RemappingCurves(count, 0.4f, 2, 1.5f).level_position(255);
    EXPECT_EQ(top.lower, count - 2);
    EXPECT_EQ(top.weight16, 65535) << count;
    EXPECT_EQ(top.weight8, 255) << count;
  }
}

TEST(LocalLaplacianDispatch, ChoosesDepthAndRemappingLevelByImageSize) {
  const struct {
    int width, height, offset;
    LocalLaplacians member;
  } cases[] = {{1, 1, 7, local_laplacians_0_1},        {0, 0, 7, local_laplacians_0_1},
               {800, 600, 7, local_laplacians_0_7},    {800, 600, 4, local_laplacians_2_7},
               {2048, 1536, 7, local_laplacians_0_8},  {4000, 3000, 7, local_laplacians_1_9},
               {8000, 8000, 7, local_laplacians_2_10}, {16384, 16384, 4, local_laplacians_5_10}};
  for (const auto& known : cases) {
    int levels = 0;
    NumPyramidLevels(known.width, known.height, &levels);
    EXPECT_EQ(levels, known.member.pyramid_levels);
    if (levels < 7) continue;
    ByteImage corner = Scene(std::min(known.width, 1536), std::min(known.height, 1536));
    ByteImage chosen(16, 16);
    ByteImage expected(16, 16);
    ASSERT_EQ(extern_local_laplacians(corner.buffer(), known.width, known.height, 10, 0.4f, 2, 1.5f,
                                      known.offset, chosen.buffer()),
              0);
    ASSERT_EQ(Apply(known.member, corner.buffer(), known.width, known.height, expected.buffer()),
              0);
    EXPECT_EQ(chosen.Mismatch(expected), "") << Name(known.member);
  }
}

TEST(LocalLaplacianDispatchDeathTest, AnOffsetOutOfRangeIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(extern_local_laplacians(nullptr, 9, 9, 10, 1, 1, 1, 3, nullptr),
               "Check failed: remapping_offset_from_top >= 4 ");
  EXPECT_DEATH(extern_local_laplacians(nullptr, 9, 9, 10, 1, 1, 1, 10, nullptr),
               "Check failed: remapping_offset_from_top <= 9 ");
}

}  // namespace
}  // namespace pictor::pipelines
