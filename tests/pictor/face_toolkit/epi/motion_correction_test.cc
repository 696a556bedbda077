#include "pictor/face_toolkit/epi/motion_correction.h"

#include <gtest/gtest.h>

#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// A tracker that knows where the nodes really are in each frame: it records the positions it is
// handed (the prediction) and puts the nodes at the frame's true positions.
class TruthTracker : public epi_Module {
  EBS_CLASS(TruthTracker, epi_Module);

 public:
  TruthTracker() = default;
  void inProcess() const override {
    egp_SpatialGraph& graph = inputDCR().spatialGraph(epi_MAIN_SPATIAL_GRAPH);
    std::vector<ets_Float3DVec> seen;
    for (int32_t i = 0; i < graph.nodeCount(); ++i) {
      seen.push_back(graph.node(i).posE);
      graph.node(i).posE = truthE.at(frameE)[i];
    }
    seenE.push_back(seen);
    ++frameE;
  }
  void reset() override { ++resetsE; }

  std::vector<std::vector<ets_Float3DVec>> truthE;
  mutable std::vector<std::vector<ets_Float3DVec>> seenE;
  mutable size_t frameE = 0;
  int32_t resetsE = 0;
};

EBS_DEFINE_UNLISTED_CLASS(TruthTracker);
void TruthTracker::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::truthE);
  s.copied(&Self::seenE);
  s.copied(&Self::frameE);
}

namespace {

using namespace test_support;

using Positions = std::vector<ets_Float3DVec>;

// Two nodes that move by (4, 2, 0) from frame to frame.
std::vector<Positions> SteadyPath(int32_t frames) {
  std::vector<Positions> path;
  for (int32_t f = 0; f < frames; ++f) {
    const float x = 4.0f * f;
    const float y = 2.0f * f;
    path.push_back({{10 + x, 20 + y, 0}, {30 + x, 20 + y, 1}});
  }
  return path;
}

// Runs the frames, each carrier starting from the tracked positions of the frame before, and
// returns the tracker.
const TruthTracker& Follow(const epi_MotionCor& converter, const std::vector<double>& times,
                           Positions start) {
  for (const double time : times) {
    epi_CommonDCR carrier;
    auto& graph = carrier.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH);
    for (int32_t i = 0; i < static_cast<int32_t>(start.size()); ++i) graph.appendNode(i, start[i]);
    carrier.set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO).acquisitionTime = ebs_Time(time);
    carrier.approved(true);
    converter.in(carrier);
    const egp_SpatialGraph& tracked = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
    for (int32_t i = 0; i < tracked.nodeCount(); ++i) start[i] = tracked.node(i).posE;
    EXPECT_EQ(carrier.imageInfo(epi_MAIN_IMAGE_INFO).boundingBox, tracked.boundingBox());
  }
  return converter.processModuleE.object<TruthTracker>();
}

epi_MotionCor Corrector(const std::vector<Positions>& path) {
  TruthTracker tracker;
  tracker.truthE = path;
  epi_MotionCor converter;
  converter.processModuleE = tracker;
  return converter;
}

void ExpectNear(const ets_Float3DVec& actual, const ets_Float3DVec& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3);
  EXPECT_NEAR(actual.y, expected.y, 1e-3);
  EXPECT_NEAR(actual.z, expected.z, 1e-3);
}

TEST(MotionCorTest, PredictsFromTheThirdFrameOnByTheDampedMomentum) {
  const std::vector<Positions> path = SteadyPath(4);
  const epi_MotionCor converter = Corrector(path);
  const TruthTracker& tracker = Follow(converter, {0, 0, 0, 0}, path[0]);
  ExpectNear(tracker.seenE[0][0], path[0][0]);
  ExpectNear(tracker.seenE[1][0], path[0][0]);  // no prediction yet
  for (int32_t f = 2; f < 4; ++f) {
    ExpectNear(tracker.seenE[f][1], path[f - 1][1] + ets_Float3DVec(3.6f, 1.8f, 0));
  }
  EXPECT_EQ(converter.state().seqCountE, 3);
}

