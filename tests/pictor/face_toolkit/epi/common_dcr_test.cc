#include "pictor/face_toolkit/epi/common_dcr.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

TEST(CommonDcrTest, NewCarrierIsEmptyAndNotApproved) {
  const epi_CommonDCR carrier;
  EXPECT_EQ(carrier.statusE.word(), 0x01000000u);
  EXPECT_FALSE(carrier.approved());
  EXPECT_EQ(carrier.items().size(), 0);
}

TEST(CommonDcrTest, AssignmentSharesItemsAndFreeLeavesThemToOthers) {
  epi_CommonDCR a;
  epi_CommonDCR b;
  b.approved(true);
  a = b;
  EXPECT_TRUE(a.approved());
  b.confidence(0.25f);
  EXPECT_EQ(a.confidence(), 0.25f);

  // The same through the carrier base.
  epi_CommonDCR c;
  static_cast<ebs_DataCarrier&>(c) = static_cast<const ebs_DataCarrier&>(b);
  EXPECT_TRUE(c.sharesItemsWith(b));
  EXPECT_TRUE(c.approved());

  a.clear();
  EXPECT_FALSE(a.approved());
  EXPECT_FALSE(a.contains(epi_CONFIDENCE));
  EXPECT_TRUE(b.contains(epi_CONFIDENCE));
  EXPECT_EQ(a.statusE.word(), 0x01000000u);
}

TEST(CommonDcrTest, SetKeepsOnlyAnObjectOfExactlyTheClass) {
  epi_CommonDCR carrier;
  carrier.set<ebs_IntObj>(epi_USER1).value(5);
  EXPECT_EQ(carrier.set<ebs_IntObj>(epi_USER1).value(), 5);

  // A derived class is replaced as well.
  carrier.setObject(epi_USER2, egp_SpatialGraph());
  carrier.set<egp_RawGraph>(epi_USER2);
  EXPECT_EQ(carrier.item(epi_USER2).classId(), egp_RawGraph::staticClassId());

  EXPECT_TOOLKIT_ERROR(carrier.set(epi_UNUSED, ebs_IntObj::staticClassId()),
                       "attempt to set drc id epi_UNUSED");
  EXPECT_TOOLKIT_ERROR(carrier.set(epi_UNUSED), "attempt to set drc id epi_UNUSED");
  EXPECT_FALSE(carrier.contains(epi_UNUSED));
}

TEST(CommonDcrTest, SetObjectStoresANewCopyAndLeavesASharedItemAlone) {
  epi_CommonDCR carrier;
  const ebs_ObjectPtr outside = ert_make<egp_SpatialGraph>();
  carrier.set(epi_MAIN_SPATIAL_GRAPH).share(outside);
  egp_SpatialGraph measured;
  measured.appendNode(3, {1, 2, 0});
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, measured);
  EXPECT_EQ(carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH).nodeCount(), 1);
  EXPECT_EQ(ebs_checkedCast<egp_SpatialGraph>(*outside).nodeCount(), 0);

  // The stored object itself may be given.
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, carrier.item(epi_MAIN_SPATIAL_GRAPH));
  EXPECT_EQ(carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH).nodeCount(), 1);

  EXPECT_TOOLKIT_ERROR(carrier.setObject(epi_UNUSED, measured), "attempt to set drc id epi_UNUSED");
  EXPECT_FALSE(carrier.contains(epi_UNUSED));
}

TEST(CommonDcrTest, TypedAccessNamesTheStoredClass) {
  epi_CommonDCR carrier;
  carrier.set<ebs_IntObj>(epi_MAIN_SPATIAL_GRAPH);
  EXPECT_TOOLKIT_ERROR(carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH),
                       "spatialGraph( uint32 dcrIDA ): inproper object pid 'ebs_IntObj' does not "
                       "match");
  EXPECT_TOOLKIT_ERROR(carrier.image(epi_MAIN_SPATIAL_GRAPH),
                       "eim_Image& epi_CommonDCR::image( uint32 dcrIDA ): inproper object pid "
                       "'ebs_IntObj' does not match");
  EXPECT_TOOLKIT_ERROR(carrier.item(epi_USER3), "is not contained");
  EXPECT_TOOLKIT_ERROR(carrier.confidence(), "no image info or confidence object available");
  EXPECT_TOOLKIT_ERROR(carrier.trackID(), "no track id information found");
}

