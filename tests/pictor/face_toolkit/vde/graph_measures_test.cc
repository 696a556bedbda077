#include "pictor/face_toolkit/vde/graph_measures.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vde/estimators.h"
#include "pictor/face_toolkit/vde/tracking.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

TEST(GraphMeasuresTest, ReferenceDistanceFindsBothNodes) {
  egp_SpatialGraph graph;
  graph.appendNode(1, {3, 4, 12});
  graph.appendNode(0, {0, 0, 0});
  const vde_RefDistance distance;
  EXPECT_EQ(distance.distance(graph), 13);
  EXPECT_EQ(vde_RefDistance(0, 2, 0).distance(graph), -1);
  EXPECT_EQ(vde_RefDistance(1, 1, 0).distance(graph), -1);
  EXPECT_EQ(distance.distance(egp_SpatialGraph()), -1);
  const auto read = Parse<vde_RefDistance>(TextOf(distance));
  EXPECT_EQ(read.id2E, 1);
}

TEST(GraphMeasuresTest, BoxFollowsTheSpread) {
  vde_BoxParam param;
  egp_SpatialGraph graph;
  EXPECT_EQ(param.box(graph).area(), 0);
  graph.appendNode(0, {5, 6, 0});
  const ets_FloatRect point = param.box(graph);
  EXPECT_EQ(point.x1(), 5);
  EXPECT_EQ(point.y2(), 6);

  graph.appendNode(1, {9, 6, 0});  // spread 2 about (7, 6)
  param.aspectRatioE = 2;
  param.offsetE = {1, 0};
  const ets_FloatRect box = param.box(graph);
  EXPECT_FLOAT_EQ(box.x1(), 7 + 2 - 2);
  EXPECT_FLOAT_EQ(box.x2(), 7 + 2 + 2);
  EXPECT_FLOAT_EQ(box.y1(), 6 - 0.5f);
  const auto braced =
      Parse<vde_BoxParam>("vde_BoxParam 1.01 { aspect ratio = 2 scale = 3 offset = ( 1, 2 ) }");
  EXPECT_EQ(braced.scaleE, 3);
  EXPECT_EQ(TextOf(Parse<vde_BoxParam>(BinaryOf(param))), TextOf(param));
}

TEST(GraphMeasuresTest, MergerBlendsCommonNodes) {
  egp_SpatialGraph first;
  first.appendNode(0, {10, 0, 0});
  first.appendNode(1, {1, 1, 1});
  egp_SpatialGraph second;
  second.appendNode(0, {20, 0, 0});
  second.appendNode(2, {2, 2, 2});
  second.principalMatE = ets_Float3DMat::scaling(2);
  vde_StdGraphMerger merger =
      Parse<vde_StdGraphMerger>("vde_StdGraphMerger 1.00 node balance = 0.5");
  egp_SpatialGraph merged = merger.merge(first, second);
  ASSERT_EQ(merged.nodeCount(), 2);
  EXPECT_EQ(merged.node(0).posE.x, 15);
  EXPECT_EQ(merged.node(1).idE, 1);
  EXPECT_TRUE(merged.principalMatE == ets_Float3DMat::identity());

  merger.matBalanceE = 1;
  merger.useUnmatched1E = false;
  merged = merger.merge(first, second);
  EXPECT_EQ(merged.nodeCount(), 1);
  EXPECT_TRUE(merged.principalMatE == ets_Float3DMat::scaling(2));

  // The output may be one of the inputs. Emptied for the result, it keeps what is attached to it.
  const ebs_ObjectPtr attached(ert_make<ebs_IntObj>(5));
  first.attachmentE = attached;
  merger.merge(first, second, first);
  ASSERT_EQ(first.nodeCount(), 1);
  EXPECT_EQ(first.node(0).posE.x, 15);
  EXPECT_EQ(first.attachmentE.get(), attached.get());
}

TEST(GraphMeasuresTest, SurfaceTakesThePose) {
  vde_StdSurfaceEstimator estimator;
  egp_SpatialGraph face;
  EXPECT_TOOLKIT_ERROR(estimator.surface(face), "graphE not defined");
  egp_SpatialGraph model;
  model.appendNode(3, {1, 0, 0});
  estimator.graphE = model;
  face.principalMatE = ets_Float3DMat(0, -1, 0, 1, 0, 0, 0, 0, 1);
  const egp_SpatialGraph surface = estimator.surface(face);
  EXPECT_NEAR(surface.node(0).posE.y, 1, 1e-6);
  EXPECT_TRUE(surface.principalMatE == face.principalMatE);
}

