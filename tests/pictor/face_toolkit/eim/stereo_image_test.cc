#include <gmock/gmock.h>

#include "pictor/face_toolkit/eim/stereo_image.h"
#include "tests/pictor/face_toolkit/eim/image_fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::BinaryOf;
using test_support::Parse;
using test_support::TextOf;
using testing::ElementsAre;

TEST(StereoImage, HoldsTwoHalvesOfItsBaseType) {
  const eim_StereoImage pair;
  EXPECT_EQ(pair.imageType(), 0x201);
  EXPECT_EQ(pair.containerType(), 0x200);
  EXPECT_EQ(pair.width(), 0);
  EXPECT_EQ(pair.rightImage().imageType(), eim_BYTE_IMAGE);

  const eim_StereoImage pyramids(static_cast<eim_ImageType>(0x301));
  EXPECT_EQ(pyramids.imageType(), 0x301);
  EXPECT_EQ(pyramids.leftImage().containerType(), eim_PYRAMIDAL_IMAGE);
  const eim_StereoImage chroma(static_cast<eim_ImageType>(0x208));
  EXPECT_TOOLKIT_ERROR(chroma.leftImage(), "unhandled type 'UVByteImage'");

  eim_ImagePtr created;
  created.create(static_cast<eim_ImageType>(0x301));
  EXPECT_EQ(created->imageType(), 0x301);
}

TEST(StereoImage, SizesAddsAndCopiesBothHalves) {
  eim_StereoImage pair;
  pair.size(10, 20);
  EXPECT_EQ(pair.rightImage().height(), 20);
  static_cast<eim_ByteImage&>(pair.leftImage()).fill(1);
  static_cast<eim_ByteImage&>(pair.rightImage()).fill(2);
  eim_ByteImage one;
  one.size(10, 20);
  one.fill(1);
  pair += one;
  EXPECT_EQ(static_cast<eim_ByteImage&>(pair.rightImage()).at(3, 3), 3);
  eim_StereoImage copy = pair;
  copy += pair;
  EXPECT_EQ(static_cast<eim_ByteImage&>(copy.leftImage()).at(0, 0), 4);
  EXPECT_EQ(static_cast<eim_ByteImage&>(pair.leftImage()).at(0, 0), 2);
  EXPECT_TOOLKIT_ERROR(pair = one, "cannot copy image of type 'ByteImage'into StereoImage");
}

TEST(StereoImage, StoresBothHalvesAndChecksThemOnReading) {
  eim_StereoImage pair;
  pair.leftImage() = ImageOf<eim_ByteImage>({{1, 2}});
  pair.rightImage() = ImageOf<eim_ByteImage>({{3, 4}});
  for (const std::string& bytes : {TextOf(pair), BinaryOf(pair)}) {
    const auto back = Parse<eim_StereoImage>(bytes);
    EXPECT_TRUE(back.rightImage().equals(pair.rightImage()));
  }
  pair.rightImage() = ImageOf<eim_ByteImage>({{3, 4, 5}});
  EXPECT_TOOLKIT_ERROR(Parse<eim_StereoImage>(TextOf(pair)),
                       "left and right image have different settings ");
}

}  // namespace
}  // namespace pictor
