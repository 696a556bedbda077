#include "pictor/face_toolkit/epi/crop_resize.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// A flat grey 200 x 100 picture whose image info boxes the given rectangle.
epi_CommonDCR Picture(const ets_FloatRect& box) {
  epi_CommonDCR carrier;
  auto& image = carrier.set<eim_ByteImage>(epi_MAIN_BYTE_IMAGE);
  image.size(200, 100);
  image.fill(200);
  carrier.set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO).boundingBox = box;
  return carrier;
}

ets_FloatRect RoiOf(const epi_CommonDCR& carrier) {
  return ebs_checkedCast<ets_FloatRectObj>(carrier.item(epi_MAIN_ROI)).rect;
}

void ExpectRect(const ets_FloatRect& rect, float x1, float y1, float x2, float y2) {
  EXPECT_FLOAT_EQ(rect.x1(), x1);
  EXPECT_FLOAT_EQ(rect.y1(), y1);
  EXPECT_FLOAT_EQ(rect.x2(), x2);
  EXPECT_FLOAT_EQ(rect.y2(), y2);
}

TEST(CrpRszCnvTest, CutsTheEnlargedInfoBoxAndMapsInfoAndGraphIntoThePatch) {
  epi_CommonDCR carrier = Picture(ets_FloatRect(72, 22, 128, 78));
  auto& graph = carrier.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH);
  graph.appendNode(0, ets_Float3DVec(100, 50, 8));
  const ebs_ObjectPtr original = carrier.set(epi_MAIN_BYTE_IMAGE).ptr();
  epi_CrpRszCnv converter;
  converter.objectSizeRatioE = 0.7f;
  converter.in(carrier);

  ExpectRect(RoiOf(carrier), 60, 10, 140, 90);  // 56 / 0.7 = 80
  const eim_Image& patch = carrier.image(epi_MAIN_BYTE_IMAGE);
  EXPECT_EQ(patch.width(), 128);
  EXPECT_EQ(patch.height(), 128);
  EXPECT_EQ(ebs_checkedCast<eim_ByteImage>(patch).at(5, 5), 200);     // inside: not toned down
  EXPECT_EQ(ebs_checkedCast<eim_ByteImage>(*original).width(), 200);  // the input stays
  ExpectRect(carrier.imageInfo(epi_MAIN_IMAGE_INFO).boundingBox, 19.2f, 19.2f, 108.8f, 108.8f);
  const auto& node = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(0).posE;
  EXPECT_FLOAT_EQ(node.x, 64);
  EXPECT_FLOAT_EQ(node.y, 64);
  EXPECT_FLOAT_EQ(node.z, 12.8f);
}

TEST(CrpRszCnvTest, MapsTheInfoPointsByScalingThenDividing) {
  // The info's points go to (p - x1) * width / width(R), which differs in the last place from
  // multiplying by the scale factor width / width(R) for some of these.
  const float xs[] = {60.0685f, 60.137f, 60.3562f, 60.5069f, 72.96f, 99.99f, 133.7f};
  epi_CommonDCR carrier = Picture(ets_FloatRect(72, 22, 128, 78));
  auto& info = carrier.set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO);
  for (float x : xs) info.boundingPolygon.append(ets_Float2DVec(x, x - 40));
  epi_CrpRszCnv converter;
  converter.in(carrier);

  const ets_FloatRect roi = RoiOf(carrier);
  ExpectRect(roi, 60, 10, 140, 90);
  const auto& polygon = carrier.imageInfo(epi_MAIN_IMAGE_INFO).boundingPolygon;
  ASSERT_EQ(polygon.size(), static_cast<int32_t>(std::size(xs)));
  int32_t differing = 0;
  for (int32_t i = 0; i < polygon.size(); ++i) {
    const float x = (xs[i] - roi.x1()) * 128.0f / roi.width();
    const float y = (xs[i] - 40 - roi.y1()) * 128.0f / roi.height();
    EXPECT_EQ(polygon[i].x, x) << xs[i];
    EXPECT_EQ(polygon[i].y, y) << xs[i];
    differing += x != (xs[i] - roi.x1()) * (128.0f / roi.width());
  }
  EXPECT_GT(differing, 0);  // the fixture tells the two forms apart
}

