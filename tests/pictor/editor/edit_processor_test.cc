#include "pictor/editor/edit_processor.h"

#include <gtest/gtest.h>

#include <thread>

#include "pictor/editor/shared_assets.h"
#include "pictor/image/buffer_util.h"
#include "pictor/schemas/consumer_editing_v2_filter_params.pb.h"
#include "pictor/schemas/look_3d_lut_filter_params.pb.h"
#include "pictor/schemas/straighten_filter_params.pb.h"
#include "pictor/schemas/tone_filter_params.pb.h"
#include "platform/android/host_log.h"
#include "tests/support/editor/editor_fixtures.h"
#include "tests/support/photos/real_photos.h"
#include "tests/support/pipelines/test_image.h"

namespace kelvra_editing_mobile {
namespace {

using kelvra_editing_filters::EditList;
using pictor::ElementAt;
using pictor::pipelines::ByteImage;
using samples::RgbaImage;

template <typename Level>
RgbaImage GreyPhoto(int width, int height, Level level) {
  ByteImage image(width, height, 3);
  return ToRgba(*image.Generate([&](int x, int y, int) { return level(x, y); }).buffer());
}

RgbaImage RealPhoto(const std::string& name) {
  test_support::RgbaPicture picture = test_support::RealPhoto(name);
  return {picture.width, picture.height, std::move(picture.bytes)};
}

// The photo at another size, as a camera of that size would take it.
RgbaImage Resized(const RgbaImage& photo, int width, int height) {
  RgbaImage resized = {width, height, std::vector<uint8_t>(size_t{4} * width * height)};
  EXPECT_TRUE(pictor::ResizeBilinear(BufferOf(photo), BufferOf(resized)));
  return resized;
}

// The photo as a grey one of the camera's, with the luma weights of common converters.
RgbaImage Grey(RgbaImage photo) {
  for (size_t i = 0; i < photo.pixels.size(); i += 4) {
    uint8_t* pixel = &photo.pixels[i];
    pixel[0] = pixel[1] = pixel[2] = (pixel[0] * 77 + pixel[1] * 150 + pixel[2] * 29 + 128) >> 8;
  }
  return photo;
}

bool IsGrey(const RgbaImage& image) {
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    if (image.pixels[i + 1] != image.pixels[i] || image.pixels[i + 2] != image.pixels[i]) {
      return false;
    }
  }
  return true;
}

float Share(const CropRect& crop) { return (crop.right - crop.left) * (crop.bottom - crop.top); }

PipelineParams Estimates(const EditProcessor& processor) {
  PipelineParams params;
  EXPECT_TRUE(processor.GetAdjustmentsAutoParams(&params));
  EXPECT_TRUE(processor.GetCropAndRotateAutoParams(&params));
  return params;
}

class EditProcessorTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { InstallSampleAssets(); }

  // Exports the edits as bytes, opens those with another processor, and compares the two renders.
  void ExpectReopeningRendersTheSame(PipelineParams params) {
    params.popStrength = 0.6f;
    params.vignetteStrength = -0.4f;
    params.vignetteCenterX = 0.3f;
    params.look = 5;
    params.lookIntensity = 0.8f;
    params.rotateAngle = 3 * kPi / 2;
    params.set_crop({0.11f, 0.23f, 0.93f, 0.77f});
    ASSERT_TRUE(OpenPhoto(&processor_, photo_));
    const RgbaImage first = Render(&processor_, params);
    ASSERT_FALSE(first.pixels.empty());

    EditList list;
    ASSERT_TRUE(processor_.GetEditList(&list, /*skip_noop_filters=*/true));
    EXPECT_EQ(list.filters_size(), IsV2Enabled() ? 2 : 6);
    ASSERT_TRUE(list.ParseFromString(list.SerializeAsString()));
    EditProcessor reopened;
    ASSERT_TRUE(OpenPhoto(&reopened, photo_, list));
    EXPECT_EQ(Render(&reopened, reopened.GetPipelineParams()).pixels, first.pixels);
  }

  const RgbaImage photo_ = samples::LandscapePhoto(120, 80);
  const host::LogCapture log_;
  EditProcessor processor_;
};

