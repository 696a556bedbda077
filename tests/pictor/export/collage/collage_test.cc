#include <gmock/gmock.h>

#include "pictor/export/collage/android_client.h"
#include "pictor/export/collage/jpeg_memory.h"
#include "pictor/export/collage/layout_computation.h"
#include "pictor/image/buffer_util.h"
#include "tests/support/jpeg/reference_jpeg.h"

namespace kelvra_editing_collage {
namespace {

using test_support::DecodedJpeg;
using test_support::DecodeJpeg;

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

std::vector<PhotoPlacement> Place(CollageClientForAndroid& client) {
  std::vector<PhotoPlacement> placements;
  EXPECT_TRUE(MixLayoutComputation(client.pictures(), &placements));
  return placements;
}

TEST(Layout, TheLeastSquarePictureChoosesTheVariantAndTheUprightOneComesFirst) {
  CollageClientForAndroid client(0, 0);
  AddSolid(client, 400, 300, 0);
  AddSolid(client, 300, 400, 0);
  const auto placements = Place(client);
  EXPECT_NEAR(TargetRectangle(placements[0]).y_min, 0.50625, 1e-6);
  EXPECT_NEAR(TargetRectangle(placements[1]).y_min, 0.02, 1e-6);
  EXPECT_NEAR(TargetRectangle(placements[1]).Width(), 0.96, 1e-6);
}

TEST(Layout, AnOffCentreFaceStaysInItsCropAndABackgroundFaceDoesNotCount) {
  for (const int x : {0, 150, 800}) {
    CollageClientForAndroid client(0, 0);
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
    CollageClientForAndroid client(0, 0);
    AddFace(AddSolid(client, 100, 100, 0), 10, 10, side);
    for (int i = 0; i < 5; ++i) AddSolid(client, 40, 30, 0);
    EXPECT_NEAR(TargetRectangle(Place(client)[0]).Width(), expected_width, 1e-6);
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
