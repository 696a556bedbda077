#include "pictor/stabilize/crop/wobble_suppression.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr float kCropScale = 0.8f;
// (151 - 1) and (91 - 1) are multiples of the spacing, so the grids need no border correction.
constexpr int kOutputWidth = 151;
constexpr int kOutputHeight = 91;

// A clip whose camera pans and rolls a little, and a crop path that exactly follows it: nothing is
// left over for the grids to correct.
struct Clip {
  explicit Clip(int num_frames) {
    AffineModel crop;
    for (int i = 0; i < num_frames; ++i) {
      const LinearSimilarityModel motion = LinearSimilarityAdapter::FromParameters(
          2 * std::sin(i * 0.7f), 1.5f * std::cos(i * 0.4f), 1 + 0.002f * std::sin(i * 0.3f),
          0.003f * std::cos(i * 0.5f));
      if (i > 0) {
        // Crop_i = residual * Crop_{i-1} * motion_i^-1 with the identity residual.
        crop = AffineAdapter::Compose(crop, AffineAdapter::Invert(AffineAdapter::From(motion)));
      }
      CropTransform transform;
      *transform.mutable_transform() = HomographyAdapter::From(crop);
      transform.set_clip_boundary(i == 0 || i == num_frames - 1);
      crops.push_back(transform);
      crop_affines.push_back(crop);
      lower.push_back(AffineAdapter::From(motion));
      homographies.push_back(HomographyAdapter::From(motion));
    }
  }

  std::vector<CropTransform> crops;
  std::vector<AffineModel> crop_affines;
  std::vector<AffineModel> lower;
  std::vector<Homography> homographies;
};

// Features that follow the homography exactly, except for `wobble` added to their flow.
RegionFlowFeatureList FeaturesOf(const Homography& motion, Vector2f wobble) {
  RegionFlowFeatureList list;
  for (int y = 10; y < kHeight; y += 20) {
    for (int x = 10; x < kWidth; x += 20) {
      const Vector2f p{static_cast<float>(x), static_cast<float>(y)};
      const Vector2f matched = HomographyAdapter::TransformPoint(motion, p) + wobble;
      RegionFlowFeature* feature = list.add_feature();
      feature->set_x(p.x);
      feature->set_y(p.y);
      feature->set_dx(matched.x - p.x);
      feature->set_dy(matched.y - p.y);
    }
  }
  return list;
}

WobbleSuppressionOptions WithoutDisplacements() {
  WobbleSuppressionOptions options;
  options.set_enable_displacements(false);
  return options;
}

// The grid of a frame whose crop path is all there is: its crop transform over the window.
void ExpectGridIsCropOf(const WarpGrid& grid, const AffineModel& crop, float tolerance) {
  const CenteredCrop window(kCropScale, kCropScale, kWidth, kHeight);
  WarpGrid regular;
  InitializeWarpGrid(&regular, kOutputWidth, kOutputHeight, 15);
  ASSERT_EQ(grid.verts.size(), regular.verts.size());
  for (size_t u = 0; u < regular.verts.size(); ++u) {
    const Vector2f v = regular.verts[u];
    const Vector2f expected = AffineAdapter::TransformPoint(
        crop, window.Map({v.x * kWidth / kOutputWidth, v.y * kHeight / kOutputHeight}));
    ASSERT_NEAR(grid.verts[u].x, expected.x, tolerance) << u;
    ASSERT_NEAR(grid.verts[u].y, expected.y, tolerance) << u;
  }
}

TEST(WobbleSuppression, WithoutResidualWobbleTheGridsAreTheCropTransforms) {
  const Clip clip(12);
  for (bool bidirectional : {false, true}) {
    WobbleSuppressionOptions options = WithoutDisplacements();
    options.set_bidirectional_warping(bidirectional);
    WobbleSuppression wobble(options, kWidth, kHeight);
    wobble.SetOutputSize(kOutputWidth, kOutputHeight);
    wobble.InitializeFromMotionModels(clip.crops, kCropScale, kCropScale, clip.lower,
                                      clip.homographies, nullptr, nullptr);
    EXPECT_THAT(wobble.key_frames(), ::testing::ElementsAre(0, 11));
    for (int f = 0; f < 12; ++f)
      ExpectGridIsCropOf(wobble.GetMappingGrid(f), clip.crop_affines[f], 1e-2);
  }
}