TEST_F(EditProcessorTest, NeutralParametersReturnTheInput) {
  ASSERT_TRUE(OpenPhoto(&processor_, photo_));
  PipelineParams params;
  params.popStrength = 0.0005f;
  params.cropBottom = 0.9995f;
  EXPECT_EQ(Render(&processor_, params).pixels, photo_.pixels);
  EXPECT_TRUE(log_.Contains("Total time for Auto Enhance is "));
  EXPECT_FALSE(log_.Contains(" took "));
}

TEST_F(EditProcessorTest, AQuarterTurnWithACropOnlyMovesPixels) {
  ASSERT_TRUE(OpenPhoto(&processor_, photo_));
  PipelineParams params;
  params.rotateAngle = kPi / 2;
  params.set_crop({0.25f, 0.1f, 0.755f, 0.605f});
  const RgbaImage result = Render(&processor_, params);
  ASSERT_EQ(result.width, 40);
  ASSERT_EQ(result.height, 60);
  const buffer_t input = BufferOf(photo_);
  ByteImage expected(40, 60, 3);
  expected.Generate([&](int x, int y, int c) { return *ElementAt(input, 12 + y, 79 - 20 - x, c); });
  EXPECT_EQ(result.pixels, ToRgba(*expected.buffer()).pixels);
  EXPECT_TRUE(log_.Contains("Auto Enhance filter straighten-crop took "));
}

TEST_F(EditProcessorTest, ACropOfOnePixelKeepsItsColour) {
  ASSERT_TRUE(OpenPhoto(&processor_, photo_));
  PipelineParams params;
  params.set_crop({0, 0, 0.01f, 0.02f});
  EXPECT_EQ(Render(&processor_, params).pixels,
            std::vector(photo_.pixels.begin(), photo_.pixels.begin() + 4));
}

TEST_F(EditProcessorTest, ReopeningAFirstGenerationListRendersTheSame) {
  PipelineParams params;
  params.lightStrength = 0.4f;
  params.colorStrength = -0.3f;
  ExpectReopeningRendersTheSame(params);
}