TEST(CrpRszCnvTest, TonesDownThePartOutsideTheImage) {
  epi_CommonDCR carrier = Picture(ets_FloatRect(0, 0, 40, 40));
  auto& image = ebs_checkedCast<eim_ByteImage>(carrier.item(epi_MAIN_BYTE_IMAGE));
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) image.at(x, y) = static_cast<uint8_t>(x + y);
  }
  eim_ByteImage plain;
  plain.rescale(image, ets_IntRect(-20, -20, 60, 60), 128, 128);
  epi_CrpRszCnv converter;
  converter.objectSizeRatioE = 0.5f;
  converter.in(carrier);
  ExpectRect(RoiOf(carrier), -20, -20, 60, 60);
  const auto& patch = ebs_checkedCast<eim_ByteImage>(carrier.image(epi_MAIN_BYTE_IMAGE));
  EXPECT_NE(patch.at(4, 4), plain.at(4, 4));
  EXPECT_EQ(patch.at(100, 100), plain.at(100, 100));
}

TEST(CrpRszCnvTest, FallsBackAlongTheSourcesUnlessEnforced) {
  // No graph, no cluster and an empty info box: the whole image, without enlargement, widened to
  // the square output.
  epi_CommonDCR carrier = Picture(ets_FloatRect());
  epi_CrpRszCnv converter;
  converter.imageSectionTypeE = epi_GRAPH_BOUNDING_BOX;
  converter.in(carrier);
  ExpectRect(RoiOf(carrier), 0, -50, 200, 150);

  // No graph: the info box.
  epi_CommonDCR boxed = Picture(ets_FloatRect(90, 40, 110, 60));
  converter.lockAspectRatioE = false;
  converter.objectSizeRatioE = 1;
  converter.in(boxed);
  ExpectRect(RoiOf(boxed), 90, 40, 110, 60);

  converter.actionTypeE = epi_ENFORCE;
  EXPECT_NE(ErrorOf([&] {
              converter.in(boxed);
            }).find("input graph 'epi_MAIN_SPATIAL_GRAPH' not found in data carrier"),
            std::string::npos);
}

TEST(CrpRszCnvTest, CropOnlyTakesAWindowAtTheSourceCentre) {
  epi_CommonDCR carrier = Picture(ets_FloatRect(80.6f, 30, 120, 70));
  epi_CrpRszCnv converter;
  converter.cropOnlyE = true;
  converter.widthE = converter.heightE = 64;
  converter.in(carrier);
  ExpectRect(RoiOf(carrier), 68, 18, 132, 82);
}

TEST(CrpRszCnvTest, RoundsTheRegionsCornersToTheNearestInteger) {
  // 0.49999997 lies below one half: it rounds to 0, although 0.49999997f + 0.5f is 1 in float.
  epi_CommonDCR carrier = Picture(ets_FloatRect(0.49999997f, 10, 1.4f, 50));
  epi_CrpRszCnv converter;
  converter.objectSizeRatioE = 1;
  converter.lockAspectRatioE = false;
  converter.in(carrier);
  ExpectRect(RoiOf(carrier), 0, 10, 1, 50);

  // Corners beyond the 32-bit range saturate: the section lies right of the picture, and the
  // patch is still made.
  carrier = Picture(ets_FloatRect(3e9f, 10, 3.0001e9f, 50));
  converter.in(carrier);
  EXPECT_EQ(RoiOf(carrier).x1(), static_cast<float>(INT32_MAX));
  EXPECT_EQ(carrier.image(epi_MAIN_BYTE_IMAGE).width(), converter.widthE);
  converter.cropOnlyE = true;
  carrier = Picture(ets_FloatRect(3e9f, 10, 3.0001e9f, 50));
  converter.in(carrier);
  EXPECT_EQ(RoiOf(carrier).x1(), static_cast<float>(INT32_MAX));
}

TEST(CrpRszCnvTest, LockedAspectRatioWidensATallRegion) {
  epi_CommonDCR carrier = Picture(ets_FloatRect(90, 20, 110, 80));
  epi_CrpRszCnv converter;
  converter.objectSizeRatioE = 1;
  converter.in(carrier);
  ExpectRect(RoiOf(carrier), 70, 20, 130, 80);

  epi_CommonDCR square = Picture(ets_FloatRect(80, 20, 140, 80));
  converter.in(square);
  ExpectRect(RoiOf(square), 80, 20, 140, 80);
}

