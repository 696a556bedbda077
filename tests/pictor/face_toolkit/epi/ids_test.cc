#include "pictor/face_toolkit/epi/ids.h"

#include <gtest/gtest.h>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

TEST(IdsTest, ItemIdsHaveTheirValues) {
  EXPECT_EQ(epi_SURFACE_GRAPH, 45087u);
  EXPECT_EQ(epi_DISP_COR_DATA, 45604u);
  EXPECT_EQ(epi_TOOLKIT_IMAGE, 45598u);
  EXPECT_FALSE(epi_isTemporary(epi_TEMPORARY_TYPES));
  EXPECT_TRUE(epi_isTemporary(epi_TEMP_IMAGE));
  EXPECT_FALSE(epi_isTemporary(epi_SURFACE_GRAPH));
}

TEST(IdsTest, ParsesNamesShortNamesAndTheFormerName) {
  EXPECT_EQ(epi_dcrId("epi_FACE_POSE_INFO"), 45077u);
  EXPECT_EQ(epi_dcrId("epi_POSE_INFO"), 45077u);
  EXPECT_STREQ(epi_name(epi_POSE_INFO), "epi_POSE_INFO");
  EXPECT_EQ(epi_dcrId("MainImage"), 45057u);
  EXPECT_EQ(epi_dcrId("TempAlt"), epi_TEMP_ALT);
  EXPECT_EQ(epi_moduleListMode("SelectFirstApproval"), epi_SELECT_FIRST_APPROVAL);
  EXPECT_EQ(epi_actionType("epi_FALLBACK"), epi_FALLBACK);
  EXPECT_EQ(epi_motionCorMode("FlxMomentum"), epi_FLX_MOMENTUM);
  EXPECT_EQ(epi_imageSectionType("PoiBoundingBox"), epi_POI_BOUNDING_BOX);
  EXPECT_TOOLKIT_ERROR(epi_dcrId("mainimage"),
                       "epi_DCRID epi_dcrId( const char* nameA ): could not parse 'mainimage'");
  EXPECT_TOOLKIT_ERROR(epi_poseEstMode("linearRansac"), "could not parse 'linearRansac'");
  EXPECT_TOOLKIT_ERROR(epi_name(static_cast<epi_DCRID>(45088)),
                       "epi_name( epi_DCRID dcrIdA ): unhandled type value '45088'");
  EXPECT_TOOLKIT_ERROR(epi_name(static_cast<epi_ModuleListMode>(5)), "unhandled type value '5'");
}

TEST(IdsTest, ConvertsOldIds) {
  struct Case {
    epi_OldDCRID old;
    epi_DCRID current;
  };
  for (const Case& c :
       {Case{epi_OLD_UNUSED, epi_UNUSED}, Case{epi_OLD_MAIN_IMAGE, epi_MAIN_BYTE_IMAGE},
        Case{epi_OLD_MAIN_BYTE_IMAGE, epi_MAIN_BYTE_IMAGE},
        Case{epi_OLD_MAIN_IMAGE_INFO, epi_MAIN_IMAGE_INFO}, Case{epi_OLD_MAIN_CUE, epi_MAIN_CUE},
        Case{epi_OLD_TEMP_IMAGE, epi_TEMP_IMAGE}, Case{epi_OLD_TEMP_ALT, epi_TEMP_ALT}}) {
    EXPECT_EQ(epi_dcrId(c.old), c.current) << c.old;
  }
  EXPECT_EQ(epi_dcrId(epi_OLD_TEMP_ALT), 45591u);
  EXPECT_TOOLKIT_ERROR(epi_dcrId(epi_OLD_MAIN_LEFT_BYTE_IMAGE), "cannot convert old dcr id value");
  EXPECT_TOOLKIT_ERROR(epi_dcrId(static_cast<epi_OldDCRID>(300)),
                       "epi_name( epi_OldDCRID oldDcrIdA ): unhandled type value '300'");
}

TEST(IdsTest, StreamsNamesInTextAndWordsInBinary) {
  EXPECT_EQ(TextOf(epi_MAIN_UV_IMAGE), "epi_MAIN_UV_IMAGE");
  EXPECT_EQ(BinaryOf(epi_MAIN_UV_IMAGE), Bytes(45058u));
  EXPECT_EQ(Parse<epi_DCRID>("MainSpatialGraph", esm_IO_ASCII), epi_MAIN_SPATIAL_GRAPH);
  EXPECT_EQ(Parse<epi_ModuleListMode>(Bytes(2u), esm_IO_BINARY), epi_SELECT_HIGHEST_CONFIDENCE);
}

}  // namespace
}  // namespace pictor
