#include "pictor/preview/preview_geometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pictor/editor/geometry/crop_coordinates.h"
#include "platform/android/host_log.h"

namespace kelvra_editing_mobile {
namespace {

using testing::FieldsAre;

auto Near(float value) { return testing::FloatNear(value, 0.01f); }

class PreviewGeometryTest : public testing::Test {
 protected:
  PreviewGeometryTest() {
    params_.marginLeft = params_.marginTop = params_.marginRight = params_.marginBottom = 10;
  }

  ScreenRect Placed() const { return geometry_.GetImageScreenRect(params_).value(); }

  const PreviewGeometry geometry_{/*surface=*/{1000, 500}, /*texture=*/{2000, 1000}};
  PipelineParams params_;
};

TEST_F(PreviewGeometryTest, ThePhotoFitsTheMarginsAndZoomsAboutItsCentre) {
  EXPECT_THAT(Placed(), FieldsAre(20, 10, 960, 480));
  params_.zoomCenterX = 0.25f;
  EXPECT_THAT(Placed(), FieldsAre(260, 10, 960, 480));
  params_.zoomScale = 2;
  EXPECT_THAT(Placed(), FieldsAre(-220, -230, 1920, 960));
  params_ = {};
  params_.rotateAngle = 3 * kPi / 2;
  params_.marginLeft = 100;
  EXPECT_THAT(Placed(), FieldsAre(425, 0, 250, 500));
}

TEST_F(PreviewGeometryTest, NothingIsPlacedWithoutAnImage) {
  const host::LogCapture log;
  EXPECT_FALSE(PreviewGeometry().ZoomToFitRect({}, &params_));
  EXPECT_FALSE(PreviewGeometry().ZoomCenterForMove(params_));
  EXPECT_TRUE(log.Contains("GPURenderer: Cannot get image screen rect for null texture."));
}

TEST_F(PreviewGeometryTest, ZoomingToARectangleCentresItBetweenTheMargins) {
  params_.outsideCropTool = false;
  ASSERT_TRUE(geometry_.ZoomToFitRect({0.1f, 0.6f, 0.6f, 0.8f}, &params_));
  const ScreenRect r = Placed();
  EXPECT_THAT(r.x + 0.1f * r.width, Near(10));
  EXPECT_THAT(r.x + 0.6f * r.width, Near(990));
  EXPECT_THAT(r.y + 0.7f * r.height, Near(250));
  ASSERT_TRUE(geometry_.ZoomToFitRect({}, &params_));
  EXPECT_EQ(params_.zoomScale, 1);
}

TEST_F(PreviewGeometryTest, ADraggedPhotoStopsAtTheMargins) {
  params_.zoomScale = 3;
  params_.zoomCenterX = -5;
  params_.zoomCenterY = 5;
  const Point center = geometry_.ZoomCenterForMove(params_).value();
  params_.zoomCenterX = center.x;
  params_.zoomCenterY = center.y;
  EXPECT_THAT(Placed().x, Near(10));
  EXPECT_THAT(Placed().y + Placed().height, Near(490));
}

TEST_F(PreviewGeometryTest, TheQuarterTurnRunsFromStartToEndWithoutAJump) {
  for (const float straighten_angle : {0.2f, static_cast<float>(-kPi / 4)}) {
    params_.outsideCropTool = false;
    params_.rotateAngle = 0;
    params_.straightenAngle = straighten_angle;
    params_.set_crop({0.2f, 0.1f, 0.7f, 0.6f});
    ASSERT_TRUE(geometry_.ZoomToFitRect(params_.crop(), &params_));
    const PipelineParams start = params_;
    PipelineParams end;
    ASSERT_TRUE(
        geometry_.ComputeEndPipelineParamsForResetRotateAnimation(start, 3 * kPi / 2, false, &end));
    const auto factors = geometry_.ComputeSmoothFactorForResetRotateAnimation(start, end).value();

    // The length on the screen of the photo's long side.
    const auto drawn_length = [&] {
      return std::max(Placed().width, Placed().height) *
             StraightenZoom(2000, 1000, params_.straightenAngle);
    };
    for (int step = 0; step <= 100; ++step) {
      const float previous = drawn_length();
      geometry_.ComputeRotationAnimationPipelineParams(start, end, step / 100.0f, factors,
                                                       &params_);
      EXPECT_NEAR(drawn_length() / previous, 1, 0.02) << step;
      EXPECT_NEAR(std::sin(params_.rotateAngle + params_.straightenAngle),
                  std::sin(straighten_angle - step / 100.0 * kPi / 2), 1e-5);
    }
    EXPECT_TRUE(IsNearlyEqual(params_.crop(), end.crop()));
    EXPECT_NEAR(params_.zoomScale, end.zoomScale, 1e-4);
  }
}

}  // namespace
}  // namespace kelvra_editing_mobile
