#include "pictor/face_toolkit/epi/alignment_transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// A 64 x 48 picture whose info boxes (10, 20, 30, 30), and a graph of three nodes.
epi_CommonDCR Picture() {
  epi_CommonDCR carrier;
  auto& image = carrier.set<eim_ByteImage>(epi_MAIN_BYTE_IMAGE);
  image.size(64, 48);
  image.fill(100);
  auto& info = carrier.set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO);
  info.boundingBox = ets_FloatRect(10, 20, 30, 30);
  info.boundingPolygon.append({10, 20});
  info.boundingPolygon.append({30, 30});
  auto& graph = carrier.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH);
  graph.appendNode(0, {20, 20, 1});
  graph.appendNode(1, {40, 20, 2});
  graph.appendNode(2, {30, 36, 3});
  return carrier;
}

const ets_Float3DAlt& EffectiveAlt(const epi_CommonDCR& carrier) {
  return ebs_checkedCast<ets_Float3DAlt>(carrier.item(epi_TEMP_ALT));
}

void ExpectNear(const ets_Float3DVec& actual, const ets_Float3DVec& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3);
  EXPECT_NEAR(actual.y, expected.y, 1e-3);
  EXPECT_NEAR(actual.z, expected.z, 1e-3);
}

TEST(AltCnvTest, WithoutTargetAppliesPreThenPostAndStillResamples) {
  epi_CommonDCR carrier = Picture();
  epi_AltCnv converter;
  converter.preAltRefE.create<ets_Float3DAlt>() = {{5, 0, 0}, ets_Float3DMat::identity()};
  converter.postAltRefE.create<ets_Float3DAlt>() = {{}, ets_Float3DMat::scaling(2)};
  converter.widthE = 32;
  converter.heightE = 16;
  converter.add(epi_MAIN_BYTE_IMAGE, epi_MAIN_BYTE_IMAGE);
  converter.add(epi_MAIN_SPATIAL_GRAPH, epi_USER1);
  converter.add(epi_USER2, epi_USER3);  // absent: skipped
  converter.in(carrier);

  ExpectNear(EffectiveAlt(carrier) * ets_Float3DVec(1, 2, 3), {12, 4, 6});
  EXPECT_EQ(carrier.image(epi_MAIN_BYTE_IMAGE).width(), 32);
  EXPECT_EQ(carrier.image(epi_MAIN_BYTE_IMAGE).height(), 16);
  ExpectNear(carrier.spatialGraph(epi_USER1).node(1).posE, {90, 40, 4});
  ExpectNear(carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(1).posE, {40, 20, 2});
  EXPECT_FALSE(carrier.contains(epi_USER3));
}

TEST(AltCnvTest, MovesTheInfoBoxCentreOntoTheTargetRectangle) {
  epi_CommonDCR carrier = Picture();
  epi_AltCnv converter;
  converter.srcRefObjIdE = epi_MAIN_IMAGE_INFO;
  converter.dstRefObjRefE = ets_FloatRect(0, 0, 128, 128);
  converter.altTypeE = ets_TRANS;
  converter.add(epi_MAIN_IMAGE_INFO, epi_MAIN_IMAGE_INFO);
  converter.in(carrier);
  ExpectNear(EffectiveAlt(carrier) * ets_Float3DVec(20, 25, 7), {64, 64, 7});
  const eim_ImageInfo& info = carrier.imageInfo(epi_MAIN_IMAGE_INFO);
  EXPECT_EQ(info.boundingBox, ets_FloatRect(54, 59, 74, 69));
  EXPECT_FLOAT_EQ(info.boundingPolygon[1].x, 74);
}

