#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/evc/compact_cue.h"
#include "pictor/face_toolkit/evc/float_cue.h"
#include "pictor/face_toolkit/evc/graph_image_relators.h"
#include "pictor/face_toolkit/evc/std_relators.h"
#include "pictor/face_toolkit/evc/templates.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// A cue at a position. Node cues are as similar to an image cue as they are near it.
class PointCue : public evc_Cue {
  EBS_CLASS(PointCue, evc_Cue);

 public:
  PointCue() = default;
  PointCue(float x, float y) : xE(x), yE(y) {}

  float sim(const evc_Cue& other) const override {
    const auto& point = static_cast<const PointCue&>(other);
    return 1 / (1 + std::hypot(point.xE - xE, point.yE - yE));
  }
  float disp(const evc_Cue& other, ets_Float2DVec& displacement) const override {
    const auto& point = static_cast<const PointCue&>(other);
    displacement = {xE - point.xE, yE - point.yE};
    return sim(other);
  }

  float xE = 0;
  float yE = 0;
};

// Hands out the cue at any position and records where it was asked.
class PointImage : public evc_CueImage {
  EBS_CLASS(PointImage, evc_CueImage);

 public:
  PointImage() = default;
  int32_t width() const override { return 100; }
  int32_t height() const override { return 100; }
  const evc_Cue& cue(float x, float y) const override {
    visitsE.emplace_back(x, y);
    lastE = PointCue(x, y);
    return lastE;
  }

  mutable std::vector<std::pair<float, float>> visitsE;
  mutable PointCue lastE;
};

EBS_DEFINE_UNLISTED_CLASS(PointCue);
EBS_DEFINE_UNLISTED_CLASS(PointImage);
void PointCue::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::xE);
  s.copied(&Self::yE);
}
void PointImage::describe(ebs_Schema<Self>&) {}

