#include "pictor/stabilize/crop/cropper_wrapper.h"

#include <gmock/gmock.h>

#include "tests/support/stabilize/logged.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

CropperWrapperParams ParamsFor(int width, int height, float scale) {
  CropperWrapperParams params;
  params.frame_width = width;
  params.frame_height = height;
  params.stabilizer_crop_scale_x = scale;
  params.stabilizer_crop_scale_y = scale;
  params.options.mutable_cropper_options()
      ->mutable_wobble_suppression_options()
      ->set_enable_displacements(false);
  return params;
}

CameraMotion StillMotion() {
  CameraMotion motion;
  *motion.mutable_linear_similarity() = LinearSimilarityModel();
  *motion.mutable_homography() = Homography();
  return motion;
}

CropTransform Boundary(bool boundary) {
  CropTransform crop;
  *crop.mutable_transform() = Homography();
  crop.set_clip_boundary(boundary);
  return crop;
}

TEST(CropperWrapper, ChoosesEvenOutputSizes) {
  const struct {
    bool keep_frame_size;
    int request_width, request_height;
    float scale;
    int width, height;
  } cases[] = {
      {false, 641, 359, 0.5f, 642, 360},
      {false, 0, 0, 0.5f, 320, 180},
      {false, 0, 0, 0.001f, 2, 2},
      {true, 100, 100, 0.5f, 641, 359},
  };
  for (const auto& c : cases) {
    CropperWrapperParams params = ParamsFor(641, 359, c.scale);
    params.options.set_output_at_frame_size(c.keep_frame_size);
    params.output_width = c.request_width;
    params.output_height = c.request_height;
    CropperWrapper wrapper;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(wrapper.Configure(params, &width, &height));
    EXPECT_EQ(width, c.width) << c.request_width << " " << c.scale;
    EXPECT_EQ(height, c.height) << c.request_width << " " << c.scale;
  }
}

TEST(CropperWrapper, FixedCropScalesReplaceTheSolversOnlyInPairs) {
  const struct {
    float fixed_x, fixed_y;
    float expected_offset_x;
  } cases[] = {{0.8f, 0, 25}, {0.8f, 0.9f, 10}};
  for (const auto& c : cases) {
    CropperWrapperParams params = ParamsFor(100, 80, 0.5f);
    params.options.set_fixed_crop_scale_x(c.fixed_x);
    params.options.set_fixed_crop_scale_y(c.fixed_y);
    CropperWrapper wrapper;
    int width, height;
    wrapper.Configure(params, &width, &height);
    for (int i = 0; i < 2; ++i) {
      const CameraMotion motion = StillMotion();
      wrapper.AddFrame(Boundary(true), &motion);
    }
    wrapper.Initialize();
    EXPECT_NEAR(wrapper.GetMappingGrid(0).verts[0].x, c.expected_offset_x, 1e-4) << c.fixed_y;
  }
}

TEST(CropperWrapper, FramesMustAllCarryFeaturesUnlessVirtual) {
  CropperWrapper wrapper;
  int width, height;
  wrapper.Configure(ParamsFor(100, 80, 0.8f), &width, &height);
  const CameraMotion motion = StillMotion();
  const RegionFlowFeatureList features;
  wrapper.AddFrame(Boundary(true), &motion, &features);
  EXPECT_DEATH(wrapper.AddFrame(Boundary(false), &motion),
               "Specify optional feature_list for \\*every\\* frame");
  CropTransform virtual_frame = Boundary(true);
  virtual_frame.set_virtual_frame(true);
  wrapper.AddFrame(virtual_frame, &motion);
  EXPECT_DEATH(wrapper.AddFrame(Boundary(false)),
               "Specify optional camera_motion for \\*every\\* frame");
}

TEST(CropperWrapper, InitializingWithoutFramesOnlyWarns) {
  CropperWrapper wrapper;
  int width, height;
  wrapper.Configure(ParamsFor(100, 80, 0.8f), &width, &height);
  EXPECT_THAT(Logged([&] { wrapper.Initialize(); }),
              ::testing::HasSubstr("Nothing to initialize. Was AddFrame called?"));
}