TEST(CommonDcrTest, DeepCopyMergesWithoutTemporaryItems) {
  epi_CommonDCR source;
  source.confidence(0.5f);
  source.set<ebs_IntObj>(epi_TEMP_ALT).value(1);
  epi_CommonDCR target;
  target.set<ebs_IntObj>(epi_USER3).value(3);
  target.set<ebs_IntObj>(epi_MAIN_ROI).value(4);

  target.copy(source);
  source.confidence(0.75f);
  EXPECT_EQ(target.confidence(), 0.5f);
  EXPECT_FALSE(target.contains(epi_TEMP_ALT));
  EXPECT_TRUE(target.contains(epi_USER3));     // items that the source lacks stay
  EXPECT_TRUE(target.contains(epi_MAIN_ROI));  // and so do temporary ones

  // Carriers that share their items part.
  epi_CommonDCR twin = source;
  twin.copy(source);
  EXPECT_FALSE(twin.sharesItemsWith(source));
  EXPECT_FALSE(twin.contains(epi_TEMP_ALT));
  EXPECT_EQ(twin.confidence(), 0.75f);

  // A carrier copied onto itself keeps its items.
  target.copy(target);
  EXPECT_EQ(target.confidence(), 0.5f);
  EXPECT_TRUE(target.contains(epi_USER3));

  EXPECT_TOOLKIT_ERROR(target.copy(ebs_IntObj()),
                       "copy( const ebs_Object& objectA ): cannot copy object 'ebs_IntObj'");
  EXPECT_TOOLKIT_ERROR(target.assignFrom(ebs_IntObj()),
                       "ebs_Object& epi_CommonDCR::operator=( const ebs_Object& objectA ) : cannot "
                       "convert class 'ebs_IntObj&' into 'epi_CommonDCR&'");
}

TEST(CommonDcrTest, StreamsLeaveOutTemporaryItems) {
  epi_CommonDCR carrier;
  carrier.approved(true);
  carrier.confidence(0.5f);
  for (const uint32_t temporary : {epi_TOOLKIT_GRAPH, epi_MAIN_ROI, epi_TEMP_ALT}) {
    carrier.set<ebs_IntObj>(temporary);
  }
  for (const esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const auto read = Parse<epi_CommonDCR>(Written(carrier, type));
    EXPECT_TRUE(read.approved());
    EXPECT_EQ(read.items().size(), 2);  // the confidence and the image info that holds it too
    EXPECT_EQ(read.confidence(), 0.5f);
  }
  EXPECT_TRUE(carrier.contains(epi_TEMP_ALT));
}

