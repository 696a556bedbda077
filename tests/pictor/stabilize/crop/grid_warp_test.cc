#include <gmock/gmock.h>

#include <opencv2/imgproc.hpp>
#include <string>
#include <string_view>

#include "pictor/stabilize/crop/wobble_suppression.h"
#include "tests/support/stabilize/logged.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

WobbleSuppressionOptions WithoutDisplacements() {
  WobbleSuppressionOptions options;
  options.set_enable_displacements(false);
  return options;
}

// A still clip of `n` frames, cropped by `scale`, initialised for an output of the given size.
std::unique_ptr<WobbleSuppression> StillClip(const WobbleSuppressionOptions& options, int n,
                                             float scale, int out_width, int out_height) {
  auto wobble = std::make_unique<WobbleSuppression>(options, kWidth, kHeight);
  wobble->SetOutputSize(out_width, out_height);
  std::vector<CropTransform> crops(n);
  for (CropTransform& crop : crops) *crop.mutable_transform() = Homography();
  crops.front().set_clip_boundary(true);
  crops.back().set_clip_boundary(true);
  std::vector<RegionFlowFeatureList> lists(n);
  std::vector<const RegionFlowFeatureList*> views;
  for (const auto& list : lists) views.push_back(&list);
  wobble->InitializeFromMotionModels(crops, scale, scale, std::vector<AffineModel>(n),
                                     std::vector<Homography>(n), nullptr,
                                     options.enable_displacements() ? &views : nullptr);
  return wobble;
}

TEST(GridWarp, ALatticeGridGivesShiftedIdentityTables) {
  const auto wobble = StillClip(WithoutDisplacements(), 2, 1, 61, 31);
  WarpGrid grid;
  InitializeWarpGrid(&grid, 61, 31, 15);
  for (Vector2f& v : grid.verts) v = v + Vector2f{3.5f, -2};
  cvx::Mat map_x(31, 61, CV_32FC1);
  cvx::Mat map_y(31, 61, CV_32FC1);
  wobble->BuildRemapMaps(grid, &map_x, &map_y);
  for (int y = 0; y < 31; ++y) {
    for (int x = 0; x < 61; ++x) {
      ASSERT_NEAR(map_x.at<float>(y, x), x + 3.5f, 1e-4) << x << " " << y;
      ASSERT_NEAR(map_y.at<float>(y, x), y - 2, 1e-4) << x << " " << y;
    }
  }
}

TEST(GridWarp, TablesOfAnotherTypeAndFramesPastTheClipAreFatal) {
  const auto wobble = StillClip(WithoutDisplacements(), 2, 1, 31, 16);
  WarpGrid grid;
  InitializeWarpGrid(&grid, 31, 16, 15);
  cvx::Mat floats(16, 31, CV_32FC1);
  cvx::Mat bytes(16, 31, CV_8UC1);
  cvx::Mat pairs(16, 31, CV_16SC2);
  cvx::Mat fractions(16, 31, CV_16UC1);
  EXPECT_DEATH(wobble->BuildRemapMaps(grid, &bytes, &floats),
               Quoted("Check failed: map_x->type() == ((5) + (((1)-1) << 3)) "));
  EXPECT_DEATH(wobble->BuildRemapMaps(grid, &floats, &bytes),
               Quoted("Check failed: map_y->type() == ((5) + (((1)-1) << 3)) "));
  EXPECT_DEATH(wobble->BuildFixedPointRemapMaps(grid, &fractions, &fractions),
               Quoted("Check failed: map_xy->type() == ((3) + (((2)-1) << 3)) "));
  EXPECT_DEATH(wobble->BuildFixedPointRemapMaps(grid, &pairs, &pairs),
               Quoted("Check failed: map_res->type() == 2 "));
  cvx::Mat input(kHeight, kWidth, CV_8UC1);
  EXPECT_DEATH(wobble->CropWithSuppressedWobble(2, input, false, &bytes),
               Quoted("Check failed: frame_num < transformed_warp_grids_.size() Seems like "
                      "InitializeFromMotionModels was not called yet."));
}

