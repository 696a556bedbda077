#include "pictor/editor/color/smart_sliders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "pictor/editor/color/color_light.h"
#include "pictor/editor/color/image_statistics.h"
#include "pictor/editor/color/neutral_color.h"
#include "pictor/editor/estimation/estimation_images.h"
#include "pictor/image/buffer_util.h"
#include "platform/android/host_log.h"
#include "tests/support/editor/editor_fixtures.h"
#include "tests/support/pipelines/test_image.h"

namespace kelvra_editing_mobile {
namespace {

using pictor::PixelBytes;
using pictor::pipelines::ByteImage;
using Levels = std::array<int, 3>;

// Luma spread evenly over the levels from `darkest` to `brightest`, at one saturation.
ColorSmartSlidersUtil SlidersFor(int darkest, int brightest, int saturation_bin = 20) {
  Histogram luma;
  Histogram saturation;
  std::fill(luma.row(0) + darkest, luma.row(0) + brightest + 1, 100);
  saturation.row(0)[saturation_bin] = 100;
  ColorSmartSlidersUtil sliders;
  EXPECT_TRUE(sliders.SetStatistics(luma.buffer(), saturation.buffer(), saturation.buffer()));
  return sliders;
}

std::unique_ptr<ColorLightInterface> Analysed(std::unique_ptr<ColorLightInterface> color_light,
                                              const buffer_t& image) {
  PixelBytes low_res;
  PixelBytes ycbcr;
  EXPECT_TRUE(ComputeLowResImage(image, &low_res) && ComputeYCbCrImage(low_res.buffer(), &ycbcr) &&
              color_light->ComputeStatistics(image, low_res.buffer(), ycbcr.buffer(),
                                             samples::ImpulseAwbModel()));
  return color_light;
}

// What the table makes of a colour whose levels are multiples of 16.
Levels LookUp(const ColorLightInterface& color_light, const PipelineParams& params, Levels in) {
  PixelBytes table(PixelBytes::kChunky);
  EXPECT_TRUE(InitColorTable(&table) && color_light.GenerateLut(params, table.buffer()));
  const uint8_t* cell = pictor::ElementAt(table.buffer(), in[0] / 16, in[1] / 16 + in[2] / 16 * 17);
  return {cell[0], cell[1], cell[2]};
}

TEST(SmartSlidersTest, NothingWorksWithoutStatistics) {
  const host::LogCapture log;
  float light = 7;
  EXPECT_FALSE(ColorSmartSlidersUtil().GetAutofixValueForLight(&light));
  EXPECT_EQ(light, 7);
  EXPECT_TRUE(log.Contains("GetAutofixValueForLight() called on invalid data"));
  EXPECT_FALSE(NewColorLightStandard()->GenerateLut({}, {}));
  EXPECT_FALSE(NewColorLightAdvanced()->ComputeStatistics({}, {}, {}, {}));
  EXPECT_TRUE(log.Contains("Invalid awb model blob."));
}

TEST(SmartSlidersTest, TheLevelsGiveTheMedianTheStretchAndTheContrast) {
  const ColorSmartSlidersUtil middle = SlidersFor(64, 191);
  EXPECT_NEAR(middle.luma_median(), 0.5, 0.02);
  EXPECT_NEAR(middle.luma_scale(), 2, 0.1);
  // The levels that the photo spans, widened a little by the smoothing, fill 0 to 1.
  EXPECT_NEAR(64 / 255.0f * middle.luma_scale() + middle.luma_offset(), 0, 0.05);
  EXPECT_NEAR(191 / 255.0f * middle.luma_scale() + middle.luma_offset(), 1, 0.05);
  EXPECT_GE(middle.contrast_factor(), 0.3f);
  EXPECT_LT(middle.contrast_factor(), 1);
  EXPECT_GT(middle.shadows_saturation_p95(), 20 / 255.0f);
  EXPECT_LT(middle.shadows_saturation_p95(), 30 / 255.0f);

  // Without counts the levels keep their defaults, and the contrast follows the highlight peak
  // that the statistics start with.
  Histogram none;
  ColorSmartSlidersUtil empty;
  ASSERT_TRUE(empty.SetStatistics(none.buffer(), none.buffer(), none.buffer()));
  EXPECT_EQ(empty.luma_median(), 0.5f);
  EXPECT_EQ(empty.luma_scale(), 1);
  EXPECT_EQ(empty.luma_offset(), 0);
  EXPECT_FLOAT_EQ(empty.contrast_factor(), 1 - 0.3f * 0.36f + 0.3f * 0.36f * 0.3f);
  EXPECT_EQ(empty.shadows_saturation_p95(), 0.4f);
}

TEST(SmartSlidersTest, AutomaticValuesFollowTheHistograms) {
  float value;
  ASSERT_TRUE(SlidersFor(0, 100).GetAutofixValueForLight(&value));
  EXPECT_NEAR(value, 0.44 + 0.4 * (1 - 100 / 255.0) + 1.24 * 0.24, 0.02);
  ASSERT_TRUE(SlidersFor(120, 255).GetAutofixValueForLight(&value));
  EXPECT_EQ(value, -0.33f);
  ASSERT_TRUE(SlidersFor(0, 255, /*saturation_bin=*/5).GetAutofixValueForColor(&value));
  EXPECT_EQ(value, 0.375f);
  ASSERT_TRUE(SlidersFor(0, 255, /*saturation_bin=*/170).GetAutofixValueForColor(&value));
  EXPECT_EQ(value, 0);
}

TEST(SmartSlidersTest, TheEndsOfTheLightSliderUseEveryStage) {
  const ColorSmartSlidersUtil sliders = SlidersFor(80, 180);  // Both headrooms are at their limit.
  AdvancedParams bright;
  ASSERT_TRUE(sliders.GetAdvancedParametersForLightAndColor(1, 0.5f, &bright));
  EXPECT_NEAR(bright.exposure, 0.48, 1e-5);
  EXPECT_NEAR(bright.blackPoint, 0.12 / 0.3, 1e-5);
  EXPECT_NEAR(bright.shadows, 0.6, 1e-3);
  EXPECT_NEAR(bright.midtones, 0.8, 1e-5);
  EXPECT_FLOAT_EQ(bright.saturationDeepBlue, 0.1f);

  AdvancedParams dark;
  ASSERT_TRUE(sliders.GetAdvancedParametersForLightAndColor(-1, -0.5f, &dark));
  EXPECT_NEAR(dark.exposure, -2 * (0.88 * 1.5 * 1.5 - 1), 1e-5);
  EXPECT_NEAR(dark.blackPoint, 0.8, 1e-5);
  EXPECT_NEAR(dark.highlights, -1, 1e-5);
  EXPECT_NEAR(dark.shadows, 0.25, 1e-5);
  EXPECT_EQ(dark.saturationSkinTone, 0);
}

TEST(SmartSlidersTest, FacesAreBroughtIntoThePleasingRange) {
  const ColorSmartSlidersUtil sliders = SlidersFor(0, 200);
  const Rgb skin = RgbOf(0.33f, {0, 0.3f / 2});
  float light = 0;
  float color = 0.3f;
  ASSERT_TRUE(sliders.GetAdjustedAutoFixValueWithFaceInfo(0.3f, 0.33f, &light, &color));
  EXPECT_GE(sliders.ProcessedLuma(light, 0.3f, skin), 0.38f);
  EXPECT_LT(sliders.ProcessedLuma(light - 0.02f, 0.3f, skin), 0.38f);
  EXPECT_NEAR(color, -0.03, 0.011);  // Too saturated, so the colour falls to its limit.
}

// A face without skin colour, as on a grey photo, does not count.
TEST(SmartSlidersTest, SkinToneIsMeasuredInsideTheFaceBoxes) {
  ByteImage ycbcr(60, 20, 3);
  ycbcr.Generate([](int x, int, int c) {
    return x < 40 ? Levels{x < 20 ? 102 : 160, 110, 150}[c] : Levels{90, 128, 128}[c];
  });
  pictor::FaceList faces;
  float saturation;
  float luma;
  EXPECT_FALSE(ComputeSkinToneStatistics(*ycbcr.buffer(), faces, &saturation, &luma));
  *faces.Add() = FaceAt(42, 2, 58, 18, 60, 20);
  EXPECT_FALSE(ComputeSkinToneStatistics(*ycbcr.buffer(), faces, &saturation, &luma));
  *faces.Add() = FaceAt(2, 2, 18, 18, 60, 20);
  ASSERT_TRUE(ComputeSkinToneStatistics(*ycbcr.buffer(), faces, &saturation, &luma));
  EXPECT_NEAR(luma, 0.4, 1e-4);
  EXPECT_NEAR(saturation, 2 * std::hypot(17.5, 22.5) / 255, 0.004);
}

// The skin's saturation is the mean of its chroma bins after the one where 65 % of its pixels are
// passed (a share taken in float), or that bin itself when no skin lies after it.
TEST(SmartSlidersTest, SkinSaturationIsTheMeanOfTheMostSaturatedSkin) {
  struct Skin {
    int cb, cr, pixels;  // At Y 100; the chroma bins are 12, 24 and 36.
  };
  const Skin bin12{125, 133, 0}, bin24{124, 139, 0}, bin36{123, 145, 0};
  const auto with = [](Skin skin, int pixels) { return Skin{skin.cb, skin.cr, pixels}; };
  const struct {
    std::vector<Skin> skin;
    float saturation;
  } cases[] = {
      {{with(bin12, 50), with(bin24, 30), with(bin36, 20)}, 36 / 255.0f},
      // A 180-pixel face passes its share at 116 pixels, not 117.
      {{with(bin12, 117), with(bin24, 33), with(bin36, 30)}, (33 * 24 + 30 * 36) / (63 * 255.0f)},
      {{with(bin24, 100)}, 24 / 255.0f},
      {{with(bin12, 50), with(bin24, 50)}, 24 / 255.0f},
      {{with(bin36, 1)}, 36 / 255.0f},
      // The share ends in the top bin when it holds the other 35 %, and before it with one less.
      {{with(bin12, 65), with(bin36, 35)}, 36 / 255.0f},
      {{with(bin12, 66), with(bin36, 34)}, 36 / 255.0f},
  };
  for (const auto& test : cases) {
    std::vector<Levels> pixels;
    for (const Skin& skin : test.skin)
      pixels.insert(pixels.end(), skin.pixels, {100, skin.cb, skin.cr});
    const int width = static_cast<int>(pixels.size());
    ByteImage ycbcr(width, 1, 3);
    ycbcr.Generate([&](int x, int, int c) { return pixels[x][c]; });
    pictor::FaceList faces;
    *faces.Add() = FaceAt(0, 0, width, 1, width, 1);
    float saturation;
    float luma;
    ASSERT_TRUE(ComputeSkinToneStatistics(*ycbcr.buffer(), faces, &saturation, &luma));
    EXPECT_NEAR(saturation, test.saturation, 1e-6) << pixels.size() << " pixels";
    EXPECT_NEAR(luma, 100 / 255.0f, 1e-6);
  }
}

// The record keeps the parameters its curves are made of; a fresh one is all zeros but the pivot.
TEST(SmartSlidersTest, TheTableRecordKeepsWhatItsCurvesAreMadeOf) {
  const ColorLightLutArgs fresh;
  EXPECT_EQ(fresh.pivot, 0.5f);
  EXPECT_EQ(fresh.luma_params.white_point, 0);
  EXPECT_EQ(fresh.luma_params.brightness, 0);
  EXPECT_EQ(fresh.luma_params.shadows_pivot, 0);

  const ColorSmartSlidersUtil sliders = SlidersFor(40, 180);
  LumaParams luma;
  ASSERT_TRUE(sliders.GetLumaParams(0.6f, {}, &luma));
  ColorLightLutArgs standard;
  ASSERT_TRUE(sliders.PreComputeStandard(0.6f, 0.3f, &standard));
  EXPECT_EQ(standard.luma_params.black_point, luma.black_point);
  EXPECT_EQ(standard.luma_params.white_point, luma.white_point);
  EXPECT_EQ(standard.luma_params.shadows, luma.shadows);
  EXPECT_EQ(standard.luma_params.midtones, luma.midtones);
  EXPECT_FLOAT_EQ(standard.level_mix, 0.5f);  // Barely saturated shadows.
  EXPECT_EQ(standard.lut_scale, 1 / (luma.white_point - luma.black_point));

  AdvancedParams advanced;
  advanced.contrast = 0.5f;
  advanced.temperature = 0.5f;
  ColorLightLutArgs args;
  ASSERT_TRUE(sliders.PreComputeFromAdvancedParams(advanced, &args));
  EXPECT_FLOAT_EQ(args.contrast, -0.3f);
  EXPECT_FLOAT_EQ(args.balance_cb, -0.2f * 0.790155f);
  EXPECT_FLOAT_EQ(args.balance_cr, -0.2f * -0.61290705f);
  // Without a neutral estimate there is no cast to remove, and the pivot is the neutral luma, 0.
  for (const float cast : {args.shadow_cast_cb, args.shadow_cast_cr, args.highlight_cast_cb,
                           args.highlight_cast_cr, args.pivot}) {
    EXPECT_EQ(cast, 0);
  }
  EXPECT_EQ(args.luma_params.shadows_pivot, 0.18f);
  EXPECT_EQ(args.cb_translation[255], 0);
  const float share = 1 - std::pow(1 - (1 - 128 / 255.0f) / 0.99f, 1.33f);
  EXPECT_NEAR(args.cb_translation[128], args.balance_cb * share, 1e-6);
  EXPECT_NEAR(args.cr_translation[128], args.balance_cr * share, 1e-6);
}

TEST(ColorLightTest, TheStandardTableAgreesWithTheSingleColourFormula) {
  const samples::RgbaImage photo = samples::LandscapePhoto(96, 64);
  const auto color_light = Analysed(NewColorLightStandard(), BufferOf(photo));
  for (const float light : {-0.5f, 0.0f, 0.6f}) {
    PipelineParams params;
    params.lightStrength = light;
    params.colorStrength = 0.3f;
    params.exposure = 1;  // Not one of its sliders.
    Rgb expected;
    ASSERT_TRUE(color_light->GetColorSmartSlidersUtil().ProcessColorCustomMatrixStandard(
        light, 0.3f, {64 / 255.0f, 96 / 255.0f, 112 / 255.0f}, &expected));
    const Levels cell = LookUp(*color_light, params, {64, 96, 112});
    EXPECT_NEAR(cell[0], expected.red * 255, 2) << light;
    EXPECT_NEAR(cell[1], expected.green * 255, 2) << light;
    EXPECT_NEAR(cell[2], expected.blue * 255, 2) << light;
  }
}

// A grey photo gets a grey table, its colour one keeps the table's colours; the temperature and
// tint sliders tint a grey photo as they tint any other.
TEST(ColorLightTest, OnlyAPhotoWithoutChromaGetsAGreyTable) {
  const samples::RgbaImage photo = samples::LandscapePhoto(96, 64);
  samples::RgbaImage grey = photo;
  for (size_t i = 0; i < grey.pixels.size(); i += 4) {
    grey.pixels[i + 1] = grey.pixels[i + 2] = grey.pixels[i];
  }
  PipelineParams params;
  params.lightStrength = 0.6f;
  params.colorStrength = 0.4f;
  params.exposure = 0.5f;
  for (auto* make : {&NewColorLightStandard, &NewColorLightAdvanced}) {
    const Levels colour = LookUp(*Analysed(make(), BufferOf(photo)), params, {64, 96, 112});
    EXPECT_NE(colour[0], colour[2]);
    const auto grey_light = Analysed(make(), BufferOf(grey));
    for (const Levels cell : {Levels{64, 96, 112}, Levels{144, 48, 16}}) {
      const Levels out = LookUp(*grey_light, params, cell);
      EXPECT_EQ(out, (Levels{out[0], out[0], out[0]}));
    }
    // Still brightened.
    EXPECT_GT(LookUp(*grey_light, params, {64, 64, 64})[0], 64);
  }
  const auto grey_light = Analysed(NewColorLightAdvanced(), BufferOf(grey));
  for (const auto& [temperature, tint] : {std::pair{0.5f, 0.0f}, {0.0f, -0.4f}}) {
    params.temperature = temperature;
    params.tint = tint;
    const Levels out = LookUp(*grey_light, params, {96, 96, 96});
    EXPECT_GT(std::abs(out[0] - out[2]) + std::abs(out[1] - out[2]), 8)
        << temperature << " " << tint;
  }
  // Statistics that fail leave those of the photo before, and its grey table with them.
  params.temperature = params.tint = 0;
  EXPECT_FALSE(grey_light->ComputeStatistics(BufferOf(photo), {}, {}, {}));
  const Levels kept = LookUp(*grey_light, params, {64, 96, 112});
  EXPECT_EQ(kept, (Levels{kept[0], kept[0], kept[0]}));
}

TEST(ColorLightTest, EachAdvancedSliderMovesItsOwnWay) {
  const samples::RgbaImage photo = samples::LandscapePhoto(96, 64);
  const auto color_light = Analysed(NewColorLightAdvanced(), BufferOf(photo));
  using P = PipelineParams;
  const struct {
    float P::*slider;
    int grey;
    Levels direction;  // 0 is not tested.
  } cases[] = {
      {&P::exposure, 128, {1, 1, 1}},     {&P::brightness, 128, {1, 1, 1}},
      {&P::contrast, 64, {-1, -1, -1}},   {&P::contrast, 192, {1, 1, 1}},
      {&P::highlights, 192, {1, 1, 1}},   {&P::midtones, 96, {1, 1, 1}},
      {&P::shadows, 32, {1, 1, 1}},       {&P::blackPoint, 64, {-1, -1, -1}},
      {&P::temperature, 128, {1, 0, -1}}, {&P::tint, 128, {1, -1, 1}},
  };
  for (const auto& test : cases) {
    P params;
    params.*test.slider = 0.5f;
    const Levels out = LookUp(*color_light, params, {test.grey, test.grey, test.grey});
    for (int c = 0; c < 3; ++c) {
      if (test.direction[c] == 0) continue;
      EXPECT_GT((out[c] - test.grey) * test.direction[c], 3) << &test - cases << ", channel " << c;
    }
  }
  P standard_only;
  standard_only.lightStrength = 1;
  EXPECT_EQ(LookUp(*color_light, standard_only, {64, 96, 112}),
            LookUp(*color_light, {}, {64, 96, 112}));
}

TEST(NeutralColorTest, TheModelIsDescribedInPlaceAndAFailureIsOneLine) {
  const std::vector<float> model(kModelSize);
  const buffer_t view = MakeModelImage(model);
  EXPECT_EQ(view.host, reinterpret_cast<const uint8_t*>(model.data()));
  EXPECT_EQ(view.elem_size, 4);
  EXPECT_TRUE(view.host_dirty);
  EXPECT_EQ(std::vector<int>(view.extent, view.extent + 4), (std::vector<int>{128, 128, 2, 0}));
  EXPECT_EQ(std::vector<int>(view.stride, view.stride + 4),
            (std::vector<int>{1, 128, 16384, 32768}));

  std::vector<uint16_t> wide(8 * 8 * 3);
  float color[3] = {-1, -1, -1};
  const host::LogCapture log;
  EXPECT_FALSE(ComputeNeutralColor(pictor::MakeBufferT(wide.data(), {8, 8, 3}), view,
                                   pictor::MakeBufferT(color, {3})));
  // The runtime reports what it refused before the line.
  ASSERT_EQ(log.entries().size(), 2);
  EXPECT_EQ(log.entries()[1].priority, 6);
  EXPECT_THAT(log.entries()[1].text,
              testing::MatchesRegex("compute_neutral_color:[0-9]+ Halide function "
                                    "compute_neutral_color_filter failed with error code -3\\.\n"));
  EXPECT_EQ(color[0], -1) << "the output is left as it was";
}

TEST(ColorLightDeathTest, AModelOfTheWrongSizeIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(MakeModelImage(std::vector<float>(kModelSize - 1)),
               "Check failed: model.size\\(\\) == kModelSize ");
}

}  // namespace
}  // namespace kelvra_editing_mobile
