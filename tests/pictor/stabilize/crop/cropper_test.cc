#include "pictor/stabilize/crop/cropper.h"

#include <gmock/gmock.h>

#include "tests/support/stabilize/logged.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

CropperOptions SimpleCrop() {
  CropperOptions options;
  options.set_crop_mode(CropperOptions::SIMPLE_CROP);
  options.set_sharpen_output(false);
  return options;
}

CropTransform TransformOf(const AffineModel& model) {
  CropTransform crop;
  *crop.mutable_transform() = HomographyAdapter::From(model);
  return crop;
}

cvx::Mat Ramp() {
  cvx::Mat image(kHeight, kWidth, CV_8UC3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) image.at<cv::Vec3b>(y, x) = cv::Vec3b(x, y, 100);
  }
  return image;
}

TEST(Cropper, SimpleCropShowsTheCentredWindowThroughTheCropTransform) {
  Cropper cropper(SimpleCrop(), kWidth, kHeight, 0.5f, 0.5f);
  cropper.SetGenericOutputSize(80, 60);
  cropper.Initialize(CropModelOptions(),
                     {TransformOf(AffineAdapter::FromParameters(5, -3, 1, 0, 0, 1))}, nullptr,
                     nullptr);
  const cvx::Mat input = Ramp();
  cvx::Mat output(60, 80, CV_8UC3);
  cropper.WarpFrame(0, &input, &output, nullptr, nullptr);
  for (int y = 0; y < 60; y += 9) {
    for (int x = 0; x < 80; x += 9) {
      EXPECT_EQ(output.at<cv::Vec3b>(y, x), cv::Vec3b(45 + x, 27 + y, 100)) << x << " " << y;
    }
  }
}

TEST(Cropper, ADynamicCropScaleIsAppliedOnlyOnce) {
  // The path folds a crop scale of 0.9 into the transform, a scale about the centre by 0.9 / 0.75;
  // the transform's own scale fields must not shrink the window a second time, or the window would
  // reach beyond the frame.
  const float base = 0.75f;
  const float dynamic = 0.9f;
  const float r = dynamic / base;
  CropTransform crop = TransformOf(
      AffineAdapter::FromParameters(kWidth * 0.5f * (1 - r), kHeight * 0.5f * (1 - r), r, 0, 0, r));
  crop.set_crop_scale_x(dynamic);
  crop.set_crop_scale_y(dynamic);
  const Cropper cropper(SimpleCrop(), kWidth, kHeight, base, base);
  const Homography h = cropper.GetCropHomography(crop, 40, 30);
  for (const Vector2f corner : {Vector2f{0, 0}, Vector2f{40, 30}}) {
    const Vector2f p = HomographyAdapter::TransformPoint(h, corner);
    EXPECT_GE(p.x, 0);
    EXPECT_LE(p.x, kWidth);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.y, kHeight);
  }
  EXPECT_NEAR(HomographyAdapter::TransformPoint(h, {0, 0}).x, kWidth * (1 - dynamic) / 2, 1e-3);
}

TEST(Cropper, InterpolationCodesSelectTheRemap) {
  Cropper cropper(SimpleCrop(), kWidth, kHeight, 1, 1);
  const CropTransform shifted = TransformOf(AffineAdapter::FromParameters(0.25f, 0, 1, 0, 0, 1));
  cvx::Mat input(kHeight, kWidth, CV_8UC1);
  for (int x = 0; x < kWidth; ++x) input.col(x).setTo(cvx::Scalar::all(std::min(10 * x, 250)));
  cvx::Mat output(kHeight, kWidth, CV_8UC1);
  const auto value_at_20 = [&](int interpolation) {
    cropper.SimpleCropFrame(shifted, input, interpolation, &output);
    return output.at<uint8_t>(5, 20);
  };
  EXPECT_NEAR(value_at_20(0), 202.5, 0.6);
  EXPECT_NEAR(value_at_20(1), 202.5, 0.6);
  EXPECT_EQ(value_at_20(2), 200);
}

TEST(Cropper, WarpingAFrameIntoItselfEqualsWarpingIntoAnother) {
  for (CropperOptions options : {SimpleCrop(), CropperOptions()}) {
    options.mutable_wobble_suppression_options()->set_enable_displacements(false);
    options.set_sharpen_output(true);
    Cropper cropper(options, kWidth, kHeight, 0.8f, 0.8f);
    cropper.SetGenericOutputSize(kWidth, kHeight);
    CropTransform crop = TransformOf(AffineAdapter::FromParameters(3, 2, 1, 0.01f, -0.01f, 1));
    crop.set_clip_boundary(true);
    std::vector<CameraMotion> motions(2);
    for (CameraMotion& motion : motions) {
      *motion.mutable_linear_similarity() = LinearSimilarityModel();
      *motion.mutable_homography() = Homography();
    }
    cropper.Initialize(CropModelOptions(), {crop, crop}, &motions, nullptr);
    const cvx::Mat frame = cvx::Mat::ViewOf(MakeCanvas({kWidth, kHeight}));
    cvx::Mat separate(kHeight, kWidth, CV_8UC3);
    cropper.WarpFrame(1, &frame, &separate, nullptr, nullptr);
    cvx::Mat in_place = frame.clone();
    cropper.WarpFrame(1, &in_place, &in_place, nullptr, nullptr);
    EXPECT_EQ(cv::norm(separate, in_place, cv::NORM_INF), 0) << options.crop_mode();
  }
}