TEST(AltCnvTest, FitsTheGraphOntoAModelAndKeepsTheInfoOnTheGraph) {
  // The model is the graph turned by 90 degrees, halved and moved; node 2 is left out.
  epi_CommonDCR carrier = Picture();
  egp_SpatialGraph& graph = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  for (egp_SpatialNode& node : graph.nodes()) node.bfE = 1;
  const auto model = [](const ets_Float3DVec& p) {
    return ets_Float3DVec(100 - 0.5f * p.y, 50 + 0.5f * p.x, 0);
  };
  egp_SpatialGraph target;
  for (const egp_SpatialNode& node : graph.nodes()) {
    target.appendNode(node.idE, model(node.posE)).bfE = node.idE == 2 ? 0 : 1;
  }
  epi_AltCnv converter;
  converter.dstRefObjRefE = target;
  converter.groupBfE = 1;
  converter.add(epi_MAIN_SPATIAL_GRAPH, epi_MAIN_SPATIAL_GRAPH);
  converter.add(epi_MAIN_IMAGE_INFO, epi_MAIN_IMAGE_INFO);
  converter.in(carrier);

  const egp_SpatialGraph& aligned = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  for (int32_t i = 0; i < 2; ++i) {
    const ets_Float3DVec p = aligned.node(i).posE;
    ExpectNear({p.x, p.y, 0}, target.node(i).posE);
  }
  const eim_ImageInfo& info = carrier.imageInfo(epi_MAIN_IMAGE_INFO);
  EXPECT_EQ(info.boundingBox, aligned.boundingBox());
  EXPECT_EQ(info.boundingPolygon.size(), 3);
}

TEST(AltCnvTest, WarpsTheImageAlongWithTheGraph) {
  // A dark 3 x 3 dot under each node; the model is the graph turned by 90 degrees and moved.
  epi_CommonDCR carrier = Picture();
  auto& image = ebs_checkedCast<eim_ByteImage>(carrier.image(epi_MAIN_BYTE_IMAGE));
  const egp_SpatialGraph graph = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  for (const egp_SpatialNode& node : graph.nodes()) {
    for (int32_t dy = -1; dy <= 1; ++dy) {
      for (int32_t dx = -1; dx <= 1; ++dx) {
        image.at(static_cast<int32_t>(node.posE.x) + dx, static_cast<int32_t>(node.posE.y) + dy) =
            0;
      }
    }
  }
  egp_SpatialGraph model;
  for (const egp_SpatialNode& node : graph.nodes()) {
    model.appendNode(node.idE, {100 - node.posE.y, 50 + node.posE.x, 0});
  }
  epi_AltCnv converter;
  converter.dstRefObjRefE = model;
  converter.add(epi_MAIN_BYTE_IMAGE, epi_MAIN_BYTE_IMAGE);
  converter.add(epi_MAIN_SPATIAL_GRAPH, epi_MAIN_SPATIAL_GRAPH);
  converter.in(carrier);

  const auto& warped = ebs_checkedCast<eim_ByteImage>(carrier.image(epi_MAIN_BYTE_IMAGE));
  const egp_SpatialGraph& aligned = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  const auto greyAt = [&](const ets_Float3DVec& p) {
    return warped.at(static_cast<int32_t>(std::lround(p.x)),
                     static_cast<int32_t>(std::lround(p.y)));
  };
  for (int32_t i = 0; i < 3; ++i) {
    ExpectNear({aligned.node(i).posE.x, aligned.node(i).posE.y, 0}, model.node(i).posE);
    EXPECT_LT(greyAt(aligned.node(i).posE), 10) << i;
  }
  EXPECT_EQ(greyAt((aligned.node(0).posE + aligned.node(1).posE) * 0.5f), 100);
}

TEST(AltCnvTest, ClusterSourcesAndTargetsAlign) {
  epi_CommonDCR carrier = Picture();
  auto& points = carrier.set<ege_Cluster2D>(epi_USER1);
  points.append({0, 0});
  points.append({10, 0});
  points.append({0, 10});
  ege_Cluster2D target;
  target.append({5, 5});
  target.append({25, 5});
  target.append({5, 25});
  epi_AltCnv converter;
  converter.srcRefObjIdE = epi_USER1;
  converter.dstRefObjRefE = target;
  converter.altTypeE = ets_TRANS_SCALE;
  converter.add(epi_USER1, epi_USER2);
  converter.in(carrier);
  const auto& moved = ebs_checkedCast<ege_Cluster2D>(carrier.item(epi_USER2));
  EXPECT_NEAR(moved[2].y, 25, 1e-4);
  EXPECT_NEAR(moved[1].x, 25, 1e-4);
}