TEST(WobbleSuppression, FeaturesThatFollowTheCameraLeaveTheGridsAlone) {
  const Clip clip(8);
  std::vector<RegionFlowFeatureList> lists;
  for (const Homography& h : clip.homographies) lists.push_back(FeaturesOf(h, {0, 0}));
  std::vector<const RegionFlowFeatureList*> views;
  for (const auto& list : lists) views.push_back(&list);
  WobbleSuppression wobble(WobbleSuppressionOptions(), kWidth, kHeight);
  wobble.SetOutputSize(kOutputWidth, kOutputHeight);
  wobble.InitializeFromMotionModels(clip.crops, kCropScale, kCropScale, clip.lower,
                                    clip.homographies, nullptr, &views);
  for (int f = 0; f < 8; ++f)
    ExpectGridIsCropOf(wobble.GetMappingGrid(f), clip.crop_affines[f], 1e-2);
}

TEST(WobbleSuppression, MixturesOfOneHomographyWarpLikeTheHomography) {
  const Clip clip(6);
  const auto mixtures_of = [&clip](int num_models) {
    CameraMixtures mixtures;
    mixtures.row_sigma = 0.1f;
    for (const Homography& h : clip.homographies) {
      MixtureHomography mixture;
      for (int k = 0; k < num_models; ++k) *mixture.add_model() = h;
      mixtures.homography.push_back(mixture);
    }
    return mixtures;
  };
  WobbleSuppression wobble(WithoutDisplacements(), kWidth, kHeight);
  wobble.SetOutputSize(kOutputWidth, kOutputHeight);
  // Initialised again with more models per mixture, the row weights must be built anew.
  for (int num_models : {4, 10}) {
    const CameraMixtures mixtures = mixtures_of(num_models);
    const std::string log = Logged([&] {
      wobble.InitializeFromMotionModels(clip.crops, kCropScale, kCropScale, clip.lower,
                                        clip.homographies, &mixtures, nullptr);
    });
    EXPECT_THAT(log, ::testing::HasSubstr("Using mixture homographies."));
    for (int f = 0; f < 6; ++f)
      ExpectGridIsCropOf(wobble.GetMappingGrid(f), clip.crop_affines[f], 1e-2);
  }
}

TEST(WobbleSuppression, ResidualFlowMovesTheGridsBetweenKeyFrames) {
  // Every feature of the middle frames is matched 1.5 pixels further right than the camera says.
  const Clip clip(6);
  std::vector<RegionFlowFeatureList> lists;
  for (int f = 0; f < 6; ++f) {
    lists.push_back(FeaturesOf(clip.homographies[f], {f > 0 ? 1.5f : 0, 0}));
  }
  std::vector<const RegionFlowFeatureList*> views;
  for (const auto& list : lists) views.push_back(&list);
  WobbleSuppressionOptions options;
  options.set_bidirectional_warping(false);
  options.set_max_residual_displacement(0.02f);
  WobbleSuppression wobble(options, kWidth, kHeight);
  wobble.SetOutputSize(kOutputWidth, kOutputHeight);
  wobble.InitializeFromMotionModels(clip.crops, kCropScale, kCropScale, clip.lower,
                                    clip.homographies, nullptr, &views);
  // Carried forward, frame f has lost f times the residual of 1.5 pixels.
  const Vector2f centre = wobble.GetMappingGrid(2).verts[3 * 11 + 5];
  const CenteredCrop window(kCropScale, kCropScale, kWidth, kHeight);
  const Vector2f rigid = AffineAdapter::TransformPoint(
      clip.crop_affines[2],
      window.Map({75.0f * kWidth / kOutputWidth, 45.0f * kHeight / kOutputHeight}));
  EXPECT_NEAR(centre.x - rigid.x, -3, 0.2);
  EXPECT_NEAR(centre.y - rigid.y, 0, 0.2);
}