TEST(CropperWrapper, AppliesToFramesAndToPointsAlone) {
  CropperWrapperParams params = ParamsFor(160, 120, 0.5f);
  params.warp_points = true;
  params.options.mutable_cropper_options()->set_sharpen_output(false);
  params.options.set_output_at_frame_size(false);
  params.options.set_visualize_input_frames(true);
  params.options.set_visualize_warped_points(true);
  CropperWrapper wrapper;
  int width, height;
  wrapper.Configure(params, &width, &height);
  ASSERT_EQ(width, 80);
  for (int i = 0; i < 3; ++i) {
    const CameraMotion motion = StillMotion();
    wrapper.AddFrame(Boundary(i != 1), &motion);
  }
  wrapper.Initialize();

  const cv::Mat canvas = MakeCanvas({160, 120});
  std::vector<Vector2f> points{{80, 60}};
  CropData data;
  data.first_frame = 1;
  data.num_frames = 1;
  data.frame_views = {cvx::Mat::ViewOf(canvas)};
  data.output_frame_views = {cvx::Mat(height, width, CV_8UC3)};
  data.warp_point_views = {&points};
  data.resize_frame_views = {cvx::Mat(height, width, CV_8UC3)};
  wrapper.Apply(7, &data);
  EXPECT_EQ(points[0], (Vector2f{40, 30}));
  // The output is the middle of the frame; the resized input shows the whole frame.
  EXPECT_EQ(data.output_frame_views[0].at<cv::Vec3b>(5, 5), canvas.at<cv::Vec3b>(35, 45));

  CropData points_only;
  points_only.first_frame = 2;
  points_only.num_frames = 1;
  std::vector<Vector2f> more{{40, 30}};
  points_only.frame_views = {cvx::Mat()};
  points_only.output_frame_views = {cvx::Mat()};
  points_only.warp_point_views = {&more};
  params.options.set_visualize_input_frames(false);
  CropperWrapper plain;
  plain.Configure(params, &width, &height);
  for (int i = 0; i < 3; ++i) {
    const CameraMotion motion = StillMotion();
    plain.AddFrame(Boundary(i != 1), &motion);
  }
  plain.Initialize();
  plain.Apply(0, &points_only);
  EXPECT_EQ(more[0], (Vector2f{0, 0}));

  CropData empty;
  EXPECT_THAT(Logged([&] { plain.Apply(0, &empty); }),
              ::testing::HasSubstr("Apply called for empty sequence."));
}

TEST(CropperWrapper, WarpsAndDrawsFeatures) {
  CropperWrapperParams params = ParamsFor(160, 120, 0.5f);
  params.options.mutable_cropper_options()->set_sharpen_output(false);
  params.options.set_warp_features(true);
  params.options.set_visualize_features(true);
  CropperWrapper wrapper;
  int width, height;
  wrapper.Configure(params, &width, &height);
  for (int i = 0; i < 3; ++i) {
    const CameraMotion motion = StillMotion();
    wrapper.AddFrame(Boundary(i != 1), &motion);
  }
  wrapper.Initialize();
  RegionFlowFeatureList features;
  for (int k = 0; k < 2; ++k) {
    RegionFlowFeature* feature = features.add_feature();
    feature->set_x(60 + 20 * k);
    feature->set_y(50);
    feature->set_dx(3);
    feature->set_track_id(k);
  }
  RegionFlowFeatureList drawn = features;
  drawn.set_long_tracks(true);
  drawn.set_match_frame(-1);
  CropData data;
  data.first_frame = 1;
  data.num_frames = 1;
  data.frame_views = {cvx::Mat(120, 160, CV_8UC3, cvx::Scalar::all(0))};
  data.output_frame_views = {cvx::Mat(height, width, CV_8UC3)};
  data.warp_feature_list_views = {&features};
  data.viz_feature_list_views = {&drawn};
  wrapper.Apply(0, &data);
  ASSERT_EQ(features.feature_size(), 2);
  // The output has the frame's size: the half-size window is shown twice as large.
  EXPECT_FLOAT_EQ(features.feature(0).x(), (60 - 40) * 2.0f);
  EXPECT_FLOAT_EQ(features.feature(0).y(), (50 - 30) * 2.0f);
  EXPECT_GT(cv::countNonZero(data.output_frame_views[0].reshape(1)), 0);
}

}  // namespace
}  // namespace video::stabilization