TEST(MotionCorTest, TimeStampsStretchThePrediction) {
  const struct {
    std::vector<double> times;
    float stretch;
  } cases[] = {
      {{0, 0.04, 0.12}, 2},  // the last interval is twice the one before
      {{0, 0.04, 0.04}, 1},  // equal stamps: the plain momentum
      {{0, 0.04, 0.02}, 1},  // time going back: the plain momentum
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.times[2]);
    const std::vector<Positions> path = SteadyPath(3);
    epi_MotionCor converter = Corrector(path);
    converter.useTimeStampsE = true;
    const TruthTracker& tracker = Follow(converter, c.times, path[0]);
    ExpectNear(tracker.seenE[2][0], path[1][0] + ets_Float3DVec(3.6f, 1.8f, 0) * c.stretch);
  }
}

TEST(MotionCorTest, UnselectedNodesStillMeasureTheirMomentum) {
  const std::vector<Positions> path = SteadyPath(3);
  epi_MotionCor converter = Corrector(path);
  converter.selectGroupMaskE = 0;
  const TruthTracker& tracker = Follow(converter, {0, 0, 0}, path[0]);
  ExpectNear(tracker.seenE[2][0], path[1][0]);
  ExpectNear(converter.state().momentumArrE[0], {3.6f, 1.8f, 0});
}

TEST(MotionCorTest, CollectiveMotionIsTheAffineFieldThatFitsTheMomenta) {
  // Corners of a square; the motion is a turn and a shift, plus a saddle that no affine field has.
  const Positions corners = {{1, 1, 0}, {1, -1, 0}, {-1, 1, 0}, {-1, -1, 0}};
  const auto field = [](const ets_Float3DVec& q) {
    return ets_Float3DVec(-0.2f * q.y + 1, 0.2f * q.x, 0.5f);
  };
  Positions moved;
  for (const ets_Float3DVec& q : corners) {
    const float saddle = q.x * q.y;
    moved.push_back(q + field(q) + ets_Float3DVec(0.3f * saddle, -0.1f * saddle, 0));
  }
  epi_MotionCor converter = Corrector({corners, moved});
  converter.factorE = 1;
  converter.estimateCollectiveMotionE = true;
  Follow(converter, {0, 0}, corners);
  for (int32_t i = 0; i < 4; ++i) ExpectNear(converter.state().momentumArrE[i], field(corners[i]));

  // Positions on one line leave the mean motion.
  const Positions line = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}};
  const Positions lineMoved = {{1, 0, 0}, {1, 2, 0}, {4, 2, 0}};
  epi_MotionCor onLine = Corrector({line, lineMoved});
  onLine.factorE = 1;
  onLine.estimateCollectiveMotionE = true;
  Follow(onLine, {0, 0}, line);
  for (int32_t i = 0; i < 3; ++i) ExpectNear(onLine.state().momentumArrE[i], {1, 1.0f / 3, 0});
}

TEST(MotionCorTest, RefusesChangedGraphsAndUnequalIds) {
  const std::vector<Positions> path = SteadyPath(3);
  epi_MotionCor converter = Corrector(path);
  Follow(converter, {0, 0}, path[0]);
  epi_CommonDCR carrier;
  carrier.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH).appendNode(0, {1, 1, 0});
  carrier.set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO);
  carrier.approved(true);
  EXPECT_NE(ErrorOf([&] { converter.in(carrier); })
                .find("epi_MotionCor::applyMomenta(): incoming graph has 1 nodes, but size of "
                      "stored momentum array is 2 "),
            std::string::npos);

  epi_MotionCor elsewhere = Corrector(path);
  elsewhere.outGraphIdE = epi_USER1;
  EXPECT_NE(ErrorOf([&] { elsewhere.in(carrier); })
                .find("void epi_MotionCor::initDCR() const: cannot write result to graph object "
                      "of type 'epi_USER1'"),
            std::string::npos);
  EXPECT_EQ(carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(0).posE, ets_Float3DVec(1, 1, 0));

  EXPECT_NE(ErrorOf([&] {
              epi_MotionCor().in(carrier);
            }).find("cannot do motion correction, no tracking module accessible"),
            std::string::npos);
}

