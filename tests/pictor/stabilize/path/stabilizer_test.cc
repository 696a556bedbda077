#include "pictor/stabilize/path/stabilizer.h"

#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "pictor/stabilize/path/warp_points.h"
#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::vector<CameraMotion> Shaky(int n, int seed, float drift = 0) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> jitter(-6, 6);
  std::vector<CameraMotion> motions;
  for (int i = 0; i < n; ++i) {
    const float dx = jitter(random) + drift;
    const float dy = jitter(random);
    CameraMotion motion;
    *motion.mutable_translation() = TranslationAdapter::FromParameters(dx, dy);
    *motion.mutable_linear_similarity() = LinearSimilarityAdapter::FromParameters(dx, dy, 1, 0);
    *motion.mutable_affine() = AffineAdapter::From(motion.linear_similarity());
    *motion.mutable_homography() = HomographyAdapter::From(motion.linear_similarity());
    motions.push_back(motion);
  }
  return motions;
}

StabilizerOptions WithoutFilter() {
  StabilizerOptions options;
  options.set_apply_motion_filter(false);
  return options;
}

struct Output {
  std::vector<std::unique_ptr<CropTransform>> crops;
  std::vector<std::unique_ptr<StabilizedCameraPathFrame>> path_frames;
  std::vector<std::unique_ptr<CameraMotion>> motions;
};

Output Stabilize(const StabilizerOptions& options, const std::vector<CameraMotion>& motions) {
  Stabilizer stabilizer(options, kWidth, kHeight);
  for (const CameraMotion& motion : motions) stabilizer.AddCameraMotion(motion);
  Output out;
  stabilizer.ProcessFrames(true, &out.crops, &out.path_frames, &out.motions);
  return out;
}

TEST(Stabilizer, HandsOutOneCropPerFrameWithBatchBoundaries) {
  const std::vector<CameraMotion> motions = Shaky(90, 2, 4);
  const Output out = Stabilize(WithoutFilter(), motions);
  ASSERT_EQ(out.crops.size(), 90u);
  ASSERT_EQ(out.path_frames.size(), 90u);
  ASSERT_EQ(out.motions.size(), 90u);
  EXPECT_TRUE(out.crops.front()->clip_boundary());
  EXPECT_TRUE(out.crops.back()->clip_boundary());
  int boundaries = 0;
  for (const auto& crop : out.crops) {
    boundaries += crop->clip_boundary();
    EXPECT_FLOAT_EQ(crop->crop_scale_x(), 0.75f);
    EXPECT_TRUE(HomographyAdapter::IsAffine(crop->transform()));
  }
  // At most one further batch boundary per 60 frames, at least none.
  EXPECT_GE(boundaries, 2);
  EXPECT_LE(boundaries, 2 + 90 / 4);
  for (int i = 0; i < 90; ++i) {
    EXPECT_EQ(out.motions[i]->translation().dx(), motions[i].translation().dx()) << i;
  }
}

TEST(Stabilizer, FlushingNothingHandsOutNothing) {
  Stabilizer stabilizer(WithoutFilter(), kWidth, kHeight);
  std::vector<std::unique_ptr<CropTransform>> crops;
  stabilizer.ProcessFrames(true, &crops, nullptr, nullptr);
  EXPECT_TRUE(crops.empty());
}

TEST(Stabilizer, StreamsInBatchesWithLookAhead) {
  const std::vector<CameraMotion> motions = Shaky(80, 5);
  Stabilizer stabilizer(WithoutFilter(), kWidth, kHeight);
  std::vector<std::unique_ptr<CropTransform>> crops;
  for (int i = 0; i < 40; ++i) stabilizer.AddCameraMotion(motions[i]);
  stabilizer.ProcessFrames(false, &crops, nullptr, nullptr);
  const size_t first_batch = crops.size();
  EXPECT_LT(first_batch, 40u);
  for (int i = 40; i < 80; ++i) stabilizer.AddCameraMotion(motions[i]);
  stabilizer.ProcessFrames(true, &crops, nullptr, nullptr);
  EXPECT_EQ(crops.size(), 80u);
}

TEST(Stabilizer, ALoopClosesWithSmallResidualMotion) {
  // A camera that shakes about one place: the closed loop's path frames move little.
  StabilizerOptions options = WithoutFilter();
  options.set_close_loop(true);
  options.set_clip_size(-1);
  const Output out = Stabilize(options, Shaky(40, 8));
  ASSERT_EQ(out.crops.size(), 40u);
  std::vector<const StabilizedCameraPathFrame*> frames;
  for (const auto& frame : out.path_frames) frames.push_back(frame.get());
  EXPECT_TRUE(IsLoopMotionSmall(frames));

  StabilizerOptions refused = WithoutFilter();
  refused.set_close_loop(true);
  EXPECT_DEATH(Stabilizer(refused, kWidth, kHeight), "Set clip_size to -1.");
}

TEST(Stabilizer, LargeLoopMotionIsNotSmall) {
  EXPECT_TRUE(IsLoopMotionSmall({}));
  StabilizedCameraPathFrame still;
  still.set_frame_width(600);
  still.set_frame_height(800);
  *still.mutable_stabilized_homography() = Homography();
  EXPECT_TRUE(IsLoopMotionSmall({&still, &still}));
  StabilizedCameraPathFrame moved = still;
  moved.mutable_stabilized_homography()->set_h_02(60);
  moved.mutable_stabilized_homography()->set_h_12(80);
  // Each frame contributes 100 pixels; the diagonal is 1000.
  EXPECT_FLOAT_EQ(AccumulatedGridDisplacement({&moved, &moved}, true), 200);
  EXPECT_FALSE(IsLoopMotionSmall({&moved}));
  EXPECT_TRUE(IsLoopMotionSmall({&still, &still, &moved}) == false);
}

TEST(WarpPoints, InteriorGridSitsAtTheSixths) {
  const auto* points = WarpPointsLUT::GetWarpPoints(600, 300, true);
  ASSERT_EQ(points->size(), 16u);
  EXPECT_NEAR((*points)[0].x, 100, 1e-3);
  EXPECT_NEAR((*points)[0].y, 50, 1e-3);
  EXPECT_NEAR((*points)[15].x, 400, 1e-3);
  EXPECT_NEAR((*points)[15].y, 200, 1e-3);
  EXPECT_EQ(WarpPointsLUT::GetWarpPoints(600, 300, true), points);
  EXPECT_EQ(WarpPointsLUT::GetWarpPoints(600, 300, false)->size(), 36u);

  StabilizedCameraPathFrame frame;
  frame.set_frame_width(600);
  frame.set_frame_height(300);
  *frame.mutable_stabilized_motion() = AffineAdapter::FromParameters(3, 4, 1, 0, 0, 1);
  EXPECT_FLOAT_EQ(AccumulatedGridDisplacement({&frame}, false), 5);
}

}  // namespace
}  // namespace video::stabilization