TEST(CrpRszCnvTest, MapsThePointCluster) {
  epi_CommonDCR carrier = Picture(ets_FloatRect());
  auto& cluster = carrier.set<ege_Cluster2D>(epi_MAIN_POI_CLUSTER);
  cluster.append(ets_Float2DVec(20, 20));
  cluster.append(ets_Float2DVec(60, 60));
  epi_CrpRszCnv converter;
  converter.imageSectionTypeE = epi_POI_BOUNDING_BOX;
  converter.inPoiClusterIdE = converter.outPoiClusterIdE = epi_MAIN_POI_CLUSTER;
  converter.objectSizeRatioE = 0.5f;
  converter.in(carrier);
  ExpectRect(RoiOf(carrier), 0, 0, 80, 80);
  const auto& mapped = ebs_checkedCast<ege_Cluster2D>(carrier.item(epi_MAIN_POI_CLUSTER));
  ASSERT_EQ(mapped.size(), 2);
  EXPECT_FLOAT_EQ(mapped[1].x, 96);
}

TEST(CrpRszCnvTest, ChecksComeBeforeAnyOutput) {
  epi_CommonDCR carrier = Picture(ets_FloatRect(10, 10, 50, 50));
  epi_CrpRszCnv converter;
  converter.subBoundingBoxE = ets_FloatRect(0.5f, 0, 0.5f, 1);
  EXPECT_NE(ErrorOf([&] { converter.in(carrier); }).find("sub bounding box is zero"),
            std::string::npos);
  EXPECT_FALSE(carrier.contains(epi_MAIN_ROI));

  converter.subBoundingBoxE = ets_FloatRect(0, 0, 1, 1);
  converter.imageSectionTypeE = epi_BOUNDING_POLYGON;
  EXPECT_NE(ErrorOf([&] {
              converter.in(carrier);
            }).find("unhandled image section type 'epi_BOUNDING_POLYGON'"),
            std::string::npos);
  carrier.remove(epi_MAIN_IMAGE_INFO);
  EXPECT_NE(ErrorOf([&] {
              converter.in(carrier);
            }).find("input image info 'epi_MAIN_IMAGE_INFO' not found"),
            std::string::npos);
}

TEST(CrpRszCnvTest, StreamsRoundTripAndOldDataTakesDefaults) {
  epi_CrpRszCnv converter;
  converter.widthE = 64;
  converter.cropOnlyE = true;
  converter.srcWidthE = 0.5f;
  converter.inPoiClusterIdE = epi_MAIN_POI_CLUSTER;
  const std::string text = TextOf(converter);
  for (const std::string& bytes : {text, BinaryOf(converter)}) {
    const auto back = Parse<epi_CrpRszCnv>(bytes);
    EXPECT_EQ(back.widthE, 64);
    EXPECT_TRUE(back.cropOnlyE);
    EXPECT_EQ(back.srcWidthE, 0.5f);
    EXPECT_EQ(back.inPoiClusterIdE, epi_MAIN_POI_CLUSTER);
  }

  // Version 2.00 has none of the later fields.
  std::string old = text;
  old.replace(old.find("2.03"), 4, "2.00");
  for (const char* label : {"in poi cluster id", "out poi cluster id", "lock aspect ratio",
                            "src width", "src height", "crop only"}) {
    const size_t at = old.find(label);
    ASSERT_NE(at, std::string::npos) << label;
    old.erase(at, old.find('\n', at) + 1 - at);
  }
  const auto back = Parse<epi_CrpRszCnv>(old);
  EXPECT_EQ(back.widthE, 64);
  EXPECT_TRUE(back.lockAspectRatioE);
  EXPECT_FALSE(back.cropOnlyE);
  EXPECT_EQ(back.inPoiClusterIdE, epi_UNUSED);
}

TEST(CrpRszCnvTest, LockAspectRatioIsReadWithItsTwoBlanks) {
  epi_CrpRszCnv converter;
  converter.lockAspectRatioE = false;
  const std::string text = TextOf(converter);
  const size_t at = text.find("lock aspect ratio =  false");
  ASSERT_NE(at, std::string::npos);
  EXPECT_FALSE(Parse<epi_CrpRszCnv>(text).lockAspectRatioE);

  std::string unpadded = text;
  unpadded.replace(at, std::string("lock aspect ratio =  ").size(), "lock aspect ratio =");
  EXPECT_NE(
      ErrorOf([&] { Parse<epi_CrpRszCnv>(unpadded); }).find("expected 'lock aspect ratio =  '"),
      std::string::npos);
}

}  // namespace
}  // namespace pictor