// The generation is chosen once for a process, so this runs in one of its own.
TEST_F(EditProcessorTest, ReopeningASecondGenerationListRendersTheSame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [&] {
    EnableV2();
    PipelineParams params;
    float value = 0.05f;
    for (const AdvancedField& field : kAdvancedFields) params.*field.member = value += 0.03f;
    params.brightness = params.midtones = 0;
    ExpectReopeningRendersTheSame(params);
    std::_Exit(HasFailure());
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

TEST_F(EditProcessorTest, ADarkRampGetsMoreLight) {
  const RgbaImage ramp = GreyPhoto(100, 32, [](int x, int) { return x; });
  ASSERT_TRUE(OpenPhoto(&processor_, ramp));
  PipelineParams params;
  params.lightStrength = Estimates(processor_).lightStrength;
  EXPECT_GT(params.lightStrength, 0.5f);
  EXPECT_GT(*ElementAt(BufferOf(Render(&processor_, params)), 50, 0), 80);
}

TEST_F(EditProcessorTest, TiltedStripesComeOutLevel) {
  for (const double degrees : {-7.0, 4.0}) {
    const double tilt = degrees * kPi / 180;
    const RgbaImage stripes = GreyPhoto(320, 240, [&](int x, int y) {
      return 128 + 120 * std::sin((y * std::cos(tilt) - x * std::sin(tilt)) * 0.3);
    });
    ASSERT_TRUE(OpenPhoto(&processor_, stripes));
    PipelineParams params;
    params.straightenAngle = Estimates(processor_).straightenAngle;
    EXPECT_NEAR(params.straightenAngle * 180 / kPi, -degrees, 0.5);

    // Half a degree over these 100 pixels is 0.87 pixels, or 32 levels at the steepest.
    const RgbaImage level = Render(&processor_, params);
    const buffer_t image = BufferOf(level);
    for (int y = 50; y < 80; ++y)
      EXPECT_NEAR(*ElementAt(image, 50, y), *ElementAt(image, 150, y), 32);
  }
}

TEST_F(EditProcessorTest, RealPhotosAreStraightenedOnlyByAnAngleThatWasFound) {
  // Diagonal roof tiles and branches push the edges to the end of the range.
  ASSERT_TRUE(OpenPhoto(&processor_, RealPhoto("home.jpg")));
  EXPECT_EQ(Estimates(processor_).straightenAngle, 0);
  ASSERT_TRUE(OpenPhoto(&processor_, RealPhoto("building.jpg")));
  EXPECT_NEAR(Estimates(processor_).straightenAngle * 180 / kPi, 1.9, 0.5);
  // A macro without a horizon, whose wing edges and stem agree on a direction.
  ASSERT_TRUE(OpenPhoto(&processor_, RealPhoto("butterfly.jpg")));
  EXPECT_NEAR(Estimates(processor_).straightenAngle * 180 / kPi, 5.2, 0.2);
}

TEST_F(EditProcessorTest, ANightShotWithOneLitCornerIsCroppedToThatCorner) {
  // Black but for a little noise, with a lit house in its top left corner of 200 x 138.
  RgbaImage night = GreyPhoto(800, 600, [](int x, int y) { return (x * 7 + y * 13) % 5; });
  const RgbaImage corner = Resized(RealPhoto("building.jpg"), 200, 138);
  for (int y = 0; y < corner.height; ++y) {
    std::copy_n(&corner.pixels[4 * y * corner.width], 4 * corner.width, &night.pixels[4 * y * 800]);
  }
  ASSERT_TRUE(OpenPhoto(&processor_, night));
  const CropRect crop = Estimates(processor_).crop();
  EXPECT_EQ(crop.left, 0);
  EXPECT_EQ(crop.top, 0);
  EXPECT_GE(crop.right, 200 / 800.0f);
  EXPECT_LE(crop.right, 220 / 800.0f);
  EXPECT_GE(crop.bottom, 138 / 600.0f);
  EXPECT_LE(crop.bottom, 158 / 600.0f);
  // A photo with detail across it is still trimmed to that detail.
  ASSERT_TRUE(OpenPhoto(&processor_, RealPhoto("stuff.jpg")));
  EXPECT_NEAR(Share(Estimates(processor_).crop()), 0.65, 0.02);
}

// The smallest photos that the editor takes, whose automatic crop leaves fewer than 16 columns.
TEST_F(EditProcessorTest, EverySizeThatPhotosMayHaveRendersItsEstimates) {
  const RgbaImage photo = RealPhoto("fruits.jpg");
  for (const auto& [width, height] :
       {std::pair{16, 16}, {16, 17}, {17, 16}, {16, 40}, {40, 16}, {23, 19}}) {
    ASSERT_TRUE(OpenPhoto(&processor_, Resized(photo, width, height)));
    PipelineParams params = Estimates(processor_);
    params.look = 3;
    params.vignetteStrength = -0.5f;
    const RgbaImage result = Render(&processor_, params);
    EXPECT_GT(result.width, 0) << width << " x " << height;
    EXPECT_FALSE(log_.Contains("failed")) << width << " x " << height;
  }
}

// Down to strips of one row or column in the low-resolution image, with a face across half the
// short side to place the vignette on.
TEST_F(EditProcessorTest, VeryFlatAndTallPhotosAreAnalysed) {
  const RgbaImage photo = RealPhoto("fruits.jpg");
  for (const auto& [width, height] : {std::pair{3000, 20},
                                      {3000, 24},
                                      {8000, 40},
                                      {4000, 16},
                                      {10000, 16},
                                      {20, 3000},
                                      {40, 8000},
                                      {16, 10000}}) {
    const int face_side = std::min(width, height) / 2;
    const int face_x = (width - face_side) / 2;
    const int face_y = (height - face_side) / 2;
    EditList list;
    *list.mutable_edit_list_data()->mutable_face_data()->add_compact_faces() =
        FaceAt(face_x, face_y, face_x + face_side, face_y + face_side, width, height);
    ASSERT_TRUE(OpenPhoto(&processor_, Resized(photo, width, height), list))
        << width << " x " << height;
    const PipelineParams params = Estimates(processor_);
    EXPECT_GT(params.lightStrength, 0) << width << " x " << height;
    // Nothing to trim on a strip of fewer than 4 pixels in the low-resolution image; no more than
    // its detail asks on the others.
    const bool strip = std::min(width, height) * 800 < 4 * std::max(width, height);
    EXPECT_GE(Share(params.crop()), strip ? 1 : 0.25) << width << " x " << height;
    // The vignette's box filter takes no copy as flat or as tall as these: the only failures.
    for (const host::LogEntry& entry : log_.entries()) {
      if (entry.text.find("failed") == std::string::npos) continue;
      EXPECT_THAT(entry.text,
                  testing::AnyOf(
                      testing::HasSubstr("ComputeVignetteScore failed at "),
                      testing::HasSubstr("EstimateVignetteParams failed at ComputeVignetteScore."),
                      testing::HasSubstr("Vignette parameter estimation failed")))
          << width << " x " << height;
    }
    EXPECT_TRUE(log_.Contains("Vignette parameter estimation failed")) << width << " x " << height;
  }
}

// A face of a grey photo has no skin colour to measure, so its light is that of the photo.
// A photo without detail keeps every side, however few pixels its low-resolution copy has
// across: the last column or row is not cut away, not even where it is more than the estimates
// snap back to the whole photo.
TEST_F(EditProcessorTest, APhotoWithNothingToTrimKeepsItsWholeArea) {
  for (const auto& [width, height] : {std::pair{800, 600},
                                      {16, 16},
                                      {40, 16},
                                      {2000, 100},
                                      {100, 2000},
                                      {8000, 40},
                                      {16, 10000}}) {
    ASSERT_TRUE(OpenPhoto(
        &processor_,
        GreyPhoto(width, height, [](int x, int y) { return 120 + (x * 7 + y * 13) % 5; })))
        << width << " x " << height;
    const PipelineParams params = Estimates(processor_);
    EXPECT_TRUE(IsNearlyEqual(params.crop(), {0, 0, 1, 1})) << width << " x " << height;
    EXPECT_EQ(Render(&processor_, params).width, width) << width << " x " << height;
  }
}

// A grey photo comes out grey under light and colour edits; a pixel that the colour table keeps
// grey renders as the table makes it, as in the same photo with one coloured speck, whose table is
// left as it is made.
TEST_F(EditProcessorTest, AGreyPhotoKeepsTheGreysOfItsColourTable) {
  const RgbaImage grey = GreyPhoto(256, 64, [](int x, int) { return x; });
  RgbaImage speck = grey;
  speck.pixels[2] = 1;
  const struct {
    float light, color, pop;
  } cases[] = {{0.5f, 0, 0}, {-0.5f, 0, 0}, {0.3f, 0.5f, 0}, {-0.7f, 1, 0}, {0, 0, 0.5f}};
  for (const auto& [light, color, pop] : cases) {
    PipelineParams params;
    params.lightStrength = light;
    params.colorStrength = color;
    params.popStrength = pop;
    ASSERT_TRUE(OpenPhoto(&processor_, speck));
    const RgbaImage with_speck = Render(&processor_, params);
    ASSERT_TRUE(OpenPhoto(&processor_, grey));
    const RgbaImage result = Render(&processor_, params);
    ASSERT_EQ(result.pixels.size(), with_speck.pixels.size());
    EXPECT_TRUE(IsGrey(result)) << light << " " << color << " " << pop;
    int changed = 0;
    for (size_t i = 4; i < result.pixels.size(); i += 4) {
      const uint8_t* kept = &with_speck.pixels[i];
      if (kept[0] == kept[1] && kept[1] == kept[2] && result.pixels[i] != kept[0]) ++changed;
    }
    EXPECT_EQ(changed, 0) << light << " " << color << " " << pop;
  }
}

TEST_F(EditProcessorTest, AGreyPortraitGetsTheLightOfItsColourOriginalAndStaysGrey) {
  const RgbaImage photo = RealPhoto("messi5.jpg");
  ASSERT_TRUE(OpenPhoto(&processor_, photo));
  const PipelineParams original = Estimates(processor_);
  EditList list;
  auto* face = list.mutable_edit_list_data()->mutable_face_data()->add_compact_faces();
  *face = FaceAt(200, 20, 330, 200, photo.width, photo.height);
  face->set_detection_confidence(0.9f);
  ASSERT_TRUE(OpenPhoto(&processor_, Grey(photo), list));
  PipelineParams params = Estimates(processor_);
  EXPECT_NEAR(params.lightStrength, original.lightStrength, 0.02);
  EXPECT_NEAR(params.popStrength, original.popStrength, 0.02);
  // Whatever the sliders and the vignette do, a grey photo comes out grey.
  params.vignetteStrength = -0.6f;
  EXPECT_TRUE(IsGrey(Render(&processor_, params)));
  params.lightStrength = -0.7f;
  params.colorStrength = 1;
  EXPECT_TRUE(IsGrey(Render(&processor_, params)));
}

TEST_F(EditProcessorTest, StoredFacesTurnThePhotoAndItsCropAndAreSparedFromPop) {
  const RgbaImage patch = GreyPhoto(
      200, 100, [](int x, int y) { return x >= 20 && x < 80 && y < 48 ? x / 2 % 2 * 60 : 30; });
  EditList list;
  auto* face = list.mutable_edit_list_data()->mutable_face_data()->add_compact_faces();
  *face = FaceAt(15, 5, 35, 20, 100, 50);  // At half the photo's size.
  face->set_roll_angle(-90);
  face->set_detection_confidence(0.9f);
  ASSERT_TRUE(OpenPhoto(&processor_, patch, list));

  const PipelineParams params = Estimates(processor_);
  EXPECT_FLOAT_EQ(params.rotateAngle, kPi / 2);
  // The found rectangle's far sides are its last column and row, taken as they are.
  EXPECT_TRUE(IsNearlyEqual(params.crop(), {1 - 0.59f, 0.04f, 1, 0.455f}));

  EditProcessor::Image pop;
  ASSERT_TRUE(processor_.GetPopImage(100, &pop));
  ASSERT_EQ(pop->height(), 50);
  ASSERT_EQ(pop->buffer().stride[1], 4 * 100);
  EXPECT_EQ(*ElementAt(pop->buffer(), 25, 12, 3), 0);
  EXPECT_EQ(*ElementAt(pop->buffer(), 80, 40, 3), 255);
}

TEST_F(EditProcessorTest, AListWithEstimatesKeepsThemAndAnotherEnhancersListIsDropped) {
  EditList list = ListWithoutFaces();
  list.set_version(int64_t{5} << 32 | 9);
  ASSERT_TRUE(OpenPhoto(&processor_, photo_, list));
  ASSERT_TRUE(processor_.GetEditList(&list, /*skip_noop_filters=*/false));
  EXPECT_EQ(list.version(), 9);
  const float light = Estimates(processor_).lightStrength;

  const RgbaImage bright = GreyPhoto(100, 32, [](int x, int) { return 155 + x; });
  ASSERT_TRUE(OpenPhoto(&processor_, bright, list));
  EXPECT_EQ(Estimates(processor_).lightStrength, light);

  auto* other = list.add_filters();
  other->mutable_attributes()->add_values(kelvra_editing_filters::AUTO_ENHANCE);
  auto* denoise = other->MutableExtension(kelvra_editing_auto_enhance::denoise_filter_params);
  ASSERT_TRUE(OpenPhoto(&processor_, bright, list));
  EXPECT_LT(Estimates(processor_).lightStrength, 0);
  denoise->mutable_user_params();
  EXPECT_FALSE(OpenPhoto(&processor_, bright, list));
  EXPECT_TRUE(log_.Contains("SetEditList: editlist is invalid, it contains user edits, unknown"));
}

TEST_F(EditProcessorTest, TheImageMetadataComesBackAsItWasStored) {
  using namespace std::string_literals;
  EditList list = ListWithoutFaces();
  // Fields 2, 3 and 76, the undeclared field 1 and an animation record, as an application wrote
  // them.
  const std::string metadata = "\x10\x05\x18\x06\xE0\x04\x01\x82\x15\x02\x08\x07\x08\x09"s;
  ASSERT_TRUE(list.mutable_edit_list_data()
                  ->mutable_auto_enhance_data()
                  ->mutable_image_metadata()
                  ->ParseFromString(metadata));
  ASSERT_TRUE(list.ParseFromString(list.SerializeAsString()));
  ASSERT_TRUE(OpenPhoto(&processor_, photo_, list));
  EditList stored;
  ASSERT_TRUE(processor_.GetEditList(&stored, /*skip_noop_filters=*/true));
  EXPECT_EQ(stored.edit_list_data().auto_enhance_data().image_metadata().SerializeAsString(),
            metadata);
}

// The sample assets hold looks 0 to 14, as the application's do.
TEST_F(EditProcessorTest, AStoredLookThatDoesNotExistIsRefusedAndChangesNothing) {
  ASSERT_TRUE(OpenPhoto(&processor_, photo_));
  PipelineParams edits;
  edits.look = 4;
  edits.colorStrength = 0.3f;
  processor_.SetPipelineParams(edits);
  const auto first_generation = [](int look) {
    EditList list = ListWithoutFaces();
    list.add_filters()
        ->MutableExtension(kelvra_editing_filters::look_3d_lut_filter_params)
        ->set_index(look);
    return list;
  };
  const auto second_generation = [](int look) {
    EditList list = ListWithoutFaces();
    list.add_filters()
        ->MutableExtension(kelvra_editing_filters::consumer_editing_v2_filter_params)
        ->set_look_index(look);
    return list;
  };
  for (const auto& list_with : {+first_generation, +second_generation}) {
    const PipelineParams before = processor_.GetPipelineParams();
    for (const int look : {15, 1000000}) {
      EXPECT_FALSE(processor_.SetEditList(list_with(look))) << look;
      EXPECT_TRUE(log_.Contains("SetEditList: look " + std::to_string(look) + " does not exist."));
      EXPECT_EQ(processor_.GetPipelineParams().look, before.look);
      EXPECT_EQ(processor_.GetPipelineParams().colorStrength, before.colorStrength);
    }
    ASSERT_TRUE(processor_.SetEditList(list_with(14)));
    EXPECT_EQ(processor_.GetPipelineParams().look, 14);
  }
  EXPECT_FALSE(Render(&processor_, processor_.GetPipelineParams()).pixels.empty());
}

TEST_F(EditProcessorTest, AStoredCropMayPassTheImageButMustBeFinite) {
  const auto rendered_width = [&](float left, float right) {
    EditList list = ListWithoutFaces();
    auto* rect = list.add_filters()
                     ->MutableExtension(kelvra_editing_filters::straighten_filter_params)
                     ->mutable_crop()
                     ->mutable_rect();
    rect->set_left(left);
    rect->set_right(right);
    EXPECT_TRUE(OpenPhoto(&processor_, photo_, list));
    return Render(&processor_, processor_.GetPipelineParams()).width;
  };
  EXPECT_EQ(rendered_width(-0.25f, 1.25f), 180);
  for (const float side : {NAN, INFINITY, 1e9f, 1e6f}) {
    EXPECT_EQ(rendered_width(0, side), 0) << side;
    EXPECT_EQ(rendered_width(-side, 1), 0) << side;
  }
}

// Each side of a stored crop may reach past the photo by as much as the photo's own width or
// height, and no further; the height is measured against the height, also when the photo turns.
TEST_F(EditProcessorTest, AStoredCropReachesPastThePhotoByNoMoreThanItsOwnSize) {
  struct Case {
    CropRect rect;
    kelvra_editing_filters::Rotation rotation;
    int width, height;  // 0 × 0 when refused.
  };
  const Case cases[] = {
      {{-1, -1, 2, 2}, kelvra_editing_filters::ROTATION_0, 360, 240},
      {{-1, 0, 2, 1}, kelvra_editing_filters::ROTATION_270, 80, 360},
      {{0, 0, 1, 3.2f}, kelvra_editing_filters::ROTATION_0, 0, 0},
      {{0, 0, 1, 3.2f}, kelvra_editing_filters::ROTATION_90, 0, 0},
  };
  for (const Case& c : cases) {
    EditList list = ListWithoutFaces();
    list.set_rotation(c.rotation);
    auto* rect = list.add_filters()
                     ->MutableExtension(kelvra_editing_filters::straighten_filter_params)
                     ->mutable_crop()
                     ->mutable_rect();
    rect->set_left(c.rect.left);
    rect->set_top(c.rect.top);
    rect->set_right(c.rect.right);
    rect->set_bottom(c.rect.bottom);
    ASSERT_TRUE(OpenPhoto(&processor_, photo_, list));
    const RgbaImage result = Render(&processor_, processor_.GetPipelineParams());
    EXPECT_EQ(result.width, c.width) << c.rect.bottom << " " << c.rotation;
    EXPECT_EQ(result.height, c.height) << c.rect.bottom << " " << c.rotation;
  }
}

TEST_F(EditProcessorTest, AFailedDetectionIsNotSavedAsNoFaces) {
  EXPECT_FALSE(OpenPhoto(&processor_, photo_, EditList()));
  EXPECT_TRUE(log_.Contains("ComputeEditingData: FillInFaceData failed."));
  EditList list;
  EXPECT_FALSE(processor_.GetEditList(&list, true));
  processor_.SkipEstimation();
  ASSERT_TRUE(processor_.GetEditList(&list, true));
  EXPECT_FALSE(list.edit_list_data().has_face_data());
}

TEST_F(EditProcessorTest, EachImageIsComputedOnceAndFinalizedOnce) {
  EditProcessor::Image result;
  ASSERT_TRUE(processor_.InitializeImage(BufferOf(photo_)));
  EXPECT_FALSE(processor_.RunPipeline(&result));
  EXPECT_TRUE(log_.Contains("RunPipeline: invalid pop image"));

  ASSERT_TRUE(OpenPhoto(&processor_, photo_));
  EXPECT_FALSE(processor_.ComputeEditingData());
  processor_.CancelComputeEditingData();
  EXPECT_EQ(processor_.state(), EditProcessor::ComputeState::kDone);

  const RgbaImage rendered = Render(&processor_, Estimates(processor_));
  ASSERT_TRUE(processor_.RunPipelineAndFinalize([](int, int) { return true; }, &result));
  EXPECT_EQ(ToRgba(result->buffer()).pixels, rendered.pixels);
  EXPECT_FALSE(processor_.RunPipeline(&result));
  EXPECT_FALSE(processor_.GetPopImage(4096, &result));
}

// A caller without room for the result, as under low memory, may try again.
TEST_F(EditProcessorTest, FinalizingAsksForRoomForTheResultBeforeItUsesUpThePhoto) {
  PipelineParams straightened;
  straightened.straightenAngle = 0.2f;
  straightened.set_crop({0.1f, 0.05f, 0.8f, 0.9f});
  PipelineParams turned;
  turned.rotateAngle = kPi / 2;
  turned.set_crop({0.25f, 0, 1, 0.5f});
  for (const PipelineParams& params : {PipelineParams(), straightened, turned}) {
    SCOPED_TRACE(params.straightenAngle);
    ASSERT_TRUE(OpenPhoto(&processor_, photo_));
    processor_.SetPipelineParams(params);
    const RgbaImage rendered = Render(&processor_, params);
    std::vector<std::pair<int, int>> asked;
    const auto room = [&](bool given) {
      return [&asked, given](int width, int height) {
        asked.emplace_back(width, height);
        return given;
      };
    };
    const host::LogCapture log;
    EditProcessor::Image result;
    EXPECT_FALSE(processor_.RunPipelineAndFinalize(room(false), &result));
    EXPECT_TRUE(log.entries().empty());
    ASSERT_TRUE(processor_.RunPipelineAndFinalize(room(true), &result));
    EXPECT_EQ(ToRgba(result->buffer()).pixels, rendered.pixels);
    const std::pair<int, int> size = {rendered.width, rendered.height};
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{size, size}));
  }
}