// Old binary carriers keyed their items by other numbers and had no toolkit graph.
TEST(CommonDcrTest, ReadsOldBinaryCarriers) {
  egp_SpatialGraph graph;
  graph.appendNode(1, {2, 3, 0});
  graph.appendNode(2, {6, 9, 0});
  eim_ImageInfo info;
  info.id = 5;
  info.imageNumber = 3;
  info.imageTag = "old";
  ebs_ObjectSet items;
  items.set(epi_OLD_MAIN_IMAGE_INFO, info);
  items.set(epi_OLD_MAIN_SPATIAL_GRAPH, graph);
  items.set(epi_OLD_USER2, ebs_IntObj(8));
  const std::string bytes =
      Header(epi_CommonDCR::staticClassId().id()) + Bytes(0x80000000u) + BinaryOf(items);

  const auto carrier = Parse<epi_CommonDCR>(bytes);
  EXPECT_TRUE(carrier.approved());
  EXPECT_TRUE(carrier.statusE.test(epi_CommonDCR::kCurrentIdsBit));
  EXPECT_EQ(carrier.items().object<ebs_IntObj>(epi_USER2).value(), 8);
  EXPECT_EQ(carrier.items().object<ebs_IntObj>(epi_IMAGE_ID).value(), 5);
  EXPECT_EQ(carrier.items().object<ebs_StringObj>(epi_IMAGE_TAG).value(), "old");
  EXPECT_EQ(carrier.imageNr(), 3);
  EXPECT_EQ(carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH).nodeCount(), 2);
  EXPECT_EQ(carrier.spatialGraph(epi_TOOLKIT_GRAPH).nodeCount(), 2);
  const ets_FloatRect& box = carrier.boundingBox();
  EXPECT_EQ(box.x1(), 2);
  EXPECT_EQ(box.y1(), 3);
  EXPECT_EQ(box.x2(), 6);
  EXPECT_EQ(box.y2(), 9);

  ebs_ObjectSet unconvertible;
  unconvertible.set(epi_OLD_MAIN_LEFT_BYTE_IMAGE, ebs_IntObj());
  EXPECT_TOOLKIT_ERROR(Parse<epi_CommonDCR>(Header(epi_CommonDCR::staticClassId().id()) +
                                            Bytes(0u) + BinaryOf(unconvertible)),
                       "cannot convert old dcr id value '6672' 'epi_OLD_MAIN_LEFT_BYTE_IMAGE'");
}

TEST(CommonDcrTest, ScalarsComeFromTheirItemsOrTheImageInfo) {
  epi_CommonDCR carrier;
  EXPECT_TOOLKIT_ERROR(carrier.imageNr(), "no image info available");
  eim_ImageInfo info;
  info.id = 3;
  info.confidence = 0.25;
  info.imageTag = "info";
  info.acquisitionTime = ebs_Time(7.5);
  carrier.setObject(epi_MAIN_IMAGE_INFO, info);
  EXPECT_EQ(carrier.imageID(), 3);
  EXPECT_EQ(carrier.confidence(), 0.25f);
  EXPECT_EQ(carrier.imageTag(), "info");
  EXPECT_EQ(carrier.acquisitionTime(), 7.5);
  EXPECT_EQ(carrier.imageInfo(epi_MAIN_IMAGE_INFO).id, 3);

  // The setters write both places; the dedicated item wins when they differ.
  evc_IdCue cue;
  carrier.setObject(epi_MAIN_VISUAL_CUE, cue);
  carrier.imageID(4);
  carrier.imageTag("tag");
  carrier.acquisitionTime(1.5);
  carrier.confidence(0.5f);
  EXPECT_EQ(carrier.imageInfo(epi_MAIN_IMAGE_INFO).id, 4);
  EXPECT_EQ(carrier.imageInfo(epi_MAIN_IMAGE_INFO).imageTag, "tag");
  EXPECT_EQ(carrier.imageInfo(epi_MAIN_IMAGE_INFO).confidence, 0.5);
  EXPECT_EQ(carrier.items().object<evc_IdCue>(epi_MAIN_VISUAL_CUE).idE, 4);
  carrier.set<ebs_IntObj>(epi_IMAGE_ID).value(9);
  EXPECT_EQ(carrier.imageID(), 9);
  EXPECT_EQ(carrier.acquisitionTime(), 1.5);
}

TEST(CommonDcrTest, RemovesTheItemsOfOneObject) {
  epi_CommonDCR carrier;
  for (const uint32_t id : {epi_MAIN_SPATIAL_GRAPH, epi_POSE_INFO, epi_SURFACE_GRAPH,
                            epi_MAIN_BYTE_IMAGE, epi_CONFIDENCE}) {
    carrier.set<ebs_IntObj>(id);
  }
  epi_removeObjectItems(carrier.items());
  EXPECT_EQ(carrier.items().size(), 2);
  EXPECT_TRUE(carrier.contains(epi_MAIN_BYTE_IMAGE));
  EXPECT_TRUE(carrier.contains(epi_CONFIDENCE));
}

}  // namespace
}  // namespace pictor
