#include <gmock/gmock.h>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/pre_image.h"
#include "tests/pictor/face_toolkit/eim/image_fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// A pre-image of a 2 x 2 grey image, with or without a chroma plane of half its size.
class test_PreImage : public eim_PreImage {
  EBS_CLASS(test_PreImage, eim_PreImage);

 public:
  test_PreImage() = default;
  int32_t width() const override { return 2; }
  int32_t height() const override { return 2; }
  bool hasByteImage() const override { return true; }
  void getByteImage(eim_ByteImage& image) const override {
    image = ImageOf<eim_ByteImage>({{10, 20}, {30, 40}});
  }
  bool hasUVByteImage() const override { return withChroma; }
  void getUVByteImage(eim_UVByteImage& image) const override {
    if (!withChroma) eim_PreImage::getUVByteImage(image);
    image.size(1, 1);
    image.fill({200, 60});
  }

  bool withChroma = false;
};

EBS_DEFINE_UNLISTED_CLASS(test_PreImage);
void test_PreImage::describe(ebs_Schema<Self>&) {}

namespace {

using testing::ElementsAre;

TEST(PreImage, DeliversGreyImagesAsColour) {
  const test_PreImage grey;
  eim_SegmLCByteImage lc;
  lc.assignFrom(grey);
  EXPECT_EQ(lc.uvImage().at(1, 1), (ebs_UVByte{128, 128}));
  eim_RGBByteImage colour;
  colour.assignFrom(grey);
  EXPECT_EQ(colour.at(1, 0), (ebs_RGBByte{20, 20, 20}));
  eim_ByteImage bytes;
  bytes.assignFrom(grey);
  EXPECT_THAT(RowsOf(bytes), ElementsAre(ElementsAre(10, 20), ElementsAre(30, 40)));
  eim_UVByteImage chroma;
  EXPECT_TOOLKIT_ERROR(grey.getImage(chroma), "Function is not available in test_PreImage");
  eim_FloatImage floats;
  EXPECT_TOOLKIT_ERROR(grey.getImage(floats), "cannot convert to image eim_FloatImage");
}

TEST(PreImage, DeliversSubsampledChromaThroughLumaAndChroma) {
  test_PreImage withChroma;
  withChroma.withChroma = true;
  eim_SegmLCByteImage lc;
  withChroma.getImage(lc);
  EXPECT_EQ(lc.log2SizeRatio(), 1);
  eim_RGBByteImage colour;
  withChroma.getImage(colour);
  EXPECT_EQ(colour.at(0, 0), eim_yuv::colourOf(10, {200, 60}));
  EXPECT_EQ(colour.at(1, 1), eim_yuv::colourOf(40, {200, 60}));
}

}  // namespace
}  // namespace pictor
