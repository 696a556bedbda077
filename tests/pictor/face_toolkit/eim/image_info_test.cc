#include <gmock/gmock.h>

#include "pictor/face_toolkit/eim/image_info.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::BinaryOf;
using test_support::Parse;
using test_support::TextOf;

TEST(ImageInfo, StartsOutsideAnySequenceWithTheIdentityAxes) {
  const eim_ImageInfo info;
  const std::string text = TextOf(info);
  EXPECT_THAT(text, testing::HasSubstr("sequence number =  -1\n"));
  EXPECT_THAT(text, testing::HasSubstr("confidence =  0\n"));
  EXPECT_THAT(text, testing::HasSubstr(
                        "background suppression =  false\nhistogram equalization =  false\n"));
  EXPECT_EQ(info.principalMatrix.m[1][1], 1);
  EXPECT_TRUE(Parse<eim_ImageInfo>(BinaryOf(info)).equals(info));
}

TEST(ImageInfo, ReadsBackItsTextForm) {
  eim_ImageInfo info;
  info.acquisitionTime = ebs_Time(1700000000.25);
  info.imageTag = ert_String("front door camera");
  info.id = 7;
  info.boundingBox = ets_FloatRect(1, 2, 30, 40);
  info.boundingPolygon.append(ets_Float2DVec(1, 2));
  info.cameraParam.baseWidth = 0.1;
  info.confidence = 0.75;
  info.histogramEqualization = true;
  const eim_ImageInfo back = Parse<eim_ImageInfo>(TextOf(info));
  EXPECT_TRUE(back.equals(info));
  EXPECT_STREQ(back.imageTag.c_str(), "front door camera");

  eim_ImageInfo untagged;
  untagged.acquisitionTime = ebs_Time(1700000000);
  EXPECT_STREQ(Parse<eim_ImageInfo>(TextOf(untagged)).imageTag.c_str(), "");

  eim_ImageInfo near = info;
  near.confidence = 0.750067;
  EXPECT_TRUE(near.equals(info));
  near.confidence = 0.7502;
  EXPECT_FALSE(near.equals(info));
  EXPECT_TOOLKIT_ERROR(near.assignFrom(eim_Camera()),
                       "ebs_Object& eim_ImageInfo::operator=( const ebs_Object& objectA ): cannot "
                       "convert class 'eim_Camera&' into 'eim_ImageInfo&'");
  near.clear();
  EXPECT_EQ(near.boundingPolygon.size(), 0);
  EXPECT_STREQ(near.imageTag.c_str(), "");
}

}  // namespace
}  // namespace pictor