TEST(GridWarp, FixedPointTablesMatchTheFloatOnesWithinTheirQuantisation) {
  WobbleSuppressionOptions options = WithoutDisplacements();
  const auto float_maps = StillClip(options, 3, 0.7f, 100, 80);
  options.set_use_fixed_point_maps(true);
  const auto fixed_maps = StillClip(options, 3, 0.7f, 100, 80);
  const cv::Mat canvas = MakeCanvas({kWidth, kHeight});
  const cvx::Mat input = cvx::Mat::ViewOf(canvas);
  cvx::Mat by_float(80, 100, CV_8UC3);
  cvx::Mat by_fixed(80, 100, CV_8UC3);
  float_maps->CropWithSuppressedWobble(1, input, false, &by_float);
  fixed_maps->CropWithSuppressedWobble(1, input, false, &by_fixed);
  cv::Mat difference;
  cv::absdiff(by_float, by_fixed, difference);
  EXPECT_LE(cv::norm(difference, cv::NORM_INF), 12);
  EXPECT_LT(cv::mean(difference)[0], 1.5);
}

TEST(GridWarp, ExtremeVerticesSaturateInTheFixedPointTables) {
  const auto wobble = StillClip(WithoutDisplacements(), 2, 1, 31, 16);
  WarpGrid grid;
  InitializeWarpGrid(&grid, 31, 16, 15);
  for (Vector2f& v : grid.verts) v = {1e9f, -1e9f};
  cvx::Mat map_xy(16, 31, CV_16SC2);
  cvx::Mat map_res(16, 31, CV_16UC1);
  wobble->BuildFixedPointRemapMaps(grid, &map_xy, &map_res);
  EXPECT_EQ(map_xy.at<cv::Vec2s>(3, 3), cv::Vec2s(32767, -32768));
}

TEST(GridWarp, WarpsTheCropWindowOfAStillClip) {
  const auto wobble = StillClip(WithoutDisplacements(), 3, 0.5f, 80, 60);
  cvx::Mat input(kHeight, kWidth, CV_8UC1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) input.at<uint8_t>(y, x) = static_cast<uint8_t>(x + y);
  }
  cvx::Mat output(60, 80, CV_8UC1);
  wobble->CropWithSuppressedWobble(1, input, false, &output);
  // The output pixel (x, y) shows the input at (40 + x, 30 + y), half the frame cut from its
  // middle.
  for (int y = 0; y < 60; y += 7) {
    for (int x = 0; x < 80; x += 7)
      EXPECT_EQ(output.at<uint8_t>(y, x), 70 + x + y) << x << " " << y;
  }
  EXPECT_DEATH(wobble->CropWithSuppressedWobble(3, input, false, &output),
               "InitializeFromMotionModels was not called yet");
}

TEST(GridWarp, FeaturesMoveIntoOutputCoordinates) {
  const auto wobble = StillClip(WithoutDisplacements(), 3, 0.5f, 80, 60);
  RegionFlowFeatureList list;
  auto add = [&list](float x, float y, float dx, float dy) {
    RegionFlowFeature* feature = list.add_feature();
    feature->set_x(x);
    feature->set_y(y);
    feature->set_dx(dx);
    feature->set_dy(dy);
    feature->set_track_id(list.feature_size());
  };
  add(50, 40, 2, 1);   // Stays, its match too.
  add(10, 40, 0, 0);   // Outside the crop.
  add(119, 40, 5, 0);  // Its match leaves the crop.
  add(60, 89, 0, 0);   // On the crop's last row: inside.
  wobble->WarpFeatures(2, &list, nullptr);
  ASSERT_EQ(list.feature_size(), 2);
  EXPECT_FLOAT_EQ(list.feature(0).x(), 10);
  EXPECT_FLOAT_EQ(list.feature(0).y(), 10);
  EXPECT_FLOAT_EQ(list.feature(0).dx(), 2);
  EXPECT_FLOAT_EQ(list.feature(0).dy(), 1);
  EXPECT_EQ(list.feature(0).track_id(), 1);
  EXPECT_FLOAT_EQ(list.feature(1).y(), 59);

  // In the first frame the matches cannot be warped: the flow becomes zero.
  RegionFlowFeatureList first;
  *first.add_feature() = list.feature(0);
  first.mutable_feature(0)->set_x(50);
  first.mutable_feature(0)->set_y(40);
  EXPECT_THAT(Logged([&] { wobble->WarpFeatures(0, &first, nullptr); }),
              ::testing::HasSubstr("Warping non-empty set of features for frame 0."));
  ASSERT_EQ(first.feature_size(), 1);
  EXPECT_FLOAT_EQ(first.feature(0).x(), 10);
  EXPECT_EQ(first.feature(0).dx(), 0);

  std::vector<Vector2f> points{{40, 30}, {0, 0}};
  wobble->WarpFeatures(1, nullptr, &points);
  EXPECT_EQ(points[0], (Vector2f{0, 0}));
  EXPECT_EQ(points[1], (Vector2f{-40, -30}));
}

