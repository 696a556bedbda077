#include <gmock/gmock.h>

#include "pictor/face_toolkit/eim/pyramidal_image.h"
#include "tests/pictor/face_toolkit/eim/image_fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using testing::ElementsAre;

TEST(PyramidalImage, StartsWithOneEmptyByteLevel) {
  const eim_PyramidalImage pyramid;
  EXPECT_EQ(pyramid.depth(), 1);
  EXPECT_EQ(pyramid.baseImage().imageType(), eim_BYTE_IMAGE);
  EXPECT_EQ(pyramid.width(), 0);
  EXPECT_TOOLKIT_ERROR(pyramid.image(1), "indexA = 1 is out of range [ 0, 0 ]");
  EXPECT_TOOLKIT_ERROR(pyramid.image(-1), "indexA = -1 is out of range [ 0, 0 ]");
  eim_ImagePtr created;
  created.create(eim_PYRAMIDAL_BYTE_IMAGE);
  EXPECT_EQ(created->containerType(), eim_PYRAMIDAL_IMAGE);
}

TEST(PyramidalImage, SizesLevelsByHalves) {
  eim_PyramidalImage pyramid;
  pyramid.depth(4);
  EXPECT_TOOLKIT_ERROR(pyramid.size(100, 60),
                       "cannot allocate pyramid of depth 4 from width = 100 and height = 60");
  pyramid.size(96, 64);
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(pyramid.image(k).width(), 96 >> k);
    EXPECT_EQ(pyramid.image(k).height(), 64 >> k);
  }
  EXPECT_TOOLKIT_ERROR(pyramid.depth(0), "depthA = 0 must be higher than 0");

  // Past 31 levels only an empty base divides: 2^39 does not fit a width.
  pyramid.depth(40);
  EXPECT_TOOLKIT_ERROR(pyramid.size(1 << 30, 0), "cannot allocate pyramid of depth 40");
  pyramid.size(0, 0);
  EXPECT_EQ(pyramid.image(39).width(), 0);
}

TEST(PyramidalImage, AveragesBlocksRoundingHalfUp) {
  eim_PyramidalImage pyramid;
  pyramid.depth(2);
  pyramid = ImageOf<eim_ByteImage>({{1, 2, 0, 0, 0, 0}, {3, 4, 0, 2, 0, 1}});
  EXPECT_THAT(RowsOf(static_cast<const eim_ByteImage&>(pyramid.image(1))),
              ElementsAre(ElementsAre(3, 1, 0)));
  EXPECT_EQ(pyramid.width(), 6);

  pyramid += ImageOf<eim_ByteImage>({{3, 2, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}});
  EXPECT_THAT(RowsOf(static_cast<const eim_ByteImage&>(pyramid.image(1))),
              ElementsAre(ElementsAre(4, 1, 0)));
  eim_PyramidalImage other;
  EXPECT_TOOLKIT_ERROR(pyramid += other, "images differ in size");

  const eim_PyramidalImage copy = pyramid;
  EXPECT_NE(&copy.baseImage(), &pyramid.baseImage());
  EXPECT_TRUE(copy.baseImage().equals(pyramid.baseImage()));
  EXPECT_TOOLKIT_ERROR(static_cast<void>(copy == static_cast<const eim_Image&>(pyramid)),
                       "not impleneted");
}

TEST(PyramidalImage, KeepsOtherClassesAtDepthOne) {
  eim_PyramidalImage pyramid;
  pyramid = ImageOf<eim_FloatImage>({{1.5f}});
  EXPECT_EQ(pyramid.baseImage().imageType(), eim_FLOAT_IMAGE);
  pyramid.depth(2);
  EXPECT_TOOLKIT_ERROR(pyramid = ImageOf<eim_FloatImage>({{1, 2}, {3, 4}}),
                       "instance of baseImageL 'eim_FloatImage' is not handled");
  EXPECT_TOOLKIT_ERROR(test_support::TextOf(pyramid),
                       "write(esm_OutStream& outA) not yet implemented");
}

}  // namespace
}  // namespace pictor