TEST(WobbleSuppression, OnlyFeaturesOfTheClipsLongerTracksMakeTheMaps) {
  // Of every frame's 192 features, 144 lie on tracks through the whole clip and are matched 1.5
  // pixels further right than the camera says; the other 48 start a track of their own in each
  // frame and are matched 1.5 pixels further left. The clip has 144 tracks of 6 frames and 288 of
  // 1, so 70 % of its tracks are at most 6 frames long: only the long ones are used.
  const int n = 6;
  const Clip clip(n);
  std::vector<RegionFlowFeatureList> lists;
  int next_short_track = 1000;
  for (int f = 0; f < n; ++f) {
    RegionFlowFeatureList list = FeaturesOf(clip.homographies[f], {0, 0});
    list.set_long_tracks(true);
    for (int i = 0; i < list.feature_size(); ++i) {
      RegionFlowFeature* feature = list.mutable_feature(i);
      const bool short_track = i % 4 == 0;
      feature->set_track_id(short_track ? next_short_track++ : i);
      if (f > 0) feature->set_dx(feature->dx() + (short_track ? -1.5f : 1.5f));
    }
    lists.push_back(list);
  }
  std::vector<const RegionFlowFeatureList*> views;
  for (const auto& list : lists) views.push_back(&list);
  WobbleSuppressionOptions options;
  options.set_bidirectional_warping(false);
  options.set_max_residual_displacement(0.02f);
  WobbleSuppression wobble(options, kWidth, kHeight);
  wobble.SetOutputSize(kOutputWidth, kOutputHeight);
  wobble.InitializeFromMotionModels(clip.crops, kCropScale, kCropScale, clip.lower,
                                    clip.homographies, nullptr, &views);
  // As with a residual of 1.5 pixels everywhere: frame 2 has lost twice that.
  const CenteredCrop window(kCropScale, kCropScale, kWidth, kHeight);
  for (int vertex : {3 * 11 + 5, 1 * 11 + 2, 5 * 11 + 8}) {
    const Vector2f v = wobble.GetMappingGrid(2).verts[vertex];
    const Vector2f rigid = AffineAdapter::TransformPoint(
        clip.crop_affines[2], window.Map({15.0f * (vertex % 11) * kWidth / kOutputWidth,
                                          15.0f * (vertex / 11) * kHeight / kOutputHeight}));
    EXPECT_NEAR(v.x - rigid.x, -3, 0.2) << vertex;
    EXPECT_NEAR(v.y - rigid.y, 0, 0.2) << vertex;
  }
}

TEST(WobbleSuppression, FramesWhoseGridWouldLeaveTheFrameBecomeKeyFrames) {
  // The crop path follows the lower model, which sees no motion, while the homographies pan by 20
  // pixels a frame.
  const int n = 10;
  std::vector<CropTransform> crops(n);
  crops.front().set_clip_boundary(true);
  crops.back().set_clip_boundary(true);
  for (CropTransform& crop : crops) *crop.mutable_transform() = Homography();
  const std::vector<AffineModel> lower(n);
  const std::vector<Homography> homographies(
      n, HomographyAdapter::From(AffineAdapter::FromParameters(20, 0, 1, 0, 0, 1)));
  WobbleSuppressionOptions options = WithoutDisplacements();
  options.set_bidirectional_warping(false);
  WobbleSuppression wobble(options, kWidth, kHeight);
  wobble.SetOutputSize(kOutputWidth, kOutputHeight);
  wobble.InitializeFromMotionModels(crops, kCropScale, kCropScale, lower, homographies, nullptr,
                                    nullptr);
  // The window's margin of 32 pixels plus int(400 * 0.075) = 30 allow three frames of drift.
  EXPECT_THAT(wobble.key_frames(), ::testing::ElementsAre(0, 4, 8, 9));
}

// The key frames by the rule itself: every point carried from the key frames on either side of a
// frame all the way to it, pass after pass until a pass adds nothing.
std::vector<int> KeyFramesCarriedPointByPoint(const WobbleSuppression& wobble,
                                              const std::vector<AffineModel>& crops,
                                              bool bidirectional, float key_frame_margin,
                                              std::vector<int> keys) {
  const int n = crops.size();
  const CenteredCrop window(kCropScale, kCropScale, kWidth, kHeight);
  std::vector<Vector2f> points;
  for (const Vector2f corner : {Vector2f{0, 0}, Vector2f{0, kHeight - 1}, Vector2f{kWidth - 1, 0},
                                Vector2f{kWidth - 1, kHeight - 1}}) {
    points.push_back(window.Map(corner));
  }
  const int margin = static_cast<int>(std::hypot(kWidth, kHeight) * key_frame_margin);
  for (bool added = true; added;) {
    added = false;
    for (int a = 1; a < n; ++a) {
      const auto after = std::lower_bound(keys.begin(), keys.end(), a);
      if (*after == a) continue;
      const int k0 = *(after - 1);
      const int k1 = *after;
      for (const Vector2f& point : points) {
        Vector2f carried = AffineAdapter::TransformPoint(crops[k0], point);
        for (int i = k0 + 1; i <= a; ++i) carried = wobble.InverseWarpPoint(carried, i);
        if (bidirectional) {
          Vector2f back = AffineAdapter::TransformPoint(crops[k1], point);
          for (int i = k1 - 1; i >= a; --i) back = wobble.WarpPoint(back, i);
          const float alpha = static_cast<float>(a - k0) / (k1 - k0);
          carried = carried * (1 - alpha) + back * alpha;
        }
        if (carried.x < -margin || carried.y < -margin || carried.x > kWidth - 1 + margin ||
            carried.y > kHeight - 1 + margin) {
          keys.insert(after, a);
          added = true;
          break;
        }
      }
    }
  }
  return keys;
}