TEST(GridWarp, InvertingAnAffineWarpForFeaturesAgreesToThePixel) {
  // The inversion reads the tables at whole pixels, so it is exact only to within a pixel.
  WobbleSuppressionOptions options = WithoutDisplacements();
  const auto plain = StillClip(options, 3, 0.5f, 80, 60);
  options.set_propagate_displacements(true);
  const auto inverted = StillClip(options, 3, 0.5f, 80, 60);
  std::vector<Vector2f> by_affine{{50, 40}, {61.5f, 70.25f}};
  std::vector<Vector2f> by_inversion = by_affine;
  plain->WarpFeatures(1, nullptr, &by_affine);
  inverted->WarpFeatures(1, nullptr, &by_inversion);
  for (size_t i = 0; i < by_affine.size(); ++i) {
    EXPECT_NEAR(by_inversion[i].x, by_affine[i].x, 1);
    EXPECT_NEAR(by_inversion[i].y, by_affine[i].y, 1);
  }
}

TEST(GridWarp, CachedDisplacementsLetTheOutputSizeChange) {
  WobbleSuppressionOptions options;
  options.set_displacement_caching(true);
  const auto wobble = StillClip(options, 3, 0.5f, 80, 60);
  wobble->SetOutputSize(40, 30);
  EXPECT_EQ(wobble->GetMappingGrid(1).frame_width, 40);
  EXPECT_NEAR(wobble->GetMappingGrid(1).verts[0].x, 40, 1e-4);
}

TEST(GridWarp, PointsOnTheLastColumnCountAsInside) {
  std::vector<Vector2f> points{{99, 10}, {99.001f, 10}, {-0.001f, 10}, {0, 49}};
  std::vector<bool> status;
  WobbleSuppression::TrackPointsThroughWarp(AffineModel(), 100, 50, nullptr, &points, &status);
  EXPECT_THAT(status, ::testing::ElementsAre(true, false, false, true));
}

TEST(GridWarp, InvertingTheWarpFindsTheOutputPositionThatShowsAPoint) {
  // A warp that is not affine: x' = x + 0.002 x², y' = y. The refined point's table entry is the
  // point itself.
  const int w = 120;
  const int h = 60;
  WobbleSuppression::WarpDerivatives derivatives;
  derivatives.map_x.create(h, w, CV_32FC1);
  derivatives.map_y.create(h, w, CV_32FC1);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      derivatives.map_x.at<float>(y, x) = x + 0.002f * x * x;
      derivatives.map_y.at<float>(y, x) = y;
    }
  }
  // The table's derivatives by differences over two pixels, as the warp builds them.
  cv::Sobel(derivatives.map_x, derivatives.dx_dx, CV_32F, 1, 0, 1);
  cv::Sobel(derivatives.map_x, derivatives.dx_dy, CV_32F, 0, 1, 1);
  cv::Sobel(derivatives.map_y, derivatives.dy_dx, CV_32F, 1, 0, 1);
  cv::Sobel(derivatives.map_y, derivatives.dy_dy, CV_32F, 0, 1, 1);
  const float target = 60 + 0.002f * 60 * 60;
  std::vector<Vector2f> points{{target, 30}};
  std::vector<Vector2f> plain = points;
  std::vector<bool> status;
  WobbleSuppression::TrackPointsThroughWarp(AffineModel(), w, h, &derivatives, &points, &status);
  WobbleSuppression::TrackPointsThroughWarp(AffineModel(), w, h, nullptr, &plain, &status);
  EXPECT_LT(std::abs(points[0].x - 60), std::abs(plain[0].x - 60) / 4);
  EXPECT_NEAR(points[0].y, 30, 1e-3);
}

TEST(GridWarp, KeyFramesAreFoundByBinarySearch) {
  const auto wobble = StillClip(WithoutDisplacements(), 5, 0.8f, 60, 40);
  EXPECT_TRUE(wobble->IsKeyFrame(0));
  EXPECT_FALSE(wobble->IsKeyFrame(2));
  EXPECT_TRUE(wobble->IsKeyFrame(4));
  EXPECT_THAT(Logged([&] { EXPECT_FALSE(wobble->IsKeyFrame(7)); }),
              ::testing::HasSubstr("Out of bound request."));
}

}  // namespace
}  // namespace video::stabilization
