#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vfr/face_finder.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;

TEST(FaceModuleLibrary, CreatesItsClassesByIdAndRefusesTheOthers) {
  // After the start-up a second registration and a second start change nothing.
  vfr_initLib();
  vfr_registerClasses();
  vfr_initLib();
  const std::unique_ptr<ebs_Object> landmarker(ebs_ClassId(0x0040100D).create());
  EXPECT_STREQ(landmarker->className(), "vfr_VdeLandmarker");

  const std::unique_ptr<ebs_Object> finder(vfr_create(0x00401001));
  EXPECT_STREQ(finder->className(), "vfr_VdeFaceFinder");
  EXPECT_NE(dynamic_cast<vfr_VdeFaceFinder*>(finder.get()), nullptr);

  EXPECT_EQ(ErrorOf([] { vfr_create(0x0040100F); }),
            "ert_Error ebs_Object* vfr_create( uint32 classIdA ): creation of class "
            "'vfr_FaceFinder' is disabled or not implemented");
  EXPECT_EQ(ErrorOf([] { vfr_create(0x0040103A); }),
            "ert_Error ebs_Object* vfr_create( uint32 classIdA ): cannot create class of type "
            "number '4198458' class is not registred");
}

TEST(FaceModuleLibrary, SignsAPictureBySparseSumsOfAlternateRows) {
  eim_ByteImage black(4, 4);
  std::fill_n(black.data(), 16, 0);
  EXPECT_EQ(black.signature(16), 4u * 65536 + 4);
  eim_ByteImage picture(4, 2);
  const uint8_t pixels[] = {10, 20, 30, 40, 50, 60, 70, 80};
  std::copy(std::begin(pixels), std::end(pixels), picture.data());
  // Two samples a row: row 0 adds columns 0 and 2 to the width, row 1 columns 1 and 3 to the
  // height.
  EXPECT_EQ(picture.signature(4), (4u + 10 + 30) * 65536 + (2 + 60 + 80));
  EXPECT_EQ(picture.signature(0), 1u);
  EXPECT_EQ(picture.signature(-5), 1u);
}

}  // namespace
}  // namespace pictor
