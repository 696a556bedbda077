#include <gmock/gmock.h>

#include <cmath>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/eim/camera.h"
#include "pictor/face_toolkit/eim/image_ptr.h"
#include "tests/pictor/face_toolkit/eim/image_fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

TEST(Camera, ProjectsWithTheFocalLengthOfItsVisualAngle) {
  const eim_Camera camera;
  EXPECT_NEAR(camera.projectionMatrix.m[0][0], 623.16, 0.01);
  EXPECT_EQ(camera.projectionMatrix.m[0][2], -160);
  EXPECT_EQ(camera.projectionMatrix.m[1][2], -120);
  EXPECT_EQ(camera.projectionMatrix.m[2][2], -1);
  eim_Camera wide;
  wide.computeProjectionMatrix(640, 480, std::acos(-1.0) / 2);
  EXPECT_NEAR(wide.projectionMatrix.m[0][0], 320, 1e-9);
  EXPECT_NEAR(wide.projectionMatrix.m[1][1], -320, 1e-9);
  EXPECT_TOOLKIT_ERROR(wide.computeProjectionMatrix(1, 1, 0), "horizontal visual angle is zero");
  EXPECT_NEAR(wide.projectionMatrix.m[0][0], 320, 1e-9);

  eim_Camera rig;
  rig.baseWidth = 0.080007;
  EXPECT_TRUE(rig == camera);
  rig.baseWidth = 0.0801;
  EXPECT_FALSE(rig == camera);
  EXPECT_TRUE(Parse<eim_Camera>(TextOf(rig)) == rig);
}

TEST(ImagePtr, CreatesImagesByClassAndType) {
  eim_initLib();
  eim_ImagePtr image;
  image.create(eim_SHORT_IMAGE);
  EXPECT_EQ(image->imageType(), eim_SHORT_IMAGE);
  EXPECT_EQ(image->refCount(), 1);
  image.create(eim_FloatImage::staticClassId());
  EXPECT_EQ(image->imageType(), eim_FLOAT_IMAGE);
  EXPECT_TOOLKIT_ERROR(image.create(eim_UV_BYTE_IMAGE), "unhandled type 'UVByteImage'");
  EXPECT_TOOLKIT_ERROR(image.create(eim_Camera::staticClassId()),
                       "request to create a class 'eim_Camera' that is not derived from eim_Image");
  EXPECT_EQ(image->imageType(), eim_FLOAT_IMAGE);

  EXPECT_TOOLKIT_ERROR(image = ebs_ObjectPtr(ebs_ObjectPtr::adopt(new eim_Camera)),
                       "pointer references wrong object 'eim_Camera'");
  image = ebs_ObjectPtr();
  EXPECT_FALSE(image);
}

TEST(ImagePtr, LoadsOnlyImages) {
  const auto bytes = ImageOf<eim_ByteImage>({{1, 2}});
  const std::string text = TextOf(bytes);
  esm_InMemStream in(text, esm_IO_ASCII);
  eim_ImagePtr image;
  image.load(in);
  EXPECT_TRUE(image->equals(bytes));

  const std::string camera = TextOf(eim_Camera());
  esm_InMemStream other(camera, esm_IO_ASCII);
  EXPECT_TOOLKIT_ERROR(image.load(other), "unsupported file format");
  EXPECT_EQ(other.tellg(), 0);
}

}  // namespace
}  // namespace pictor
