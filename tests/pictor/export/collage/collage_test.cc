#include <gmock/gmock.h>

#include "pictor/export/collage/android_client.h"
#include "pictor/export/collage/jpeg_memory.h"
#include "pictor/export/collage/layout_computation.h"
#include "pictor/image/buffer_util.h"
#include "tests/support/jpeg/reference_jpeg.h"
#include "tests/support/photos/real_photos.h"

namespace kelvra_editing_collage {
namespace {

using test_support::DecodedJpeg;
using test_support::DecodeJpeg;
using test_support::RealPhoto;
using test_support::RgbaPicture;

// Its one channel makes it grey.
CollagePhoto* AddSolid(CollageClientForAndroid& client, int width, int height, uint8_t level) {
  const std::vector<uint8_t> pixels(width * height, level);
  return client.AddPicture(pictor::MakeBufferT(pixels.data(), {width, height, 1}));
}

void AddFace(CollagePhoto* photo, int x, int y, int side) {
  auto* box = photo->face_data.add_compact_faces()->mutable_detection_bounding_box();
  box->mutable_top_left()->set_x(x);
  box->mutable_top_left()->set_y(y);
  box->mutable_bottom_right()->set_x(x + side);
  box->mutable_bottom_right()->set_y(y + side);
}

CollagePhoto* AddPicture(CollageClientForAndroid& client, const RgbaPicture& picture) {
  const std::vector<int> interleaved = {2, 0, 1};
  return client.AddPicture(
      pictor::MakeBufferT(picture.bytes.data(), {picture.width, picture.height, 4}, interleaved));
}

std::vector<PhotoPlacement> Place(CollageClientForAndroid& client) {
  std::vector<PhotoPlacement> placements;
  EXPECT_TRUE(MixLayoutComputation(client.pictures(), client.OutputWidth(), client.OutputHeight(),
                                   &placements));
  return placements;
}

// How much wider than high a picture is drawn: 1 when it keeps its shape.
float ScaleRatio(const PhotoPlacement& placement, const CollagePhoto& photo, int canvas_width,
                 int canvas_height) {
  const Rectangle<float> cell = TargetRectangle(placement);
  const float horizontal = cell.Width() * canvas_width / (placement.source.Width() * photo.width);
  const float vertical = cell.Height() * canvas_height / (placement.source.Height() * photo.height);
  return horizontal / vertical;
}

// The bounds of the pixels of a pure green.
Rectangle<int> GreenArea(const RgbaPicture& picture) {
  Rectangle<int> area;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* pixel = picture.at(x, y);
      if (pixel[1] > 200 && pixel[0] < 80 && pixel[2] < 80) {
        area = {std::min(area.x_min, x), std::min(area.y_min, y), std::max(area.x_max, x + 1),
                std::max(area.y_max, y + 1)};
      }
    }
  }
  return area;
}

RgbaPicture WithGreenDisc(RgbaPicture picture, int radius) {
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (std::hypot(x + 0.5 - picture.width / 2.0, y + 0.5 - picture.height / 2.0) < radius) {
        auto* pixel = const_cast<uint8_t*>(picture.at(x, y));
        pixel[0] = pixel[2] = 0;
        pixel[1] = 255;
      }
    }
  }
  return picture;
}

TEST(Layout, TheLeastSquarePictureChoosesTheVariantAndTheUprightOneComesFirst) {
  CollageClientForAndroid client(1000, 1000);
  AddSolid(client, 400, 300, 0);
  AddSolid(client, 300, 400, 0);
  const auto placements = Place(client);
  EXPECT_NEAR(TargetRectangle(placements[0]).y_min, 0.50625, 1e-6);
  EXPECT_NEAR(TargetRectangle(placements[1]).y_min, 0.02, 1e-6);
  EXPECT_NEAR(TargetRectangle(placements[1]).Width(), 0.96, 1e-6);
}

