#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "pictor/pipelines/pop/extern_stages.h"
#include "pictor/pipelines/pop/face_protection_mask.h"
#include "pictor/pipelines/pop/pop_blender.h"
#include "pictor/pipelines/pop/pop_details.h"
#include "pictor/pipelines/pop/structure_mask.h"
#include "tests/support/pipelines/allocation_watch.h"
#include "tests/support/pipelines/loop_watch.h"
#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

constexpr float k1Over255 = 1.0f / 255;

// Among the strengths, some so small that their products fall below 2^-126, where vectors that
// flush such values to zero must still give the bytes of the formula.
TEST(PopBlender, EqualsThePerPixelForm) {
  const std::pair<float, float> strengths[] = {{0.4f, 0.0f},
                                               {0.4f, 0.3f},
                                               {0.4f, 1.1f},
                                               {0.4f, 2.0f},
                                               {1e-40f, 3e-39f},
                                               {FLT_MIN, 1.5f * FLT_MIN},
                                               {std::ldexp(1.0f, -103), std::ldexp(1.0f, -102)},
                                               {0.0f, 1e-41f},
                                               {1e-40f, 1.0f}};
  for (const auto& pair : strengths) {
    const float face_strength = pair.first, strength = pair.second;
    for (int width : {4, 133}) {
      ByteImage photo = ByteImage(width, 31, 3, Storage::kRowPlanar).Randomize(1);
      ByteImage pop = ByteImage(width, 31, 4).Randomize(2);
      ByteImage result(width, 31, 3);
      ASSERT_EQ(pop_blender(photo.buffer(), pop.buffer(), face_strength, strength, result.buffer()),
                0);
      EXPECT_EQ(result.Mismatch([&](int x, int y, int c) {
        const float weight = std::min(
            face_strength + pop(x, y, 3) * (strength - face_strength) * k1Over255, strength);
        return int(std::clamp(photo(x, y, c) + weight * (pop(x, y, c) - 128), 0.0f, 255.0f));
      }),
                "")
          << face_strength << " " << strength;
    }
  }
}

// Channel after channel, each a loop of one task per row.
TEST(PopBlender, BlendsEachChannelInItsOwnLoopOverTheRows) {
  ByteImage photo = ByteImage(7, 5, 3).Randomize(1);
  ByteImage pop = ByteImage(7, 5, 4).Randomize(2);
  ByteImage result(7, 5, 3);
  const LoopWatch loops;
  ASSERT_EQ(pop_blender(photo.buffer(), pop.buffer(), 0.4f, 1.0f, result.buffer()), 0);
  EXPECT_THAT(loops.task_counts(), ::testing::ElementsAre(5, 5, 5));
}

ByteImage FaceMask(int width, int height, const std::vector<std::array<float, 4>>& faces) {
  auto boxes = TestImage<float>(4, 3);
  for (size_t i = 0; i < 4 * faces.size(); ++i) boxes(i % 4, i / 4) = faces[i / 4][i % 4];
  ByteImage mask(width, height);
  EXPECT_EQ(pop_face_protection_mask(width, height, boxes.buffer(), faces.size(), mask.buffer()),
            0);
  return mask;
}

TEST(FaceProtectionMask, RisesWithTheDistanceFromTheNearestFace) {
  const ByteImage one = FaceMask(100, 100, {{0.25f, 0.25f, 0.75f, 0.75f}});
  EXPECT_EQ((Rgb{one(25, 75), one(80, 50), one(90, 50)}), (Rgb{0, 127, 255}));
  EXPECT_THAT(FaceMask(5, 3, {}).pixels(), ::testing::Each(255));

  // The last box is inside out, and collapses onto its left and top edges.
  const std::vector<std::array<float, 4>> faces = {
      {-0.1f, 0.2f, 0.3f, 0.4f}, {0.25f, 0.3f, 0.5f, 0.6f}, {0.9f, 0.9f, 0.8f, 0.7f}};
  EXPECT_EQ(FaceMask(141, 53, faces).Mismatch([&](int x, int y, int) {
    float nearest = 1;
    for (const auto& [left, top, right, bottom] : faces) {
      const float dx = x / 141.0f - std::max(std::min(x / 141.0f, right), left);
      const float dy = y / 53.0f - std::max(std::min(y / 53.0f, bottom), top);
      nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy) * 10);
    }
    return int(nearest * 255);
  }),
            "");
}

