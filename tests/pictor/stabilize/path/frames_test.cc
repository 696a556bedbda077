// The road of a burst: motion analysis, the camera path, and the cropper, on frames cut from a
// canvas by a shaking camera.

#include <gmock/gmock.h>

#include <random>

#include "pictor/stabilize/crop/cropper_wrapper.h"
#include "pictor/stabilize/motion/motion_analysis.h"
#include "pictor/stabilize/path/stabilizer.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

const cv::Size kSize(320, 240);
constexpr int kFrames = 24;

double MeanDifference(const cv::Mat& a, const cv::Mat& b) {
  // The middle of the frame, away from borders that a crop may leave black.
  const cv::Rect middle(kSize.width / 4, kSize.height / 4, kSize.width / 2, kSize.height / 2);
  cv::Mat difference;
  cv::absdiff(a(middle), b(middle), difference);
  return cv::mean(difference)[0];
}

TEST(StabilisedFrames, AShakingCameraGivesSteadyFrames) {
  const cv::Mat canvas = MakeCanvas(kSize + cv::Size(80, 80));
  std::mt19937 random(11);
  std::uniform_real_distribution<float> jitter(-7, 7);
  std::vector<cv::Mat> frames;
  for (int i = 0; i < kFrames; ++i) {
    frames.push_back(CutFrame(canvas, Shift(40 + jitter(random), 40 + jitter(random)), kSize));
  }

  MotionAnalysis analysis(MotionAnalysisOptions(), kSize.width, kSize.height);
  MotionAnalysis::Results<RegionFlowFeatureList> features;
  MotionAnalysis::Results<CameraMotion> motions;
  for (int i = 0; i < kFrames; ++i) {
    analysis.AddFrame(frames[i], i * 33333);
    analysis.GetResults(false, &features, &motions);
  }
  analysis.GetResults(true, &features, &motions);
  ASSERT_EQ(motions.size(), static_cast<size_t>(kFrames));

  StabilizerOptions options;
  options.set_clip_size(-1);
  Stabilizer stabilizer(options, kSize.width, kSize.height);
  for (const auto& motion : motions) stabilizer.AddCameraMotion(*motion);
  std::vector<std::unique_ptr<CropTransform>> crops;
  stabilizer.ProcessFrames(true, &crops, nullptr, nullptr);
  ASSERT_EQ(crops.size(), static_cast<size_t>(kFrames));

  CropperWrapperParams params;
  params.frame_width = kSize.width;
  params.frame_height = kSize.height;
  params.stabilizer_crop_scale_x = 0.75f;
  params.stabilizer_crop_scale_y = 0.75f;
  params.options.mutable_cropper_options()->set_sharpen_output(false);
  CropperWrapper wrapper;
  int width, height;
  wrapper.Configure(params, &width, &height);
  for (int i = 0; i < kFrames; ++i)
    wrapper.AddFrame(*crops[i], motions[i].get(), features[i].get());
  wrapper.Initialize();

  std::vector<cv::Mat> outputs;
  for (int i = 0; i < kFrames; ++i) {
    CropData data;
    data.first_frame = i;
    data.num_frames = 1;
    data.frame_views = {cvx::Mat::ViewOf(frames[i])};
    data.output_frame_views = {cvx::Mat(height, width, CV_8UC3)};
    wrapper.Apply(i, &data);
    outputs.push_back(data.output_frame_views[0]);
    // The grids stay within the frame.
    for (const Vector2f& v : wrapper.GetMappingGrid(i).verts) {
      EXPECT_GE(v.x, -1);
      EXPECT_LE(v.x, kSize.width + 20);
    }
  }
  double shaking = 0;
  double steady = 0;
  for (int i = 1; i < kFrames; ++i) {
    shaking += MeanDifference(frames[i], frames[i - 1]);
    steady += MeanDifference(outputs[i], outputs[i - 1]);
  }
  EXPECT_LT(steady, 0.1 * shaking) << steady << " " << shaking;
}

}  // namespace
}  // namespace video::stabilization