TEST(WobbleSuppression, KeyFramesOfALongClipAreThoseOfCarryingEachPointFromItsKeyFrames) {
  // The crop path stands still while the camera pans back and forth, faster in some stretches
  // than in others, so that drift makes key frames at uneven gaps, far apart or next to each
  // other. Clip boundaries in the middle make neighbouring key frames too.
  const int n = 90;
  const std::vector<AffineModel> crop_affines(n);
  const std::vector<AffineModel> lower(n);
  std::vector<Homography> homographies;
  for (int i = 0; i < n; ++i) {
    const float pan = 9 * std::sin(i * 0.11f) + 4 * std::sin(i * 0.37f);
    homographies.push_back(HomographyAdapter::From(
        AffineAdapter::FromParameters(pan, 0.5f * pan, 1 + 0.001f * pan, 0, 0, 1)));
  }
  for (const std::vector<int>& boundaries :
       {std::vector<int>{0, n - 1}, std::vector<int>{0, 40, 41, 42, 60, n - 1}}) {
    std::vector<CropTransform> crops(n);
    for (int k : boundaries) crops[k].set_clip_boundary(true);
    for (CropTransform& crop : crops) *crop.mutable_transform() = Homography();
    for (bool bidirectional : {false, true}) {
      WobbleSuppressionOptions options = WithoutDisplacements();
      options.set_bidirectional_warping(bidirectional);
      WobbleSuppression wobble(options, kWidth, kHeight);
      wobble.SetOutputSize(kOutputWidth, kOutputHeight);
      wobble.InitializeFromMotionModels(crops, kCropScale, kCropScale, lower, homographies, nullptr,
                                        nullptr);
      const std::vector<int> expected = KeyFramesCarriedPointByPoint(
          wobble, crop_affines, bidirectional, options.key_frame_margin(), boundaries);
      EXPECT_GT(expected.size(), boundaries.size() + 1) << bidirectional;
      EXPECT_EQ(wobble.key_frames(), expected) << bidirectional;
    }
  }
}

TEST(WobbleSuppression, AddsKeyFramesAtBothEndsOfAnyInterval) {
  const Clip clip(4);
  std::vector<CropTransform> crops = clip.crops;
  for (CropTransform& crop : crops) crop.clear_clip_boundary();
  WobbleSuppression wobble(WithoutDisplacements(), kWidth, kHeight);
  wobble.SetOutputSize(kOutputWidth, kOutputHeight);
  const std::string log = Logged([&] {
    wobble.InitializeFromMotionModels(crops, kCropScale, kCropScale, clip.lower, clip.homographies,
                                      nullptr, nullptr);
  });
  EXPECT_THAT(log, ::testing::HasSubstr("does not fall on clip boundaries"));
  EXPECT_THAT(wobble.key_frames(), ::testing::ElementsAre(0, 3));
}

TEST(WobbleSuppression, ReducesItsMapsByTheChosenMode) {
  const struct {
    WobbleSuppressionOptions::DownsampleMode mode;
    int width, height;
    float factor;
  } cases[] = {
      {WobbleSuppressionOptions::DOWNSAMPLE_NONE, 1920, 1080, 1},
      {WobbleSuppressionOptions::DOWNSAMPLE_TO_MAX_SIZE, 1920, 1080, 8},
      {WobbleSuppressionOptions::DOWNSAMPLE_BY_FACTOR, 1920, 1080, 2},
      {WobbleSuppressionOptions::DOWNSAMPLE_BY_SCHEDULE, 1920, 1080, 3},
      {WobbleSuppressionOptions::DOWNSAMPLE_BY_SCHEDULE, 1280, 720, 2.5f},
      {WobbleSuppressionOptions::DOWNSAMPLE_BY_SCHEDULE, 640, 360, 1.5f},
  };
  for (const auto& c : cases) {
    WobbleSuppressionOptions options;
    options.set_downsample_mode(c.mode);
    options.mutable_downsample_schedule()->set_factor_up_to_360p(1.5f);
    options.mutable_downsample_schedule()->set_factor_up_to_720p(2.5f);
    options.mutable_downsample_schedule()->set_factor_above_720p(3);
    const WobbleSuppression wobble(options, c.width, c.height);
    EXPECT_EQ(wobble.DownsampleFactor(), c.factor) << c.mode << " " << c.width;
  }
}