TEST_F(EditProcessorTest, ThumbnailsShowTheCentreSquareUnderEachLook) {
  const RgbaImage bars = GreyPhoto(96, 32, [](int x, int) { return x / 32 == 1 ? 128 : 0; });
  ASSERT_TRUE(processor_.InitializeImage(BufferOf(bars)));
  std::vector<LookThumbnail> thumbnails;
  ASSERT_TRUE(processor_.GetLookThumbnails(16, &thumbnails));
  ASSERT_EQ(thumbnails.size(), 15u);
  EXPECT_EQ(ToRgba(thumbnails[0].image->buffer()).pixels,
            GreyPhoto(16, 16, [](int, int) { return 128; }).pixels);
  EXPECT_EQ(thumbnails[8].label.name, "look 8");
  EXPECT_GT(*ElementAt(thumbnails[8].image->buffer(), 0, 0, 2), 150);  // It is a blue one.
  EXPECT_FALSE(processor_.GetLookThumbnails(0, &thumbnails));
}

// A table made ahead is handed out as the one that would be made then, for its parameters and its
// photo alone.
TEST_F(EditProcessorTest, APreparedColourTableIsTheOneThatWouldBeMade) {
  const auto table_of = [](const EditProcessor& processor, const PipelineParams& params) {
    EditProcessor::Image table;
    EXPECT_TRUE(processor.GetColorLightLUTs(params, &table));
    return table == nullptr ? RgbaImage() : ToRgba(table->buffer());
  };
  const RgbaImage dark = GreyPhoto(120, 80, [](int x, int y) { return (x + y) / 4; });
  EditProcessor fresh;
  ASSERT_TRUE(fresh.InitializeImage(BufferOf(photo_)));
  PipelineParams brighter;
  brighter.lightStrength = 0.6f;
  brighter.colorStrength = 0.3f;
  PipelineParams closeBy = brighter;
  closeBy.lightStrength += 0.0001f;

  ASSERT_TRUE(processor_.InitializeImage(BufferOf(photo_)));
  processor_.PrepareColorLightLUTs(brighter);
  EXPECT_EQ(table_of(processor_, brighter).pixels, table_of(fresh, brighter).pixels);
  EXPECT_EQ(table_of(processor_, brighter).pixels, table_of(fresh, brighter).pixels);
  EXPECT_EQ(table_of(processor_, closeBy).pixels, table_of(fresh, closeBy).pixels);
  EXPECT_EQ(table_of(processor_, {}).pixels, table_of(fresh, {}).pixels);

  processor_.PrepareColorLightLUTs(brighter);
  ASSERT_TRUE(processor_.InitializeImage(BufferOf(dark)));
  ASSERT_TRUE(fresh.InitializeImage(BufferOf(dark)));
  EXPECT_EQ(table_of(processor_, brighter).pixels, table_of(fresh, brighter).pixels);

  const host::LogCapture log;
  const auto failures = [&] {
    const std::vector<host::LogEntry> entries = log.entries();
    return std::count_if(entries.begin(), entries.end(), [](const host::LogEntry& entry) {
      return entry.text.find("called on invalid data") != std::string::npos;
    });
  };
  // Without a photo nothing is made ahead: each request fails and logs it, as it does unprepared.
  EditProcessor without_photo;
  without_photo.PrepareColorLightLUTs(brighter);
  EXPECT_EQ(failures(), 0);
  EditProcessor::Image table;
  EXPECT_FALSE(without_photo.GetColorLightLUTs(brighter, &table));
  EXPECT_EQ(failures(), 1);
  EXPECT_FALSE(without_photo.GetColorLightLUTs(brighter, &table));
  EXPECT_EQ(failures(), 2);
}

TEST_F(EditProcessorTest, CancellingStopsTheComputationAtAnyMoment) {
  using State = EditProcessor::ComputeState;
  for (int round = 0; round < 8; ++round) {
    ASSERT_TRUE(processor_.InitializeImage(BufferOf(photo_)));
    ASSERT_TRUE(processor_.SetEditList(ListWithoutFaces()));
    if (round == 0) processor_.CancelComputeEditingData();
    bool done = false;
    std::thread worker([&] { done = processor_.ComputeEditingData(); });
    EditProcessor::Image table;
    for (int i = 0; i < round; ++i) EXPECT_TRUE(processor_.GetColorLightLUTs({}, &table));
    processor_.CancelComputeEditingData();
    worker.join();
    EXPECT_EQ(processor_.state(), done ? State::kDone : State::kCancelled);
    EXPECT_EQ(processor_.GetPopImage(64, &table), done);
  }
  EXPECT_TRUE(log_.Contains("ComputeEditingData: cancelled before EstimateParams()."));
}

}  // namespace
}  // namespace kelvra_editing_mobile
