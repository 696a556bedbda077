#include "pictor/face_toolkit/epi/position_correction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

constexpr float kPi = 3.14159265f;

// A drawn face of scale 3 whose eyes lie at (46, 52) and (76, 52), and its graph of the two eyes,
// both turned by `roll` radians about (61, 60).
epi_CommonDCR RolledFace(float roll) {
  samples::GreyImage grey(120, 120, 90);
  samples::DrawFace(grey, 25, 25, 3);
  eim_ByteImage upright(120, 120);
  std::copy(grey.pixels.begin(), grey.pixels.end(), upright.data());

  epi_CommonDCR carrier;
  // The rotation moves what lies at q to R(roll) (q - c) + c, as the graph's rotateXY does.
  carrier.set<eim_ByteImage>(epi_MAIN_BYTE_IMAGE).rotate(upright, -roll, 61, 60);
  auto& graph = carrier.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH);
  graph.appendNode(0, {46, 52, 0});
  graph.appendNode(1, {76, 52, 0});
  graph.appendNode(2, {61, 79, 0});  // the centre of the mouth
  graph.rotateXY(roll, {61, 60, 0}, graph);
  carrier.set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO);
  return carrier;
}

int32_t GreyAt(epi_CommonDCR& carrier, const ets_Float3DVec& p) {
  const auto& image = ebs_checkedCast<eim_ByteImage>(carrier.image(epi_MAIN_BYTE_IMAGE));
  return image.at(static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y)));
}

TEST(PosCorCnvTest, LevelsARolledFace) {
  epi_CommonDCR carrier = RolledFace(25 * kPi / 180);
  const egp_SpatialGraph& graph = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  ASSERT_LT(GreyAt(carrier, graph.node(0).posE), 60);  // the eyes are where the graph says
  ASSERT_GT(std::fabs(graph.node(0).posE.y - graph.node(1).posE.y), 10);

  epi_PosCorCnv converter;
  converter.in(carrier);

  const egp_SpatialGraph& level = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  const ets_Float3DVec& left = level.node(0).posE;
  const ets_Float3DVec& right = level.node(1).posE;
  EXPECT_NEAR(left.y, right.y, 1e-3);
  EXPECT_NEAR(right.x - left.x, 30, 1e-3);
  EXPECT_NEAR(level.principalAngle(), 0, 1e-5);
  for (int32_t i = 0; i < 3; ++i) EXPECT_LT(GreyAt(carrier, level.node(i).posE), 60) << i;
  // Between the eyes the face is light again.
  EXPECT_GT(GreyAt(carrier, (left + right) * 0.5f), 150);

  const eim_ImageInfo& info = carrier.imageInfo(epi_MAIN_IMAGE_INFO);
  EXPECT_EQ(info.boundingBox, level.boundingBox());
  EXPECT_EQ(info.boundingPolygon.size(), 3);
  EXPECT_TRUE(info.principalMatrix == level.principalMatE);
}

TEST(PosCorCnvTest, LeavesAnUprightFaceOrOneCentredOutsideTheImage) {
  const struct {
    const char* name;
    float roll;
    float shift;
  } cases[] = {{"upright", 0, 0},
               {"centre outside", 0.4f, 200},
               {"centre beyond any pixel number", 0.4f, 1e10f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    epi_CommonDCR carrier = RolledFace(c.roll);
    carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH).translate2D({c.shift, 0});
    const egp_SpatialGraph graph = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
    const eim_ByteImage image = ebs_checkedCast<eim_ByteImage>(carrier.image(epi_MAIN_BYTE_IMAGE));
    epi_PosCorCnv converter;
    converter.outImageIdE = epi_USER1;
    converter.outGraphIdE = epi_USER2;
    converter.in(carrier);
    EXPECT_TRUE(carrier.image(epi_USER1) == image);
    EXPECT_TRUE(carrier.spatialGraph(epi_USER2) == graph);
    EXPECT_EQ(carrier.imageInfo(epi_MAIN_IMAGE_INFO).boundingBox, graph.boundingBox());
  }
}

TEST(PosCorCnvTest, RoundsTheCentreToTheNearestPixel) {
  // 0.49999997 lies below one half: it rounds to 0, although 0.49999997f + 0.5f is 1 in float.
  epi_CommonDCR carrier = RolledFace(0);
  auto& graph = carrier.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH);
  graph.clear();
  graph.appendNode(0, {0.49999997f, 10, 0});
  ASSERT_EQ(graph.center().x, 0.49999997f);
  epi_PosCorCnv converter;
  converter.in(carrier);
  EXPECT_EQ(converter.lastCenter().x, 0);
}

TEST(PosCorCnvTest, NamesTheMissingInputAndRoundTrips) {
  epi_CommonDCR carrier = RolledFace(0.2f);
  carrier.remove(epi_MAIN_SPATIAL_GRAPH);
  EXPECT_NE(ErrorOf([&] { epi_PosCorCnv().in(carrier); })
                .find("void epi_PosCorCnv::inProcess() const: input graph "
                      "'epi_MAIN_SPATIAL_GRAPH' not found in data carrier"),
            std::string::npos);

  epi_PosCorCnv converter;
  converter.outGraphIdE = epi_USER3;
  for (const std::string& bytes : {TextOf(converter), BinaryOf(converter)}) {
    EXPECT_EQ(Parse<epi_PosCorCnv>(bytes).outGraphIdE, epi_USER3);
  }
}

}  // namespace
}  // namespace pictor