TEST(WobbleSuppression, OutputVerticesScaleToTheInputAsVTimesWOverW) {
  // A 100-pixel-wide frame shown 99 wide: vertex x = 15 becomes 15 * 100 / 99 = 15.151515, where
  // 15 * (100 / 99) would give 15.1515141. The identity crop over the whole frame shows it as is.
  constexpr int kFrameWidth = 100, kFrameHeight = 60, kShownWidth = 99, kShownHeight = 59;
  std::vector<CropTransform> crops(2);
  for (CropTransform& crop : crops) {
    *crop.mutable_transform() = Homography();
    crop.set_clip_boundary(true);
  }
  WobbleSuppression wobble(WithoutDisplacements(), kFrameWidth, kFrameHeight);
  wobble.SetOutputSize(kShownWidth, kShownHeight);
  wobble.InitializeFromMotionModels(crops, 1, 1, std::vector<AffineModel>(2),
                                    std::vector<Homography>(2), nullptr, nullptr);
  const Vector2f vertex = wobble.GetMappingGrid(0).verts[1];
  EXPECT_EQ(vertex.x, 15.0f * kFrameWidth / kShownWidth);
  EXPECT_EQ(vertex.y, 2);  // Row 0, clamped into the frame.
}

TEST(WobbleSuppression, FeatureDataGoToTheMapPixelOfTheirLocationOverTheFactor) {
  // With factor 3, x = 13.499999 lies at 13.499999 / 3 = 4.4999995, map pixel 4; times the
  // float 1 / 3 it would round to 4.5 and share pixel 5 with the feature at x = 15, which then
  // replaced it. Its residual of 0 must take part: a point at x = 12 moves by less than the other
  // feature's 3 pixels.
  WobbleSuppressionOptions options;
  options.set_downsample_mode(WobbleSuppressionOptions::DOWNSAMPLE_BY_FACTOR);
  options.set_downsample_factor(3);
  options.set_displacement_caching(true);
  options.set_max_residual_in_pixels(true);
  options.set_max_residual_displacement(10);
  std::vector<CropTransform> crops(3);
  for (int i = 0; i < 3; ++i) crops[i].set_clip_boundary(i != 1);
  std::vector<RegionFlowFeatureList> lists(3);
  for (const auto& [x, dx] : {std::pair{13.499999f, 0.0f}, {15.0f, 3.0f}}) {
    RegionFlowFeature* feature = lists[1].add_feature();
    feature->set_x(x);
    feature->set_y(30);
    feature->set_dx(dx);
  }
  std::vector<const RegionFlowFeatureList*> views;
  for (const auto& list : lists) views.push_back(&list);
  WobbleSuppression wobble(options, kWidth, kHeight);
  wobble.SetOutputSize(kOutputWidth, kOutputHeight);
  wobble.InitializeFromMotionModels(crops, 1, 1, std::vector<AffineModel>(3),
                                    std::vector<Homography>(3), nullptr, &views);
  EXPECT_GT(wobble.InverseWarpPoint({12, 30}, 1).x, 12 - 2.0f);
}

