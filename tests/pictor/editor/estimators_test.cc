#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pictor/editor/auto_enhance_processor.h"
#include "pictor/editor/color/color_light.h"
#include "pictor/editor/estimation/auto_crop.h"
#include "pictor/editor/estimation/auto_rotation.h"
#include "pictor/editor/estimation/estimation_images.h"
#include "pictor/editor/estimation/vignette_estimation.h"
#include "pictor/editor/render/pop_image.h"
#include "pictor/image/buffer_util.h"
#include "platform/android/host_log.h"
#include "tests/support/editor/editor_fixtures.h"
#include "tests/support/pipelines/test_image.h"

namespace kelvra_editing_mobile {
namespace {

using pictor::FaceList;
using pictor::pipelines::ByteImage;
using testing::ElementsAre;
using testing::FieldsAre;

FaceList ListOf(const std::vector<pictor::CompactFaceParams>& faces) {
  return {faces.begin(), faces.end()};
}

// Flat grey, with stripes of two pixels inside the patches.
ByteImage WithTexture(const std::vector<PixelRect>& patches, int contrast = 60) {
  ByteImage image(400, 300, 3);
  return image.Generate([&](int x, int y, int) {
    for (const PixelRect& p : patches) {
      if (x >= p.x0 && x <= p.x1 && y >= p.y0 && y <= p.y1) return 100 + x / 2 % 2 * contrast;
    }
    return 100;
  });
}

std::vector<PixelRect> Crops(ByteImage image, const FaceList& faces, bool protect_faces = true) {
  std::vector<PixelRect> rects;
  EXPECT_TRUE(AutoCropHaar(*image.buffer(), faces, protect_faces, &rects));
  return rects;
}

TEST(EstimationImagesTest, ThumbnailsKeepTheAspectAndNeverGrow) {
  const auto fit = [](int width, int height, int max_width, int max_height) {
    std::pair<int, int> size;
    const bool fits =
        ComputeThumbnailSize(width, height, max_width, max_height, &size.first, &size.second);
    return fits ? size : std::pair(0, 0);
  };
  EXPECT_EQ(fit(4000, 3000, 400, 400), std::pair(400, 300));
  EXPECT_EQ(fit(100, 50, 400, 400), std::pair(100, 50));
  EXPECT_EQ(fit(300, 200, 0, 100), std::pair(150, 100));
  EXPECT_EQ(fit(4000, 2, 800, 800), std::pair(0, 0));
}

TEST(AutoRotationTest, OnlyAClearMajorityOfConfidentFacesTurnsThePhoto) {
  const auto rotation = [](std::vector<float> rolls, float confidence = 0.9f) {
    FaceList faces;
    for (const float roll : rolls) {
      faces.Add()->set_roll_angle(roll);
      faces.rbegin()->set_detection_confidence(confidence);
    }
    int degrees = -1;
    EXPECT_TRUE(ComputeAutoRotation(faces, &degrees));
    return degrees;
  };
  EXPECT_EQ(rotation({}), 0);
  EXPECT_EQ(rotation({85}), 270);
  EXPECT_EQ(rotation({85}, 0.6f), 0);
  EXPECT_EQ(rotation({-90}), 90);
  EXPECT_EQ(rotation({135}), 180);
  EXPECT_EQ(rotation({90, 180}), 0);
  EXPECT_EQ(rotation({90, 90, 90, 0}), 270);
  EXPECT_EQ(rotation({NAN}), 0);
}

TEST(VignetteEstimationTest, CentresOnTheMainFaces) {
  ByteImage flat = WithTexture({});
  const struct {
    std::vector<pictor::CompactFaceParams> faces;
    float center_x, center_y, strength;
  } cases[] = {
      {{}, 0.5f, 0.5f, -0.05f},
      {{FaceAt(10, 10, 10, 90, 100, 100), FaceAt(10, 10, 90, 90, 0, 100)}, 0.5f, 0.5f, -0.05f},
      {{FaceAt(0, 0, 10, 10, 100, 100), FaceAt(40, 20, 80, 60, 100, 100)}, 0.6f, 0.4f, -0.15f},
      {{FaceAt(0, 0, 20, 95, 100, 100)}, 0.33f, 0.475f, -0.075f},
  };
  for (const auto& test : cases) {
    // Values that the estimate must overwrite.
    float center_x = NAN;
    float center_y = NAN;
    float strength = NAN;
    ASSERT_TRUE(EstimateVignetteParams(*flat.buffer(), ListOf(test.faces), &center_x, &center_y,
                                       &strength));
    EXPECT_NEAR(center_x, test.center_x, 1e-5);
    EXPECT_NEAR(center_y, test.center_y, 1e-5);
    EXPECT_NEAR(strength, test.strength, 1e-5);
  }
}

TEST(VignetteEstimationTest, LeavesAVignettedPhotoAlone) {
  ByteImage photo(400, 300, 3);
  photo.Generate([](int x, int y, int) { return 255 - std::hypot(x - 200, y - 150); });
  float center_x = NAN;
  float center_y = NAN;
  float strength = NAN;
  ASSERT_TRUE(EstimateVignetteParams(*photo.buffer(), ListOf({FaceAt(40, 20, 80, 60, 100, 100)}),
                                     &center_x, &center_y, &strength));
  EXPECT_EQ(strength, 0);
  EXPECT_EQ(center_x, 0.5f);
  EXPECT_EQ(center_y, 0.5f);
}

// Without a centre the score is taken at the middle; without a score the image is only prepared.
TEST(VignetteEstimationTest, TheScoreDefaultsToTheMiddle) {
  ByteImage photo(400, 300, 3);
  photo.Generate([](int x, int y, int) { return 255 - std::hypot(x - 200, y - 150); });
  const float middle[] = {0.5f, 0.5f};
  const float corner[] = {0.1f, 0.1f};
  float at_middle = 0;
  float by_default = 1;
  float at_corner = 0;
  ASSERT_TRUE(ComputeVignetteScore(*photo.buffer(), middle, &at_middle));
  ASSERT_TRUE(ComputeVignetteScore(*photo.buffer(), nullptr, &by_default));
  ASSERT_TRUE(ComputeVignetteScore(*photo.buffer(), corner, &at_corner));
  EXPECT_EQ(by_default, at_middle);
  EXPECT_GT(at_middle, at_corner);
  EXPECT_TRUE(ComputeVignetteScore(*photo.buffer(), middle, nullptr));
}

// The copy that is scored keeps the photo's shape, and the box filter takes no copy narrower than
// 16 or lower than 4: a flatter or taller photo is not scored, and no vignette is proposed.
TEST(VignetteEstimationTest, APhotoWhoseCopyTheBoxFilterRefusesIsNotScored) {
  struct Case {
    int width, height;
    bool scored;
  };
  for (const Case& c : {Case{2400, 100, true}, Case{2600, 100, false}, Case{100, 625, true},
                        Case{100, 700, false}, Case{3000, 20, false}, Case{60, 40, true}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    ByteImage photo(c.width, c.height, 3);
    photo.Generate([](int x, int y, int) { return (x + y) % 256; });
    const host::LogCapture log;
    float score = NAN;
    EXPECT_EQ(ComputeVignetteScore(*photo.buffer(), nullptr, &score), c.scored);
    EXPECT_EQ(log.Contains("ComputeVignetteScore failed at "), !c.scored);
    float center_x = NAN;
    float center_y = NAN;
    float strength = NAN;
    const auto face =
        FaceAt(c.width / 4, c.height / 4, c.width / 2, c.height / 2, c.width, c.height);
    EXPECT_EQ(
        EstimateVignetteParams(*photo.buffer(), ListOf({face}), &center_x, &center_y, &strength),
        c.scored);
    if (!c.scored) {
      EXPECT_TRUE(log.Contains("EstimateVignetteParams failed at ComputeVignetteScore."));
      EXPECT_EQ(strength, 0);
      EXPECT_EQ(center_x, 0.5f);
      EXPECT_EQ(center_y, 0.5f);
    }
  }
}

TEST(AutoCropTest, DetailDrawsTheCropAndAFaceChoosesAmongAreas) {
  const PixelRect left = {20, 20, 199, 159};
  const PixelRect right = {220, 150, 389, 289};
  EXPECT_THAT(Crops(WithTexture({}), {}), ElementsAre(FieldsAre(0, 0, 399, 299)));
  EXPECT_THAT(Crops(WithTexture({left}), {}), ElementsAre(FieldsAre(8, 8, 211, 171)));
  EXPECT_THAT(Crops(WithTexture({left, right}), {}), ElementsAre(FieldsAre(8, 8, 399, 299)));
  EXPECT_THAT(Crops(WithTexture({left, right}), ListOf({FaceAt(260, 180, 300, 220, 400, 300)})),
              ElementsAre(FieldsAre(208, 136, 399, 299)));
  // However little of the photo a lone area of detail covers, the crop closes in on it.
  EXPECT_THAT(Crops(WithTexture({{40, 40, 139, 119}}), {}),
              ElementsAre(FieldsAre(28, 28, 151, 131)));
  EXPECT_EQ(Crops(WithTexture({left, right}), {}, /*protect_faces=*/false).size(), 3u);
}

// The far sides are the found rectangle's last column and row over the size; a side at the
// photo's edge whose fraction the estimates would not snap back to the whole stays whole.
TEST(AutoCropTest, TheFoundCropEndsAtItsLastColumnAndRow) {
  const auto flat = [](int width, int height) {
    ByteImage image(width, height, 3);
    return image.Generate([](int, int, int) { return 100; });
  };
  struct {
    ByteImage low_res;
    CropRect crop;
  } cases[] = {
      {WithTexture({{20, 20, 199, 159}, {220, 150, 389, 289}}),
       {8 / 400.0f, 8 / 300.0f, 399 / 400.0f, 299 / 300.0f}},
      {flat(400, 300), {0, 0, 399 / 400.0f, 299 / 300.0f}},
      {flat(400, 60), {0, 0, 399 / 400.0f, 1}},
      {flat(40, 16), {0, 0, 1, 1}},
  };
  for (auto& [low_res, crop] : cases) {
    const buffer_t& image = *low_res.buffer();
    AutoEnhanceProcessor processor;
    ASSERT_TRUE(processor.Initialize(image));
    PipelineParams params;
    ASSERT_TRUE(processor.EstimateParams(image, image, {},
                                         /*geometry_only=*/true, *NewColorLightStandard(),
                                         &params));
    EXPECT_THAT(params.crop(), FieldsAre(crop.left, crop.top, crop.right, crop.bottom))
        << image.extent[0] << " x " << image.extent[1];
  }
}

TEST(AutoCropTest, FaintDetailCountsOnlyOnAFace) {
  const PixelRect patch = {20, 20, 199, 159};
  EXPECT_THAT(Crops(WithTexture({patch}, 8), {}), ElementsAre(FieldsAre(0, 0, 399, 299)));
  EXPECT_THAT(Crops(WithTexture({patch}, 8), ListOf({FaceAt(INT32_MIN, 0, INT32_MAX, 200, 1, 1)})),
              ElementsAre(FieldsAre(8, 8, 211, 171)));
}

TEST(AutoCropTest, AFaceWithoutABoxIsSkippedWithALine) {
  FaceList faces;
  faces.Add();
  const host::LogCapture log;
  EXPECT_THAT(Crops(WithTexture({}), faces), ElementsAre(FieldsAre(0, 0, 399, 299)));
  ASSERT_EQ(log.entries().size(), 1);
  EXPECT_THAT(log.entries()[0].text,
              testing::MatchesRegex("auto_crop:[0-9]+ No bounding box: 0 of 1\n"));
}

TEST(AutoCropTest, RegionsSpanFiveEmptyCellsAndIgnoreSpecks) {
  const auto regions = [](const std::string& row) {
    DetailMask mask = {static_cast<int>(row.size()), 1, {row.begin(), row.end()}};
    return FindDetailRegions(mask, '.');
  };
  EXPECT_THAT(regions("....oo.....oo...."), ElementsAre(FieldsAre(1, 0, 15, 0)));
  EXPECT_THAT(regions("ooo......oooo...."), ElementsAre(FieldsAre(6, 0, 15, 0)));
}

TEST(PopImageTest, ProtectsTheTenLargestFacesThatHaveAnImageSize) {
  pictor::EditListFaceData faces;
  *faces.add_compact_faces() = FaceAt(0, 0, 90, 90, 0, 0);
  for (int size = 1; size <= 11; ++size)
    *faces.add_compact_faces() = FaceAt(0, 0, size, size, 100, 50);
  *faces.add_compact_faces() = FaceAt(0, 0, 65536, 65536, 65536, 65536);
  FaceBoundingBoxes boxes;
  ASSERT_TRUE(ComputeFaceBoundingBoxes(&boxes, faces));
  ASSERT_EQ(boxes.count, 10);
  const auto row = [&](int i) {
    const float* sides = pictor::ElementAt<float>(boxes.boxes->buffer(), 0, i);
    return std::vector(sides, sides + 4);
  };
  EXPECT_THAT(row(0), ElementsAre(0, 0, 1, 1));
  EXPECT_THAT(row(9), ElementsAre(0, 0, 0.03f, 0.06f));
}

}  // namespace
}  // namespace kelvra_editing_mobile