// A portrait with a face beside a landscape: the upright face asks for side-by-side cells on every
// canvas, and each picture keeps its shape and the face its place in view.
TEST(Layout, APortraitsFaceChoosesUprightCellsOnEveryCanvas) {
  const RgbaPicture messi = RealPhoto("messi5.jpg");
  RgbaPicture portrait = {240, 320};
  for (int y = 0; y < 320; ++y) {
    const uint8_t* row = messi.at(250, y + 10);
    portrait.bytes.insert(portrait.bytes.end(), row, row + 4 * 240);
  }
  for (const auto& [width, height] : {std::pair{800, 1200}, {1000, 1000}, {1200, 800}}) {
    CollageClientForAndroid client(width, height);
    CollagePhoto* face = AddPicture(client, portrait);
    AddFace(face, 40, 20, 60);
    CollagePhoto* landscape = AddPicture(client, messi);
    const auto placements = Place(client);
    EXPECT_NEAR(TargetRectangle(placements[0]).Height(), 0.96, 1e-6) << width << " x " << height;
    EXPECT_NEAR(TargetRectangle(placements[1]).Width(), 0.47375, 1e-6);
    EXPECT_NEAR(ScaleRatio(placements[0], *face, width, height), 1, 1e-3);
    EXPECT_NEAR(ScaleRatio(placements[1], *landscape, width, height), 1, 1e-3);
    const Rectangle<float>& crop = placements[0].source;
    EXPECT_LE(crop.x_min * 240, 40);
    EXPECT_GE(crop.x_max * 240, 100);
  }
}

TEST(Layout, AnOffCentreFaceStaysInItsCropAndABackgroundFaceDoesNotCount) {
  for (const int x : {0, 150, 800}) {
    CollageClientForAndroid client(1000, 1000);
    CollagePhoto* wide = AddSolid(client, 900, 300, 0);
    AddFace(wide, x, 100, 100);
    AddFace(wide, 450, 0, 50);
    for (int i = 0; i < 3; ++i) AddSolid(client, 30, 30, 0);
    const Rectangle<float> crop = Place(client)[0].source;
    EXPECT_NEAR(crop.Width(), 1 / 3.0, 1e-6);
    EXPECT_NEAR(crop.x_min * 900, std::clamp(x - 100, 0, 600), 0.01);
  }
}

TEST(Layout, TheMostFacesTakeTheLargestCellUnlessTheyAreTiny) {
  for (const auto& [side, expected_width] : {std::pair{60, 0.636}, {40, 0.312}}) {
    CollageClientForAndroid client(1000, 1000);
    AddFace(AddSolid(client, 100, 100, 0), 10, 10, side);
    for (int i = 0; i < 5; ++i) AddSolid(client, 40, 30, 0);
    EXPECT_NEAR(TargetRectangle(Place(client)[0]).Width(), expected_width, 1e-6);
  }
}

TEST(Layout, RealPhotosKeepTheirShapeOnCanvasesOfEveryShape) {
  const char* const names[] = {"fruits.jpg",    "building.jpg",     "messi5.jpg",
                               "ellipses.jpg",  "baboon.jpg",       "home.jpg",
                               "pca_test1.jpg", "starry_night.jpg", "squirrel_cls.jpg"};
  std::vector<RgbaPicture> photos;
  for (const char* name : names) photos.push_back(RealPhoto(name));
  for (const auto& [width, height] : {std::pair{1200, 800}, {800, 1200}, {1000, 1000}}) {
    for (int count = 2; count <= 9; ++count) {
      CollageClientForAndroid client(width, height);
      for (int i = 0; i < count; ++i) AddPicture(client, photos[i]);
      const auto placements = Place(client);
      for (int i = 0; i < count; ++i) {
        EXPECT_NEAR(ScaleRatio(placements[i], *client.pictures()[i], width, height), 1, 0.01)
            << names[i] << " of " << count << " on " << width << " x " << height;
      }
    }
  }
}

TEST(Collage, ARoundThingStaysRoundOnAWideCanvas) {
  const RgbaPicture photo = WithGreenDisc(RealPhoto("messi5.jpg"), 50);
  for (const auto& [width, height] : {std::pair{1200, 800}, {800, 1200}}) {
    CollageClientForAndroid client(width, height);
    AddPicture(client, photo);
    AddPicture(client, RealPhoto("building.jpg"));
    std::string file;
    CreateCollage(&file, client.pictures(), &client);
    ASSERT_EQ(client.error(), "");
    const Rectangle<int> disc = GreenArea(DecodeJpeg(file).picture);
    ASSERT_GT(disc.Height(), 20);
    EXPECT_NEAR(static_cast<float>(disc.Width()) / disc.Height(), 1, 0.03)
        << disc.Width() << " x " << disc.Height() << " on " << width << " x " << height;
  }
}