TEST(MotionCorTest, ResetStartsANewSequenceForStateAndTracker) {
  const std::vector<Positions> path = SteadyPath(3);
  epi_MotionCor converter = Corrector(path);
  Follow(converter, {0, 0}, path[0]);
  converter.reset();
  EXPECT_EQ(converter.state().seqCountE, 0);
  EXPECT_EQ(converter.processModuleE.object<TruthTracker>().resetsE, 1);
}

TEST(MotionCorTest, StreamsRoundTripAndReadsOlderTextAndBinary) {
  epi_MotionCor converter;
  converter.factorE = 0.5f;
  converter.estimateCollectiveMotionE = true;
  converter.selectGroupMaskE = 3;
  converter.processModuleE.referToFile("tracker.emd");
  const std::string text = TextOf(converter);
  EXPECT_NE(text.find("epi_MotionCor version =  2.03 \n"), std::string::npos);
  for (const std::string& bytes : {text, BinaryOf(converter)}) {
    const auto back = Parse<epi_MotionCor>(bytes);
    EXPECT_EQ(back.factorE, 0.5f);
    EXPECT_TRUE(back.estimateCollectiveMotionE);
    EXPECT_EQ(back.selectGroupMaskE.word(), 3u);
    EXPECT_EQ(back.processModuleE.fileName(), "tracker.emd");
  }
  std::string old = text;
  old.replace(old.find("epi_MotionCor version =  2.03"), 29, "epi_MotionCor version =  2.00");
  old.insert(old.find("factor ="), "motion correction mode = epi_FLX_MOMENTUM\n");
  old.erase(old.find("estimate collective"),
            old.find("process module") - old.find("estimate collective"));
  old.replace(old.find("process module ="), 16, "process module ");
  const auto back = Parse<epi_MotionCor>(old);
  EXPECT_EQ(back.factorE, 0.5f);
  EXPECT_FALSE(back.estimateCollectiveMotionE);
  EXPECT_EQ(back.processModuleE.fileName(), "tracker.emd");

  // Binary data held the dropped mode only before 0.20, and the tracking module as a file pointer
  // before 2.02.
  const std::string binary = BinaryOf(converter);
  const auto id = [](epi_DCRID item) { return static_cast<uint32_t>(item); };
  const std::string ids = Bytes(id(epi_MAIN_IMAGE_INFO), id(epi_MAIN_IMAGE_INFO),
                                id(epi_MAIN_SPATIAL_GRAPH), id(epi_MAIN_SPATIAL_GRAPH), 3u);
  const std::string base = binary.substr(0, binary.find(Bytes(int32_t{203}) + ids));
  ASSERT_LT(base.size(), binary.size());
  const std::string tail = Bytes(0.5f, true) + Bytes(false, "tracker.emd\n");
  for (const std::string& bytes : {base + Bytes(int32_t{19}) + ids + Bytes(int32_t{2}) + tail,
                                   base + Bytes(int32_t{200}) + ids + tail}) {
    const auto back = Parse<epi_MotionCor>(bytes);
    EXPECT_EQ(back.factorE, 0.5f);
    EXPECT_TRUE(back.useTimeStampsE);
    EXPECT_FALSE(back.estimateCollectiveMotionE);
    EXPECT_EQ(back.processModuleE.fileName(), "tracker.emd");
  }

  epi_MotionCorState state;
  state.seqCountE = 2;
  state.timeQE = 0.25;
  state.inGraphE.appendNode(4, {1, 2, 3});
  state.momentumArrE.append({0.5f, 0, 0});
  for (const std::string& bytes : {TextOf(state), BinaryOf(state)}) {
    const auto back = Parse<epi_MotionCorState>(bytes);
    EXPECT_EQ(back.seqCountE, 2);
    EXPECT_DOUBLE_EQ(back.timeQE, 0.25);
    EXPECT_EQ(back.momentumArrE.size(), 1);
    ASSERT_EQ(back.positionArrE.size(), 1);
    EXPECT_EQ(back.positionArrE[0], ets_Float3DVec(1, 2, 3));
  }
}

}  // namespace
}  // namespace pictor
