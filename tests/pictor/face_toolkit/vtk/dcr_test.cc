#include "pictor/face_toolkit/vtk/dcr.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/eim/uv_byte_image.h"
#include "pictor/face_toolkit/epi/common_dcr.h"
#include "pictor/face_toolkit/epi/ids.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "tests/pictor/face_toolkit/vtk/vtk_error_of.h"

namespace pictor {
namespace {

TEST(VtkDcr, KeepsRgbPicturesAsLumaAndColourDifferences) {
  vtk_DCR dcr;
  const uint8_t rgb[] = {255, 255, 255, 255, 0, 0};
  dcr.putImage(rgb, 2, 1, vtk_RGB_BYTE);
  EXPECT_TRUE(dcr.approved());
  const auto& grey = static_cast<const eim_ByteImage&>(dcr.carrier().item(epi_MAIN_BYTE_IMAGE));
  const auto& colour = static_cast<const eim_UVByteImage&>(dcr.carrier().item(epi_MAIN_UV_IMAGE));
  EXPECT_EQ(grey.data()[0], 255);
  EXPECT_EQ(colour.data()[0].u, 128);
  EXPECT_EQ(colour.data()[0].v, 128);
  EXPECT_EQ(grey.data()[1], 76);
  EXPECT_EQ(colour.data()[1].u, 91);
  EXPECT_EQ(colour.data()[1].v, 255);  // clamped from 285

  // A grey picture leaves no colour behind, and forgets the last picture's results.
  dcr.carrier().set<egp_SpatialGraph>(epi_TOOLKIT_GRAPH).appendNode(3, {1, 2, 3});
  const uint8_t mono[] = {7, 8};
  dcr.putImage(mono, 1, 2, vtk_MONO_BYTE);
  EXPECT_FALSE(dcr.carrier().contains(epi_MAIN_UV_IMAGE));
  EXPECT_EQ(dcr.numberOfNodes(), 0);
  EXPECT_EQ(static_cast<const eim_ByteImage&>(dcr.carrier().item(epi_MAIN_BYTE_IMAGE)).data()[1],
            8);
}

TEST(VtkDcr, RefusesPicturesTooLargeOrOfAnUnknownType) {
  vtk_DCR dcr;
  EXPECT_NE(VtkErrorOf([&] {
              dcr.putImage(nullptr, 65536, 32768, vtk_RGB_BYTE);
            }).find("Image is too large."),
            std::string::npos);
  const uint8_t pixel[4] = {};
  EXPECT_NE(VtkErrorOf([&] {
              dcr.putImage(pixel, 1, 1, static_cast<vtk_ImageType>(3));
            }).find("invalid type value '3'"),
            std::string::npos);
}

TEST(VtkDcr, ReadsNodesPoseBoxAndAge) {
  vtk_DCR dcr;
  EXPECT_EQ(dcr.numberOfNodes(), 0);
  EXPECT_EQ(VtkErrorOf([&] { dcr.nodeID(0); }),
            "vtk_Error int32 vtk_DCR::nodeID( int32 indexA ) const: no node ID information "
            "available");
  auto& graph = dcr.carrier().set<egp_SpatialGraph>(epi_TOOLKIT_GRAPH);
  graph.appendNode(4, {1, 2, 3});
  graph.appendNode(9, {5, 6, 7});
  EXPECT_EQ(dcr.numberOfNodes(), 2);
  EXPECT_EQ(dcr.nodeID(1), 9);
  EXPECT_EQ(VtkErrorOf([&] { dcr.nodeXPosition(2); }),
            "vtk_Error float vtk_DCR::nodeXPosition( int32 indexA ) const:\nindexA (2) is out of "
            "range");
  EXPECT_EQ(dcr.nodeXPosition(1), 5);
  EXPECT_EQ(dcr.nodeYPosition(0), 2);
  float x = 0, z = 0;
  EXPECT_TRUE(dcr.getNodePosition(9, &x, nullptr, &z));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(z, 7);
  EXPECT_FALSE(dcr.getNodePosition(5, &x, nullptr, &z));

  float tilt = -1, pan = -1, roll = -1;
  EXPECT_FALSE(dcr.getPoseAngles(&tilt, &pan, &roll));
  dcr.carrier().set<ebs_FloatArr>(epi_POSE_INFO) = ebs_FloatArr({10, 20});
  EXPECT_FALSE(dcr.getPoseAngles(&tilt, &pan, &roll));
  EXPECT_EQ(tilt, -1);
  dcr.carrier().set<ebs_FloatArr>(epi_POSE_INFO) = ebs_FloatArr({10, 20, 30});
  EXPECT_TRUE(dcr.getPoseAngles(&tilt, nullptr, &roll));
  EXPECT_EQ(tilt, 10);
  EXPECT_EQ(roll, 30);
  // A pose item of another class cannot be copied into the angles.
  dcr.carrier().set<ebs_IntArr>(epi_POSE_INFO) = ebs_IntArr({1, 2, 3});
  const std::string wrongClass = VtkErrorOf([&] { dcr.getPoseAngles(&tilt, &pan, &roll); });
  EXPECT_EQ(wrongClass.rfind("vtk_Error bool vtk_DCR::getPoseAngles( float* tiltPtrA, float* "
                             "panPtrA, float* rollPtrA ) const:\nInternal Error\nert_Error ",
                             0),
            0u)
      << wrongClass;
  EXPECT_NE(wrongClass.find("cannot convert class 'ebs_IntArr&' into 'ebs_FloatArr&'"),
            std::string::npos)
      << wrongClass;
  EXPECT_EQ(tilt, 10);

  EXPECT_NE(VtkErrorOf([&] { dcr.age(); }).find("does not contain an age value"),
            std::string::npos);
  dcr.carrier().set<ebs_IntObj>(epi_AGE);
  EXPECT_NE(VtkErrorOf([&] { dcr.age(); }).find("Invalid age object"), std::string::npos);
  dcr.carrier().set<ebs_FloatObj>(epi_AGE).value(31);
  EXPECT_EQ(dcr.age(), 31);

  float x1, y1, x2, y2;
  EXPECT_NE(VtkErrorOf([&] { dcr.boundingBox(x1, y1, x2, y2); }).find("No bounding box"),
            std::string::npos);
  dcr.carrier().set<ets_FloatRect>(epi_TOOLKIT_BOUNDING_BOX) = ets_FloatRect(1, 2, 3, 4);
  dcr.boundingBox(x1, y1, x2, y2);
  EXPECT_EQ(x1 + y1 * 10 + x2 * 100 + y2 * 1000, 4321);

  EXPECT_NE(VtkErrorOf([&] { dcr.templateSize(); }).find("No template available."),
            std::string::npos);
}

TEST(VtkDcr, WrapsToolkitErrorsAndSharesItemsOnAssignment) {
  vtk_DCR dcr;
  EXPECT_EQ(VtkErrorOf([&] { dcr.trackID(); })
                .rfind("vtk_Error int32 vtk_DCR::trackID() const:\n"
                       "ert_Error int32 epi_CommonDCR::trackID()",
                       0),
            0u);
  dcr.carrier().set<ebs_IntObj>(epi_TRACK_ID).value(12);
  vtk_DCR copy;
  copy = dcr;
  EXPECT_EQ(copy.trackID(), 12);
  const vtk_DCR fromCarrier(&dcr.carrier());
  EXPECT_EQ(fromCarrier.trackID(), 12);
}

TEST(VtkError, KeepsLongTextsAndTheLastTextOfEachThread) {
  const std::string longText(3000, 'x');
  {
    const vtk_Error error("%s:\n%s", "void f()", longText.c_str());
    EXPECT_EQ(std::string(error.text()), "vtk_Error void f():\n" + longText);
    // The last text keeps the first 1023 characters.
    EXPECT_EQ(std::string(vtk_lastErrorText()), std::string(error.text()).substr(0, 1023));
    std::thread([] { EXPECT_STREQ(vtk_lastErrorText(), ""); }).join();
  }
  EXPECT_STREQ(vtk_lastErrorText(), "");
}

}  // namespace
}  // namespace pictor