TEST(AltCnvTest, ReportsWhatItCannotCompareOrConvert) {
  epi_CommonDCR carrier = Picture();
  carrier.set<ebs_IntObj>(epi_USER1).value(3);
  epi_AltCnv converter;
  converter.srcRefObjIdE = epi_USER1;
  converter.dstRefObjRefE = ets_FloatRect(0, 0, 1, 1);
  EXPECT_NE(ErrorOf([&] { converter.in(carrier); })
                .find("inProcess(): srcRefObjIdE 'epi_USER1' refers to object 'ebs_IntObj' which "
                      "is not comparable to object of dstRefObjRefE 'ets_FloatRect'"),
            std::string::npos);
  converter.srcRefObjIdE = epi_MAIN_SPATIAL_GRAPH;
  converter.dstRefObjRefE = ebs_IntObj(1);
  EXPECT_NE(ErrorOf([&] {
              converter.in(carrier);
            }).find("inProcess(): dstRefObjRefE references unhandled object 'ebs_IntObj'"),
            std::string::npos);
  converter.dstRefObjRefE = ebs_ObjectFRef();
  converter.dstRefObjRefE.referToFile("no/such/file.emd");
  EXPECT_NE(ErrorOf([&] { converter.in(carrier); }).find("'no/such/file.emd'"), std::string::npos);
  converter.dstRefObjRefE = ebs_ObjectFRef();
  converter.add(epi_MAIN_SPATIAL_GRAPH, epi_USER2);
  converter.add(epi_USER1, epi_USER3);
  EXPECT_NE(ErrorOf([&] { converter.in(carrier); })
                .find("inProcess(): object of id 'epi_USER1' is 'ebs_IntObj' and cannot be "
                      "converted"),
            std::string::npos);
  EXPECT_TRUE(carrier.contains(epi_USER2));  // converted before the error
}

TEST(AltCnvTest, TextListsThePairsInOrderAndStreamsRoundTrip) {
  epi_AltCnv converter;
  converter.dstRefObjRefE = ets_FloatRect(0, 0, 64, 64);
  converter.altTypeE = ets_TRANS_SCALE;
  converter.add(epi_MAIN_BYTE_IMAGE, epi_USER1);
  converter.add(epi_MAIN_SPATIAL_GRAPH, epi_MAIN_SPATIAL_GRAPH);
  converter.widthE = 50;
  const std::string text = TextOf(converter);
  EXPECT_NE(text.find("transform following objects:\nepi_MAIN_BYTE_IMAGE to epi_USER1\n"
                      "epi_MAIN_SPATIAL_GRAPH to epi_MAIN_SPATIAL_GRAPH\nend_of_list\n"),
            std::string::npos);
  EXPECT_NE(text.find("alt type =           ets_TRANS_SCALE"), std::string::npos);
  for (const std::string& bytes : {text, BinaryOf(converter)}) {
    const auto back = Parse<epi_AltCnv>(bytes);
    EXPECT_EQ(back.sourceIdsE, converter.sourceIdsE);
    EXPECT_EQ(back.targetIdsE, converter.targetIdsE);
    EXPECT_EQ(back.altTypeE, ets_TRANS_SCALE);
    EXPECT_EQ(back.widthE, 50);
    EXPECT_EQ(back.dstRefObjRefE.object<ets_FloatRect>(), ets_FloatRect(0, 0, 64, 64));
  }
  // Binary pairs are two lists read by position; lists of two lengths are refused.
  converter.sourceIdsE.append(static_cast<int32_t>(epi_USER2));
  EXPECT_NE(ErrorOf([&] {
              Parse<epi_AltCnv>(BinaryOf(converter));
            }).find("3 source ids for 2 target ids"),
            std::string::npos);
  ebs_Object& target = converter;
  EXPECT_NE(ErrorOf([&] { target = eim_ImageInfo(); })
                .find("ebs_Object& epi_AltCnv::operator=( const ebs_Object& objectA ): cannot "
                      "convert class 'eim_ImageInfo&' into 'epi_AltCnv&'"),
            std::string::npos);
}

}  // namespace
}  // namespace pictor