// The stored forms of the merger and the surface estimator, written by hand.
TEST(GraphMeasuresTest, MergerAndSurfaceKeepTheirStoredForms) {
  vde_StdGraphMerger merger;
  EXPECT_EQ(TextOf(merger),
            "vde_StdGraphMerger 1.00\nuse unmatched 1 = true\nuse unmatched 2 = false\n"
            "mat balance =     0\nnode balance =    0.5\n");
  merger.useUnmatched1E = false;
  merger.useUnmatched2E = true;
  merger.matBalanceE = 0.25f;
  merger.nodeBalanceE = -2;
  const std::string binary = Header(vde_StdGraphMerger::staticClassId().id()) +
                             Bytes(int32_t{100}, true, false, 0.25f, -2.0f);
  const std::string flipped = Header(vde_StdGraphMerger::staticClassId().id()) +
                              Bytes(int32_t{100}, false, true, 0.25f, -2.0f);
  EXPECT_EQ(BinaryOf(merger), flipped);
  const auto fromBinary = Parse<vde_StdGraphMerger>(binary);
  EXPECT_TRUE(fromBinary.useUnmatched1E);
  EXPECT_FALSE(fromBinary.useUnmatched2E);
  EXPECT_EQ(fromBinary.matBalanceE, 0.25f);
  EXPECT_EQ(fromBinary.nodeBalanceE, -2.0f);
  EXPECT_EQ(BinaryOf(Parse<vde_StdGraphMerger>(TextOf(merger))), flipped);

  // In text each field may be left out and keeps its default.
  const auto partial = Parse<vde_StdGraphMerger>(
      "vde_StdGraphMerger 1.00\nuse unmatched 2 = true\nmat balance = 1\n");
  EXPECT_TRUE(partial.useUnmatched1E);
  EXPECT_TRUE(partial.useUnmatched2E);
  EXPECT_EQ(partial.matBalanceE, 1.0f);
  EXPECT_EQ(partial.nodeBalanceE, 0.5f);

  vde_StdSurfaceEstimator estimator;
  EXPECT_EQ(TextOf(estimator),
            "vde_StdSurfaceEstimator 1.00\n{\n\tgraph = ebs_ObjectRef to NULL \n}\n");
  egp_SpatialGraph model;
  model.appendNode(3, {1, 2, 3});
  estimator.graphE = model;
  const std::string text = TextOf(estimator);
  EXPECT_EQ(text.substr(0, 40), "vde_StdSurfaceEstimator 1.00\n{\n\tgraph = ");
  const std::string estimatorBinary = BinaryOf(estimator);
  EXPECT_EQ(estimatorBinary, Header(vde_StdSurfaceEstimator::staticClassId().id()) +
                                 Bytes(int32_t{100}) + BinaryOf(estimator.graphE));
  for (const std::string& bytes : {text, estimatorBinary}) {
    const auto read = Parse<vde_StdSurfaceEstimator>(bytes);
    const auto* readModel = read.graphE.as<egp_SpatialGraph>();
    ASSERT_NE(readModel, nullptr);
    ASSERT_EQ(readModel->nodeCount(), 1);
    EXPECT_EQ(readModel->node(0).idE, 3);
    EXPECT_EQ(readModel->node(0).posE.z, 3);
  }
  EXPECT_EQ(TextOf(Parse<vde_StdSurfaceEstimator>("vde_StdSurfaceEstimator 1.00 { }")),
            TextOf(vde_StdSurfaceEstimator()));
  EXPECT_TOOLKIT_ERROR(Parse<vde_StdSurfaceEstimator>("vde_StdSurfaceEstimator 1.00 { model = 1 }"),
                       "'}' expected");
}

TEST(GraphMeasuresTest, TrackArraysReadInPlace) {
  vde_TrackInfoArr tracks;
  EXPECT_NE(TextOf(tracks).find("size = 0\n"), std::string::npos);
  tracks.size(3);
  tracks[2].idE = 7;
  tracks[2].graphE.appendNode(1, {1, 2, 3});
  vde_TrackInfoArr five;
  five.size(5);
  const std::string text = TextOf(tracks);
  esm_InMemStream in(text, esm_IO_ASCII);
  in >> five;
  ASSERT_EQ(five.size(), 3);
  EXPECT_EQ(five[2].idE, 7);
  EXPECT_EQ(TextOf(Parse<vde_TrackInfoArr>(BinaryOf(tracks))), TextOf(tracks));
}

// The graph's text closes its own last line; one line break follows it before the id.
TEST(GraphMeasuresTest, TrackTextHasOneLineBreakAfterTheGraph) {
  vde_TrackInfo track;
  track.graphE.appendNode(1, {1, 2, 3});
  track.idE = 4;
  const std::string text = TextOf(track);
  EXPECT_NE(text.find("end_of_nodes\n\nid =    4\nconf = 0\n"), std::string::npos) << text;
  EXPECT_EQ(Parse<vde_TrackInfo>(text).idE, 4);
}

// Tracks live in their arrays only: neither they nor the tracker base are made by class id.
TEST(GraphMeasuresTest, TracksAreNotCreatedById) {
  vde_initLib();
  for (const ebs_ClassId* kind : {&vde_TrackInfo::staticClassId(), &vde_Tracker::staticClassId()}) {
    EXPECT_TOOLKIT_ERROR(vde_create(kind->id()), "is disabled or not implemented");
  }
}

}  // namespace
}  // namespace pictor