TEST(WobbleSuppression, FeaturesMeetTheirMixtureByItsOwnPointMapping) {
  // At (318.77121, 91.8500137) this mixture's weighted sums give x = 318.999969, inside the frame,
  // where the blended homography gives 319, on its last column: the feature, whose residual is
  // 3 pixels to the left, takes part and moves the points of its frame 3 pixels.
  MixtureHomography mixture;
  Homography* first = mixture.add_model();
  first->set_h_00(1.0001f);
  first->set_h_02(0.3f);
  first->set_h_20(1e-6f);
  Homography* second = mixture.add_model();
  second->set_h_11(0.999f);
  second->set_h_02(-0.2f);
  second->set_h_21(2e-6f);
  CameraMixtures mixtures;
  mixtures.homography.assign(3, mixture);
  mixtures.row_sigma = 0.1f;
  std::vector<CropTransform> crops(3);
  for (int i = 0; i < 3; ++i) crops[i].set_clip_boundary(i != 1);
  std::vector<RegionFlowFeatureList> lists(3);
  RegionFlowFeature* feature = lists[1].add_feature();
  feature->set_x(318.77121f);
  feature->set_y(91.8500137f);
  feature->set_dx(-3.2f);
  std::vector<const RegionFlowFeatureList*> views;
  for (const auto& list : lists) views.push_back(&list);

  const auto carried = [&](bool displacements) {
    WobbleSuppressionOptions options;
    options.set_enable_displacements(displacements);
    options.set_displacement_caching(true);
    options.set_max_residual_in_pixels(true);
    options.set_max_residual_displacement(10);
    WobbleSuppression wobble(options, kWidth, kHeight);
    wobble.SetOutputSize(kOutputWidth, kOutputHeight);
    wobble.InitializeFromMotionModels(crops, 1, 1, std::vector<AffineModel>(3),
                                      std::vector<Homography>(3), &mixtures,
                                      displacements ? &views : nullptr);
    return wobble.InverseWarpPoint({100, 100}, 1);
  };
  EXPECT_GT(carried(true).x, carried(false).x + 2);
}

TEST(WobbleSuppression, RefusesWhatItCannotDo) {
  const Clip clip(4);
  WobbleSuppression wobble(WobbleSuppressionOptions(), kWidth, kHeight);
  wobble.SetOutputSize(kOutputWidth, kOutputHeight);
  EXPECT_DEATH(wobble.InitializeFromMotionModels(clip.crops, kCropScale, kCropScale, clip.lower,
                                                 clip.homographies, nullptr, nullptr),
               "Check failed: feature_lists ");

  std::vector<RegionFlowFeatureList> lists(4);
  std::vector<const RegionFlowFeatureList*> views;
  for (const auto& list : lists) views.push_back(&list);
  wobble.InitializeFromMotionModels(clip.crops, kCropScale, kCropScale, clip.lower,
                                    clip.homographies, nullptr, &views);
  EXPECT_DEATH(wobble.SetOutputSize(100, 100), "without activating displacement_caching");
  EXPECT_DEATH(wobble.GetMappingGrid(4),
               "Check failed: frame_num < transformed_warp_grids_.size\\(\\) ");

  // A line of its own, not a failed check.
  WobbleSuppressionOptions visualized;
  visualized.set_visualize_displacements(true);
  WobbleSuppression visualizing(visualized, kWidth, kHeight);
  visualizing.SetOutputSize(kOutputWidth, kOutputHeight);
  EXPECT_DEATH(
      visualizing.InitializeFromMotionModels(clip.crops, kCropScale, kCropScale, clip.lower,
                                             clip.homographies, nullptr, &views),
      "wobble_suppression.cc:[0-9]+ Cannot visualize displacements on mobile");

  WobbleSuppressionOptions crop_homographies;
  crop_homographies.set_use_crop_homographies(true);
  EXPECT_DEATH(WobbleSuppression(crop_homographies, kWidth, kHeight), "use_crop_homographies");
}

TEST(WobbleSuppression, CropHomographiesFollowTheSameCameraAsTheGrids) {
  const Clip clip(6);
  WobbleSuppressionOptions options = WithoutDisplacements();
  options.set_use_crop_homographies(true);
  WobbleSuppression wobble(options, kWidth, kHeight);
  wobble.SetOutputSize(kOutputWidth, kOutputHeight);
  wobble.InitializeFromMotionModels(clip.crops, kCropScale, kCropScale, clip.lower,
                                    clip.homographies, nullptr, nullptr);
  cvx::Mat input(kHeight, kWidth, CV_8UC3, cvx::Scalar::all(9));
  cvx::Mat output(kOutputHeight, kOutputWidth, CV_8UC3);
  EXPECT_DEATH(wobble.GetMappingGrid(0), "use_crop_homographies");
  wobble.CropWithSuppressedWobble(3, input, false, &output);
  EXPECT_EQ(output.at<cv::Vec3b>(45, 75), cv::Vec3b(9, 9, 9));
}

}  // namespace
}  // namespace video::stabilization
