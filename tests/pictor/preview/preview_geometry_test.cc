#include "pictor/preview/preview_geometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pictor/editor/geometry/crop_coordinates.h"
#include "pictor/editor/render/render_chain.h"
#include "pictor/preview/shader_transforms.h"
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
  // At 45 degrees, as a float a little over a quarter of pi, only the last frame is in the second
  // half.
  for (const float straighten_angle :
       {0.2f, static_cast<float>(-kPi / 4), static_cast<float>(kPi / 4)}) {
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

// The second half of the animation takes its angles from the start's angle less the turn, and its
// zoom from the share of that half, each step rounded in that order.
TEST_F(PreviewGeometryTest, TheSecondHalfOfTheQuarterTurnRoundsAsItsFormulasRead) {
  struct Case {
    float straighten_angle;
    float progress;
  };
  for (const Case& c : {Case{0.2f, 0.9f}, Case{-0.3f, 0.37f}, Case{0.7f, 0.99f},
                        Case{-0.78f, 0.013f}, Case{0.05f, 0.61f}}) {
    PipelineParams start;
    start.straightenAngle = c.straighten_angle;
    start.zoomScale = 1.3f;
    start.set_crop({0.1f, 0.2f, 0.8f, 0.9f});
    PipelineParams end = start;
    end.rotateAngle = kPi / 2;
    end.straightenAngle = 0;
    end.zoomScale = 1.7f;
    const SmoothFactors factors = {0.8f, 1.25f};
    PipelineParams frame;
    geometry_.ComputeRotationAnimationPipelineParams(start, end, c.progress, factors, &frame);

    const float turned = c.progress * kPi * 0.5;
    const float from_start = c.straighten_angle - turned;
    ASSERT_LT(from_start, -kPi / 4) << c.straighten_angle;
    const float straighten = static_cast<float>(from_start + kPi / 2);
    const float share = static_cast<float>((kPi / 4 - c.straighten_angle) / (kPi / 2));
    const float zoom =
        (1 - 1 / factors.second_half) * end.zoomScale * (c.progress - (1 - share)) / share +
        end.zoomScale / factors.second_half;
    EXPECT_EQ(frame.straightenAngle, straighten) << c.straighten_angle;
    EXPECT_EQ(frame.cropAngle, static_cast<float>(kPi / 2 - turned));
    EXPECT_EQ(frame.rotateAngle, end.rotateAngle);
    EXPECT_EQ(frame.zoomScale, std::max(zoom, 0.0f) * (StraightenZoom(2000, 1000, 0) /
                                                       StraightenZoom(2000, 1000, straighten)));
  }
}

// The vignette's centre and size follow the crop in widths of the texture, each value rounded in
// the order of its formula.
TEST(ShaderTransforms, TheVignetteFollowsTheCropRoundingAsItsFormulasRead) {
  const PreviewGeometry geometry{/*surface=*/{1000, 500}, /*texture=*/{1600, 1200}};
  struct Case {
    float rotate_angle;
    float straighten_angle;
    CropRect crop;
    Point center;
    float strength;
  };
  for (const Case& c :
       {Case{0, 0, {0, 0, 1, 1}, {0.5f, 0.5f}, -0.3f},
        Case{0, 0.21f, {0.13f, 0.07f, 0.91f, 0.83f}, {0.37f, 0.61f}, -0.55f},
        Case{static_cast<float>(kPi / 2), -0.17f, {0.21f, 0.11f, 0.77f, 0.97f}, {0.7f, 0.3f}, 0.4f},
        Case{static_cast<float>(3 * kPi / 2), 0.33f, {0.05f, 0.3f, 0.6f, 0.9f}, {0.12f, 0.88f}, -1},
        Case{static_cast<float>(kPi), -0.4f, {0.3f, 0.2f, 0.9f, 0.7f}, {0.66f, 0.44f}, 0.9f}}) {
    PipelineParams params;
    params.rotateAngle = c.rotate_angle;
    params.straightenAngle = c.straighten_angle;
    params.set_crop(c.crop);
    params.vignetteCenterX = c.center.x;
    params.vignetteCenterY = c.center.y;
    params.vignetteStrength = c.strength;
    const PhotoTransforms transforms = ComputePhotoTransforms(geometry, params);

    const float aspect = 1600.0f / 1200.0f;
    const float zoom = StraightenZoom(1600, 1200, c.straighten_angle);
    const bool sideways = IsSideways(c.rotate_angle);
    float cx = (c.center.x * c.crop.right + (1 - c.center.x) * c.crop.left - 0.5f) / zoom;
    float cy = (c.center.y * c.crop.bottom + (1 - c.center.y) * c.crop.top - 0.5f) / zoom;
    cy = sideways ? cy * aspect : cy / aspect;
    const float angle = c.rotate_angle + c.straighten_angle;
    float center_y = std::cos(angle) * cy - std::sin(angle) * cx;
    float center_x = std::sin(angle) * cy + std::cos(angle) * cx;
    if (sideways) {
      center_x /= aspect;
    } else {
      center_y *= aspect;
    }
    const float k1 = (std::exp(-4 * std::fabs(c.strength)) + 0.5f) * 0.5f;
    float dx = c.crop.right - c.crop.left;
    float dy = c.crop.bottom - c.crop.top;
    if (sideways) {
      dx /= aspect;
    } else {
      dy /= aspect;
    }
    EXPECT_EQ(transforms.vignette_center.x, center_x + 0.5f) << c.rotate_angle;
    EXPECT_EQ(transforms.vignette_center.y, center_y + 0.5f) << c.rotate_angle;
    EXPECT_EQ(transforms.vignette_scale, std::sqrt(dx * dx + dy * dy) * 0.5f * k1 / zoom);
    EXPECT_EQ(transforms.vignette_blend,
              static_cast<float>((std::exp(5 * k1 - 3) + 1.25f) / std::sqrt(2.0) / k1));
  }
}

}  // namespace
}  // namespace kelvra_editing_mobile
