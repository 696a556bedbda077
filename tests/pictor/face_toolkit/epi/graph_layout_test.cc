#include "pictor/face_toolkit/epi/graph_layout.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// Two eyes in model coordinates, and a layout of five nodes around them.
egp_SpatialGraph Eyes() {
  egp_SpatialGraph eyes;
  eyes.appendNode(0, {10, 10, 0});
  eyes.appendNode(1, {30, 10, 0});
  return eyes;
}

egp_SpatialGraph Layout() {
  egp_SpatialGraph layout;
  const ets_Float3DVec points[] = {{10, 10, 0}, {30, 10, 0}, {20, 20, 0}, {12, 30, 0}, {28, 30, 0}};
  for (int32_t i = 0; i < 5; ++i) layout.appendNode(i, points[i]);
  return layout;
}

// The model doubled and moved by (50, 40).
ets_Float3DVec Placed(const ets_Float3DVec& p) { return {2 * p.x + 50, 2 * p.y + 40, 0}; }

TEST(SpcGrpCnvTest, ReLaysTheObservedGraphInPlaceKeepingItsMatrix) {
  epi_CommonDCR carrier;
  auto& observed = carrier.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH);
  const egp_SpatialGraph eyes = Eyes();
  for (const egp_SpatialNode& node : eyes.nodes()) observed.appendNode(node.idE, Placed(node.posE));
  const ets_Float3DMat pose(2, 0, 0, 0, 2, 0.5f, 0, 0, 2);
  observed.principalMatE = pose;
  carrier.set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO);

  epi_SpcGrpCnv converter;
  converter.inputReferenceGraphE = Eyes();
  converter.outputGraphE = Layout();
  converter.in(carrier);

  const egp_SpatialGraph& output = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  const egp_SpatialGraph layout = Layout();
  ASSERT_EQ(output.nodeCount(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    const ets_Float3DVec expected = Placed(layout.node(i).posE);
    EXPECT_NEAR(output.node(i).posE.x, expected.x, 1e-3) << i;
    EXPECT_NEAR(output.node(i).posE.y, expected.y, 1e-3) << i;
  }
  EXPECT_TRUE(output.principalMatE == pose);
  const eim_ImageInfo& info = carrier.imageInfo(epi_MAIN_IMAGE_INFO);
  EXPECT_EQ(info.boundingBox, output.boundingBox());
  EXPECT_EQ(info.boundingPolygon.size(), 4);
}

TEST(SpcGrpCnvTest, NeedsBothGraphsAsSpatialGraphs) {
  epi_CommonDCR carrier;
  carrier.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH) = Eyes();
  epi_SpcGrpCnv converter;
  EXPECT_NE(ErrorOf([&] {
              converter.in(carrier);
            }).find("void epi_SpcGrpCnv::inProcess() const: cannot access output graph"),
            std::string::npos);
  converter.outputGraphE = Layout();
  EXPECT_NE(ErrorOf([&] { converter.in(carrier); }).find("cannot access input reference graph"),
            std::string::npos);
  converter.inputReferenceGraphE = egp_RawGraph();
  EXPECT_NE(ErrorOf([&] {
              converter.in(carrier);
            }).find("input reference graph ( type 'egp_RawGraph' ) has to be a spatial graph"),
            std::string::npos);
  carrier.remove(epi_MAIN_SPATIAL_GRAPH);
  EXPECT_NE(ErrorOf([&] {
              converter.in(carrier);
            }).find("input graph 'epi_MAIN_SPATIAL_GRAPH' not found in data carrier"),
            std::string::npos);
}

TEST(SpcGrpCnvTest, StreamsRoundTripAndOldDataKeepsTheFileNames) {
  epi_SpcGrpCnv converter;
  converter.inputReferenceGraphE = Eyes();
  converter.outputGraphE.referToFile("layout.emd");
  converter.outImageInfoIdE = epi_UNUSED;
  const std::string text = TextOf(converter);
  for (const std::string& bytes : {text, BinaryOf(converter)}) {
    const auto back = Parse<epi_SpcGrpCnv>(bytes);
    EXPECT_EQ(back.outImageInfoIdE, epi_UNUSED);
    EXPECT_EQ(back.outputGraphE.fileName(), "layout.emd");
    EXPECT_EQ(back.inputReferenceGraphE.loaded()->classId(), egp_SpatialGraph::staticClassId());
  }
  const std::string head = text.substr(0, text.find("input reference graph ="));
  std::string old = head +
                    "input reference graph\nfile = eyes.emd\noutput graph\nfile = "
                    "layout.emd\n";
  old.replace(old.find("epi_SpcGrpCnv version = 2.01"), 28, "epi_SpcGrpCnv version = 2.00");
  const auto back = Parse<epi_SpcGrpCnv>(old);
  EXPECT_EQ(back.inputReferenceGraphE.fileName(), "eyes.emd");
  EXPECT_EQ(back.outputGraphE.fileName(), "layout.emd");
}

}  // namespace
}  // namespace pictor