TEST(Cropper, SharpensOnlyDetailThatIsNotDark) {
  CropperOptions options = SimpleCrop();
  options.set_sharpen_output(true);
  Cropper cropper(options, kWidth, kHeight, 1, 1);
  cropper.SetGenericOutputSize(kWidth, kHeight);
  cropper.Initialize(CropModelOptions(), {TransformOf(AffineModel())}, nullptr, nullptr);
  // Left: a dark step; middle: flat grey; right: a bright step.
  cvx::Mat input(kHeight, kWidth, CV_8UC4, cvx::Scalar(128, 128, 128, 7));
  input.colRange(0, 20).setTo(cvx::Scalar(5, 5, 5, 7));
  input.colRange(20, 40).setTo(cvx::Scalar(15, 15, 15, 7));
  input.colRange(120, 140).setTo(cvx::Scalar(150, 150, 150, 7));
  input.colRange(140, 160).setTo(cvx::Scalar(200, 200, 200, 7));
  cvx::Mat output(kHeight, kWidth, CV_8UC4);
  cropper.WarpFrame(0, &input, &output, nullptr, nullptr);
  cv::Mat channels[4];
  cv::split(output, channels);
  EXPECT_EQ(cv::countNonZero(channels[3] != 255), 0);
  EXPECT_NEAR(output.at<cv::Vec4b>(60, 19)[1], 5, 1);
  EXPECT_NEAR(output.at<cv::Vec4b>(60, 80)[1], 128, 1);
  EXPECT_GT(output.at<cv::Vec4b>(60, 140)[1], 200);  // The edge overshoots.
  EXPECT_LT(output.at<cv::Vec4b>(60, 139)[1], 150);
}

TEST(Cropper, WarpsOnlyPointsWhenFramesAreEmpty) {
  CropperOptions options;
  options.mutable_wobble_suppression_options()->set_enable_displacements(false);
  Cropper cropper(options, kWidth, kHeight, 0.5f, 0.5f);
  cropper.SetGenericOutputSize(80, 60);
  std::vector<CropTransform> crops(2, TransformOf(AffineModel()));
  std::vector<CameraMotion> motions(2);
  for (CameraMotion& motion : motions) {
    *motion.mutable_linear_similarity() = LinearSimilarityModel();
    *motion.mutable_homography() = Homography();
  }
  cropper.Initialize(CropModelOptions(), crops, &motions, nullptr);
  std::vector<Vector2f> first{{40, 30}};
  std::vector<Vector2f> second{{80, 60}};
  std::vector<std::vector<Vector2f>*> points{&first, &second};
  std::vector<cvx::Mat> outputs(2);
  cropper.WarpFrames(0, 2, std::vector<cvx::Mat>(2), &outputs, nullptr, &points);
  EXPECT_EQ(first[0], (Vector2f{0, 0}));
  EXPECT_EQ(second[0], (Vector2f{40, 30}));
  EXPECT_TRUE(outputs[0].empty());
}

TEST(Cropper, RefusesMisuse) {
  CropperOptions gpu;
  gpu.set_gpu_mode(true);
  EXPECT_DEATH(Cropper(gpu, kWidth, kHeight, 1, 1), "Only SIMPLE_CROP is supported in GPU mode");
  Cropper cropper(SimpleCrop(), kWidth, kHeight, 1, 1);
  cropper.Initialize(CropModelOptions(), {TransformOf(AffineModel())}, nullptr, nullptr);
  const cvx::Mat input = Ramp();
  cvx::Mat output(10, 10, CV_8UC3);
  EXPECT_DEATH(cropper.WarpFrame(0, &input, &output, nullptr, nullptr),
               "Call SetGenericOutputSize first.");
  cropper.SetGenericOutputSize(20, 20);
  EXPECT_DEATH(cropper.WarpFrame(0, &input, &output, nullptr, nullptr),
               "Output has different domain");
  // A line of its own, not a failed check.
  EXPECT_DEATH(cropper.GetMappingGrid(0),
               "cropper.cc:[0-9]+ Unsupported for SIMPLE_CROP, use GetCropHomography instead.");
  Cropper wobble(CropperOptions(), kWidth, kHeight, 1, 1);
  EXPECT_DEATH(
      wobble.Initialize(CropModelOptions(), {TransformOf(AffineModel())}, nullptr, nullptr),
      "valid camera_motions are required.");
}

}  // namespace
}  // namespace video::stabilization