namespace {

using namespace test_support;

// Nodes that want to be at (12, 20) and (30, 40), placed at (10, 20) and (30, 40).
evc_CueGraph TwoNodes() {
  evc_CueArr cues;
  cues.arrE.append(ebs_ObjectRef(PointCue(12, 20)));
  cues.arrE.append(ebs_ObjectRef(PointCue(30, 40)));
  ege_Cluster2D points;
  points.size(2);
  points[0] = {10, 20};
  points[1] = {30, 40};
  evc_CueGraph graph;
  graph.cueCollectionRefE = cues;
  graph.clusterRefE = points;
  return graph;
}

TEST(GraphImageRelatorTest, NodesAverageWithoutAnIntegrator) {
  const evc_CueGraph graph = TwoNodes();
  const PointImage image;
  const float similarity = evc_GraphImageRelator().sim(graph, graph.cluster(), image);
  EXPECT_FLOAT_EQ(similarity, (1 / 3.0f + 1) / 2);
}

TEST(CueCollectionTest, DisparityMeansDivideByTheCount) {
  evc_CueArr cues;
  cues.arrE.append(ebs_ObjectRef(PointCue(5, 7)));
  cues.arrE.append(ebs_ObjectRef(PointCue(0, 0)));
  cues.arrE.append(ebs_ObjectRef(PointCue(0, 0)));
  ets_Float2DVec mean;
  const float similarity = cues.disp(PointCue(0, 0), mean);
  // 5 * (1 / 3.0f) would be one step above 5 / 3.0f.
  EXPECT_EQ(mean.x, 5 / 3.0f);
  EXPECT_EQ(mean.y, 7 / 3.0f);
  EXPECT_EQ(similarity, (1 / (1 + std::hypot(5.0f, 7.0f)) + 2) / 3);

  ets_Float2DVec none(1, 1);
  EXPECT_EQ(evc_CueArr().disp(PointCue(0, 0), none), 0);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

TEST(GraphImageRelatorTest, ScanFindsTheBestPositionNearEachNode) {
  const evc_CueGraph graph = TwoNodes();
  evc_ScanDispGraphImageRelator relator;
  ets_Float2DVecArr displacements;
  ebs_FloatArr similarities;

  // No scan: the node positions themselves.
  PointImage image;
  relator.disp(graph, graph.cluster(), image, displacements, similarities);
  EXPECT_EQ(displacements[0].x, 0);
  EXPECT_FLOAT_EQ(similarities[0], 1 / 3.0f);

  // Width 2, step 1: p - 1 and p on each axis, never p + 1.
  relator.scanWidthE = 2;
  relator.scanStepE = 1;
  image.visitsE.clear();
  relator.disp(graph, graph.cluster(), image, displacements, similarities);
  const std::vector<std::pair<float, float>> expected{{10, 20}, {9, 19},  {10, 19}, {9, 20},
                                                      {10, 20}, {30, 40}, {29, 39}, {30, 39},
                                                      {29, 40}, {30, 40}};
  EXPECT_EQ(image.visitsE, expected);
  EXPECT_EQ(displacements[0].x, 0);

  relator.scanWidthE = 6;
  const float mean = relator.disp(graph, graph.cluster(), image, displacements, similarities);
  EXPECT_EQ(displacements[0].x, 2);
  EXPECT_EQ(similarities[0], 1);
  EXPECT_FLOAT_EQ(mean, 1);

  relator.scanStepE = 0;
  EXPECT_TOOLKIT_ERROR(relator.disp(graph, graph.cluster(), image, displacements, similarities),
                       "does not advance the scan");
}

// With step 1 the scan keeps each node's grid: the same place costs no look-up at all, a move by
// one column asks only the centre and the new column, and the answers equal a fresh scan's.
TEST(GraphImageRelatorTest, TheScanCacheReusesTheCellsItHasSeen) {
  auto image = ert_make<PointImage>();
  const auto graph = ert_make<evc_CueGraph>(TwoNodes());
  evc_ScanDispGraphImageRelator cached;
  cached.scanWidthE = 4;
  cached.scanStepE = 1;
  cached.useCacheE = true;
  cached.assign(graph);
  cached.assign(evc_CueImagePtr(image));
  evc_ScanDispGraphImageRelator fresh = cached;
  fresh.useCacheE = false;
  fresh.assign(evc_CueImagePtr(image));

  ets_Float2DVecArr cachedShifts, freshShifts;
  ebs_FloatArr cachedSims, freshSims;
  ege_Cluster2D points = graph->cluster();
  const auto scanBoth = [&] {
    image->visitsE.clear();
    const float mean = cached.disp(points, cachedShifts, cachedSims);
    const size_t visits = image->visitsE.size();
    EXPECT_FLOAT_EQ(mean, fresh.disp(points, freshShifts, freshSims));
    for (int32_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(cachedShifts[i].x, freshShifts[i].x);
      EXPECT_EQ(cachedShifts[i].y, freshShifts[i].y);
      EXPECT_EQ(cachedSims[i], freshSims[i]);
    }
    return visits;
  };
  EXPECT_EQ(scanBoth(), 2u * (1 + 16));  // both nodes: the centre and the 4 x 4 grid
  EXPECT_EQ(scanBoth(), 0u);             // nothing moved
  points[0].x += 1;
  EXPECT_EQ(scanBoth(), 1u + 4);  // node 0: the centre and its new column
  points[0].y -= 2;
  points[1].x -= 4;
  EXPECT_EQ(scanBoth(), 2u * 1 + 8 + 16);  // two new rows of node 0, all cells of node 1
}

std::vector<uint32_t> Template(std::vector<float> values) {
  evc_FloatCue cue;
  cue.vecE.size(values.size());
  for (size_t i = 0; i < values.size(); ++i) cue.vecE[i] = values[i];
  evc_CompactCue compact;
  compact.create(cue, 16);
  std::vector<uint32_t> words(compact.exportSize());
  compact.exportArr(words.data(), words.size());
  return words;
}

TEST(RelatorTest, JudgesAndComparesTemplates) {
  const evc_Relator relator;
  std::vector<uint32_t> words = Template(std::vector<float>(300, 0.5f));
  EXPECT_TRUE(relator.isConsistent(words.data(), nullptr));
  EXPECT_EQ(relator.repair(words.data()), 0);
  words[20] ^= 1;
  ebs_String report;
  EXPECT_FALSE(relator.isConsistent(words.data(), &report));
  EXPECT_EQ(report, "Suspect corruption: Checksum test failed\n");
  EXPECT_EQ(relator.repair(words.data()), 10);
  EXPECT_EQ(relator.repair(nullptr), 10);

  const std::vector<uint32_t> small = Template({1, 2});
  EXPECT_FALSE(relator.isConsistent(small.data(), &report));
  EXPECT_EQ(report, "Suspect corruption: Template header contains incorrect size value.\n");
  EXPECT_FALSE(relator.isConsistent(nullptr, &report));
  EXPECT_EQ(report, "Template pointer is NULL\n");

  const float standard = relator.sim(small.data(), small.size(), small.data(), small.size());
  EXPECT_FLOAT_EQ(standard, evc_sim2(small.data(), small.data()));
}

TEST(RelatorTest, CompactRelatorMapsTheDotProduct) {
  const std::vector<uint32_t> up = Template({1, 0});
  const std::vector<uint32_t> down = Template({-1, 0});
  evc_CompactCueRelator relator;
  relator.simMapE = evc_SM_RAW_SIM;
  EXPECT_NEAR(relator.sim(up.data(), up.size(), down.data(), down.size()), 0, 1e-3);
  EXPECT_NEAR(relator.sim(up.data(), up.size(), up.data(), up.size()), 1, 1e-3);
  relator.simMapE = static_cast<evc_SimMapType>(7);
  EXPECT_EQ(relator.sim(up.data(), up.size(), up.data(), up.size()), 0);
  EXPECT_NE(TextOf(evc_CompactCueRelator()).find("sim map = evc_SM_STD_FERMI_SIM"),
            std::string::npos);
}

TEST(RelatorTest, ExternalRelatorPrefersItsFunction) {
  const std::vector<uint32_t> words = Template({1, 0});
  const evc_ExtCue cue(words.data());
  evc_ExtRelator relator;
  const evc_Relator inner;
  relator.simRelatorPtrE = &inner;
  EXPECT_FLOAT_EQ(relator.sim(cue, cue), evc_sim2(words.data(), words.data()));
  float seen = 0;
  relator.contextPtrE = &seen;
  relator.simFuncPtrE = [](void* context, const uint32_t*, const uint32_t*) {
    *static_cast<float*>(context) = 1;
    return 0.25f;
  };
  EXPECT_EQ(relator.sim(cue, cue), 0.25f);
  EXPECT_EQ(seen, 1);
  EXPECT_TOOLKIT_ERROR(evc_ExtRelator().isConsistent(words.data(), nullptr),
                       "deep consistency check not supported");
}

TEST(RelatorTest, CollectionRelatorComparesWithEachCueInEveryForm) {
  evc_CueArr cues;
  cues.arrE.append(ebs_ObjectRef(PointCue(3, 4)));
  cues.arrE.append(ebs_ObjectRef(PointCue(0, 0)));
  const evc_CueCollectionRelator relator;
  const PointCue probe(0, 0);
  ebs_IntArr ids;
  ids.size(1);
  ids[0] = 1;
  ebs_FloatArr plain, byIds, byId;
  relator.simArr(probe, cues, plain);
  relator.simArr(probe, cues, ids, byIds);
  relator.simArr(probe, cues, 1, byId);
  for (const ebs_FloatArr* similarities : {&plain, &byIds, &byId}) {
    ASSERT_EQ(similarities->size(), 2);
    EXPECT_EQ((*similarities)[0], 1 / 6.0f);
    EXPECT_EQ((*similarities)[1], 1);
  }

  ebs_FloatArr none;
  none.size(3);
  EXPECT_EQ(relator.simArr(probe, evc_CueArr(), 0, none).size(), 0);
  EXPECT_TOOLKIT_ERROR(relator.simArrIgnoreId(),
                       "simArrIgnoreId(): not available in "
                       "evc_CueCollectionRelator");
}

}  // namespace
}  // namespace pictor

namespace pictor {
namespace {

TEST(CuePointersTest, CreateOnlyTheirOwnClasses) {
  evc_initLib();
  const ebs_ClassId& notACue = ebs_IntObj::staticClassId();
  EXPECT_TOOLKIT_ERROR(evc_CuePtr().create(notACue), "classIdA 'ebs_IntObj' is not a cue");
  EXPECT_TOOLKIT_ERROR(evc_CueImagePtr().create(notACue),
                       "classIdA 'ebs_IntObj' is not a cue image");
  EXPECT_TOOLKIT_ERROR(evc_TrafoPtr().create(notACue),
                       "evc_TrafoPtr& evc_TrafoPtr::create( const ebs_ClassId& classIdA ): "
                       "classIdA 'ebs_IntObj' is not a trafo");
  EXPECT_TOOLKIT_ERROR(evc_CueGraphPtr().create(notACue),
                       "evc_CueGraphPtr& evc_CueGraphPtr::create( const ebs_ClassId& classIdA ): "
                       "classIdA 'ebs_IntObj' is not a cue graph");
  EXPECT_EQ(evc_CueGraphPtr().create(evc_CueGraph::staticClassId())->classId(),
            evc_CueGraph::staticClassId());
}

}  // namespace
}  // namespace pictor