TEST(Collage, SolidPicturesFillDistinctCellsOfAWhiteCanvas) {
  for (int count = 2; count <= 9; ++count) {
    for (const int picture_width : {31, 257}) {
      CollageClientForAndroid client(500, 400);
      for (int i = 0; i < count; ++i) AddSolid(client, picture_width, 90 + i, 25 * i);
      std::string file;
      CreateCollage(&file, client.pictures(), &client);
      ASSERT_EQ(client.error(), "");
      const DecodedJpeg collage = DecodeJpeg(file);
      EXPECT_NEAR(collage.picture.at(2, 2)[0], 255, 8);

      const auto placements = Place(client);
      for (int i = 0; i < count; ++i) {
        const Rectangle<float> cell = TargetRectangle(placements[i]);
        for (const uint8_t* pixel :
             {collage.picture.at(500 * cell.x_min + 9, 400 * cell.y_min + 9),
              collage.picture.at(500 * cell.x_max - 9, 400 * cell.y_max - 9)}) {
          for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], 25 * i, 4) << count << " pictures";
        }
      }
      EXPECT_EQ(collage.dots_per_inch, 300);
      EXPECT_EQ(collage.luma_sampling, 2);
      EXPECT_EQ(collage.app1.find("<?xpacket"), 29);
      EXPECT_THAT(collage.app1, testing::HasSubstr("VashCreations:Type>VashKelvraCollage<"));
    }
  }
}

TEST(Collage, AnUnreadablePictureKeepsAWhiteCellAndTheOthersAreDrawn) {
  for (const int unreadable : {0, 1, 2}) {
    CollageClientForAndroid client(500, 400);
    for (int i = 0; i < 3; ++i) {
      if (i == unreadable) {
        client.AddPicture(buffer_t{});
      } else {
        AddSolid(client, 64, 48, 40 + 60 * i);
      }
    }
    ASSERT_EQ(client.pictures_with_pixels().size(), 2);
    EXPECT_EQ(client.pictures_with_pixels()[0], client.pictures()[unreadable == 0 ? 1 : 0]);
    std::string file;
    CreateCollage(&file, client.pictures(), &client);
    ASSERT_EQ(client.error(), "");
    const DecodedJpeg collage = DecodeJpeg(file);
    const auto placements = Place(client);
    for (int i = 0; i < 3; ++i) {
      const Rectangle<float> cell = TargetRectangle(placements[i]);
      const uint8_t* middle = collage.picture.at(500 * (cell.x_min + cell.x_max) / 2,
                                                 400 * (cell.y_min + cell.y_max) / 2);
      EXPECT_NEAR(middle[0], i == unreadable ? 255 : 40 + 60 * i, 4) << i << " of " << unreadable;
    }
  }
}

TEST(Collage, FailuresReachTheClient) {
  const struct {
    int pictures;
    int width;
    const char* error;
  } cases[] = {
      {1, 100, "Fail to compute the layout."},
      {10, 100, "Fail to compute the layout."},
      {2, 0, "Client fails to create an output image."},
      {2, 70000, "Fail to serialize xmp data"},
  };
  for (const auto& c : cases) {
    CollageClientForAndroid client(c.width, 3);
    for (int i = 0; i < c.pictures; ++i) AddSolid(client, 8, 8, 0);
    std::string file = "stale";
    CreateCollage(&file, client.pictures(), &client);
    EXPECT_EQ(client.error(), c.error);
    EXPECT_EQ(file, "");
  }
}

TEST(JpegMemory, ReadsReversedPixelsAndWritesNoEmptyMarker) {
  const uint8_t pixel[] = {9, 200, 100, 20};
  JpegCompressParams params = {pixel, 1, 1, 4, JpegCompressParams::kAbgr, 100};
  params.chroma_downsampling = false;
  params.progressive = true;
  std::string file;
  ASSERT_TRUE(CompressJpegToMemory(params, &file));
  const DecodedJpeg decoded = DecodeJpeg(file);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(decoded.picture.at(0, 0)[c], pixel[3 - c], 1);
  EXPECT_EQ(decoded.luma_sampling, 1);
  EXPECT_EQ(decoded.app1, "");
}

}  // namespace
}  // namespace kelvra_editing_collage