// The detail of the whole photo, from the two extern stages run by hand.
ByteImage PlainDetails(ByteImage photo, bool masked, int mask_width, int mask_height,
                       float strength) {
  const int width = photo.range(0).extent(), height = photo.range(1).extent();
  ByteImage luminance = ByteImage(width, height).Generate([&](int x, int y, int) {
    return photo(x, y, 1) * 0.587f + photo(x, y, 0) * 0.299f + photo(x, y, 2) * 0.114f;
  });
  ByteImage smoothed = luminance, mask = luminance;
  EXPECT_EQ(extern_local_laplacians(luminance.buffer(), width, height, 10, 0.4f, 2, 1.5f, 4,
                                    smoothed.buffer()),
            0);
  EXPECT_EQ(structure_mask(ByteImage(1, 1).buffer(), photo.buffer(), mask_height, mask_width,
                           mask.buffer()),
            0);
  return ByteImage(photo).Generate([&](int x, int y, int c) {
    const auto midtone = [](int v) {
      return 0.275f - (v * k1Over255 - 0.5f) * (v * k1Over255 - 0.5f);
    };
    const int l = luminance(x, y), s = smoothed(x, y);
    const float gain = std::min(midtone(l) * 1.2f / midtone(s), 1.25f) - 1;
    float detail = strength * (l - s + int(gain * (photo(x, y, c) - l)));
    if (masked) detail = mask(x, y) * detail * k1Over255;
    const int64_t whole = std::clamp<double>(detail, INT32_MIN, INT32_MAX);
    return std::clamp<int>(int16_t(whole + 128), 0, 255);
  });
}

TEST(PopDetails, EqualsItsStagesRunByHandWholeAndInTiles) {
  const struct {
    int width, height;
    bool masked;
    int mask_width, mask_height;
    float strength;
  } cases[] = {
      {451, 301, true, 400, 266, 2.25f}, {37, 53, true, 37, 53, 1},
      {37, 53, false, 2, 2, 900},        {16, 17, false, 2, 2, FLT_MAX},
      {16, 7001, true, 2, 400, 2.25f},  // So elongated that its working width rounds to 0.
  };
  for (const auto& known : cases) {
    ByteImage photo = ByteImage(known.width, known.height, 4).Randomize(3, 100, 150);
    const ByteImage expected =
        PlainDetails(photo, known.masked, known.mask_width, known.mask_height, known.strength);
    for (ByteImage result : {ByteImage(known.width, known.height, 3),
                             ByteImage(8, 16, 2).MoveTo(known.width - 8, 1, 2)}) {
      ASSERT_EQ(pop_details(photo.buffer(), known.masked, 4, known.strength, result.buffer()), 0);
      EXPECT_EQ(result.Mismatch(expected), "") << known.width << " x " << known.height;
    }
  }
}

// The details are written channel after channel, each in a loop over strips of 16 rows, after
// the loops of the stages before them.
TEST(PopDetails, WritesEachChannelInItsOwnLoopOverStripsOfRows) {
  ByteImage photo = ByteImage(20, 33, 3).Randomize(3);
  const auto loops_for = [&](int channels) {
    ByteImage result(20, 33, channels);
    const LoopWatch loops;
    EXPECT_EQ(pop_details(photo.buffer(), false, 7, 2.25f, result.buffer()), 0);
    return loops.task_counts();
  };
  const std::vector<int> one = loops_for(1);
  const std::vector<int> three = loops_for(3);
  ASSERT_EQ(three.size(), one.size() + 2);
  EXPECT_THAT(std::vector<int>(three.end() - 3, three.end()), ::testing::ElementsAre(3, 3, 3));
}

// Its own stages go at the end in the order they were made: the luminance (the first request),
// the mask (the third, after the face mask), the gain table and the smoothed luminance that
// follows it. The stages of the extern calls are gone by then.
TEST(PopDetails, ReleasesItsStagesInTheOrderTheyWereMade) {
  constexpr size_t kGainTableBytes = 256 * 256 * sizeof(float) + sizeof(float);
  ByteImage photo = ByteImage(20, 33, 3).Randomize(5);
  for (bool masked : {false, true}) {
    ByteImage result(20, 33, 3);
    const AllocationWatch watch;
    ASSERT_EQ(pop_details(photo.buffer(), masked, 7, 2.25f, result.buffer()), 0);
    const std::vector<size_t>& bytes = watch.requested_bytes();
    const auto table = std::find(bytes.begin() + (masked ? 3 : 1), bytes.end(), kGainTableBytes);
    ASSERT_NE(table, bytes.end());
    const int gain = static_cast<int>(table - bytes.begin());
    std::vector<int> expected = {0, gain, gain + 1};
    if (masked) expected.insert(expected.begin() + 1, 2);
    const std::vector<int>& freed = watch.freed_requests();
    ASSERT_GE(freed.size(), expected.size());
    EXPECT_EQ(std::vector<int>(freed.end() - expected.size(), freed.end()), expected)
        << (masked ? "with" : "without") << " the structure mask";
  }
}

TEST(PopDetails, FindsNoDetailInAFlatPhotoOrAtStrengthZero) {
  ByteImage result(20, 20, 3);
  ASSERT_EQ(pop_details(ByteImage(result).Fill(90).buffer(), true, 7, 2.25f, result.buffer()), 0);
  EXPECT_THAT(result.pixels(), ::testing::Each(128));
  ASSERT_EQ(pop_details(ByteImage(result).Randomize(4).buffer(), false, 9, 0, result.buffer()), 0);
  EXPECT_THAT(result.pixels(), ::testing::Each(128));
}

}  // namespace
}  // namespace pictor::pipelines
