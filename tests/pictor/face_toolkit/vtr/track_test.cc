#include "pictor/face_toolkit/vtr/track.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vtr/filters.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

class TrackDetector : public vde_Detector {
  EBS_CLASS(TrackDetector, vde_Detector);

 public:
  TrackDetector() = default;
  int32_t patchWidth() const override { return 20; }
  int32_t patchHeight() const override { return 10; }
  using vde_Detector::process;
  int32_t process(const eim_ByteImage&, const ets_IntRect&, vde_DetInfoArr&) const override {
    return 0;
  }
};

// Moves the graph by (1, 0) per frame at a fixed confidence.
class ShiftFlow : public vtr_Flow {
  EBS_CLASS(ShiftFlow, vtr_Flow);

 public:
  ShiftFlow() = default;
  void init(const eim_Image&, const egp_SpatialGraph&) override { ++initsE; }
  float process(const eim_Image&, egp_SpatialGraph& graph) override {
    graph.translate2D({1, 0});
    return confidenceE;
  }

  float confidenceE = 0.8f;
  int initsE = 0;
};

// Answers with its graph and confidence and counts the calls.
class FixedRevisor : public vtr_Revisor {
  EBS_CLASS(FixedRevisor, vtr_Revisor);

 public:
  FixedRevisor() = default;
  void setDetector(vde_Detector* detector) override { detectorE = detector; }
  float process(const eim_Image&, const egp_SpatialGraph&, egp_SpatialGraph& out) const override {
    ++callsE;
    out = graphE;
    return confidenceE;
  }

  egp_SpatialGraph graphE;
  float confidenceE = 1;
  vde_Detector* detectorE = nullptr;
  mutable int callsE = 0;
};

// Passes graphs through and counts resets.
class CountingFilter : public vtr_Filter {
  EBS_CLASS(CountingFilter, vtr_Filter);

 public:
  CountingFilter() = default;
  void reset() override { ++resetsE; }
  float process(float confidence, double, const egp_SpatialGraph& in,
                egp_SpatialGraph& out) const override {
    out = in;
    return confidence;
  }
  float predict(double, egp_SpatialGraph&) const override { return 0; }

  int resetsE = 0;
};

EBS_DEFINE_UNLISTED_CLASS(TrackDetector);
EBS_DEFINE_UNLISTED_CLASS(ShiftFlow);
EBS_DEFINE_UNLISTED_CLASS(FixedRevisor);
EBS_DEFINE_UNLISTED_CLASS(CountingFilter);
void TrackDetector::describe(ebs_Schema<Self>&) {}
void ShiftFlow::describe(ebs_Schema<Self>&) {}
void FixedRevisor::describe(ebs_Schema<Self>&) {}
void CountingFilter::describe(ebs_Schema<Self>&) {}

namespace {

using namespace test_support;

egp_SpatialGraph Face(float x, float y) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {x, y, 0});
  graph.appendNode(1, {x + 20, y, 0});
  graph.appendNode(2, {x + 10, y + 20, 0});
  return graph;
}

struct TrackFixture : ::testing::Test {
  TrackFixture() : image(64, 64) {
    const FixedRevisor prototype;
    track.revisorE.setClone(&prototype);
    revisor().graphE = Face(40, 40);  // clones copy streamed settings only
    track.flowE.setClone(&ShiftFlowPrototype());
    track.filterE.setClone(&CountingFilterPrototype());
    track.graphSimThrE = {0.5f, 0.5f};
    track.revisionIntE = {1, 3};
    track.quality(0.5f);
  }
  static const ShiftFlow& ShiftFlowPrototype() {
    static const ShiftFlow flow;
    return flow;
  }
  static const CountingFilter& CountingFilterPrototype() {
    static const CountingFilter filter;
    return filter;
  }
  FixedRevisor& revisor() { return *track.revisorE.as<FixedRevisor>(); }
  ShiftFlow& flow() { return *track.flowE.as<ShiftFlow>(); }
  CountingFilter& filter() { return *track.filterE.as<CountingFilter>(); }

  eim_ByteImage image;
  TrackDetector detector;
  vtr_StdTrack track;
};

TEST_F(TrackFixture, FollowsTheFlowAndRevisesAfterTheInterval) {
  track.init(&detector, image, Face(0, 0), 0.5f, 0.0, 7);
  EXPECT_EQ(revisor().detectorE, &detector);
  EXPECT_EQ(flow().initsE, 1);

  EXPECT_FLOAT_EQ(track.process(image, 1.0), 0.4f);  // 0.8 of the base confidence 0.5
  EXPECT_FLOAT_EQ(track.process(image, 2.0), 0.4f);
  EXPECT_EQ(revisor().callsE, 0);
  EXPECT_FLOAT_EQ(track.graph().node(0).posE.x, 2);

  // The revision interval at quality 0.5 is 2 s; the revised graph lies far from the tracked one.
  EXPECT_FLOAT_EQ(track.process(image, 2.5), 1.0f);
  EXPECT_EQ(revisor().callsE, 1);
  EXPECT_FLOAT_EQ(track.graph().node(0).posE.x, 40);
  EXPECT_EQ(flow().initsE, 2);

  const vde_TrackInfo info = track.trackInfo();
  EXPECT_EQ(info.idE, 7);
  EXPECT_FLOAT_EQ(info.confE, 1.0f);
  EXPECT_EQ(info.graphE.nodeCount(), 3);
}

TEST_F(TrackFixture, ALostFlowRevisesAtOnce) {
  track.init(&detector, image, Face(0, 0), 0.5f, 0.0, 1);
  flow().confidenceE = 0;
  EXPECT_FLOAT_EQ(track.process(image, 0.1), 1.0f);
  EXPECT_EQ(revisor().callsE, 1);
}

TEST_F(TrackFixture, AFailedRevisionKeepsTheGraphAndResetsTheFilter) {
  track.init(&detector, image, Face(0, 0), 0.5f, 0.0, 1);
  revisor().confidenceE = -0.25f;
  const int resets = filter().resetsE;
  EXPECT_FLOAT_EQ(track.process(image, 5.0), -0.25f);
  EXPECT_FLOAT_EQ(track.graph().node(0).posE.x, 1);  // moved by the flow, not revised
  EXPECT_EQ(filter().resetsE, resets + 1);
  // Without confidence the flow rests until the next revision is due.
  EXPECT_FLOAT_EQ(track.process(image, 6.0), -0.25f);
  EXPECT_EQ(revisor().callsE, 1);
}

TEST_F(TrackFixture, InjectTakesOnlyGraphsThatDiffer) {
  track.init(&detector, image, Face(0, 0), 0.5f, 0.0, 1);
  const int resets = filter().resetsE;
  track.inject(image, Face(0.1f, 0), 0.9f, 1.0);
  EXPECT_FLOAT_EQ(track.confidence(), 0.5f);
  EXPECT_FLOAT_EQ(track.graph().node(0).posE.x, 0);
  EXPECT_EQ(filter().resetsE, resets);

  track.inject(image, Face(30, 30), 0.9f, 1.0);
  EXPECT_FLOAT_EQ(track.confidence(), 0.9f);
  EXPECT_FLOAT_EQ(track.graph().node(0).posE.x, 30);
  EXPECT_EQ(filter().resetsE, resets + 1);
  EXPECT_EQ(flow().initsE, 2);
}

TEST_F(TrackFixture, ALostTrackTakesEvenANearbyDetection) {
  track.init(&detector, image, Face(0, 0), 0.5f, 0.0, 1);
  revisor().confidenceE = -0.25f;
  track.process(image, 5.0);  // the revision fails: the track is lost at x = 1
  ASSERT_LT(track.confidence(), 0);
  track.inject(image, Face(1.1f, 0), 0.9f, 6.0);
  EXPECT_FLOAT_EQ(track.confidence(), 0.9f);
  EXPECT_FLOAT_EQ(track.graph().node(0).posE.x, 1.1f);
}

TEST_F(TrackFixture, NeedsItsParts) {
  EXPECT_NE(ErrorOf([&] { track.process(image, 0); }).find("no detector pointer set"),
            std::string::npos);
  vtr_StdTrack bare;
  EXPECT_NE(ErrorOf([&] { bare.init(&detector, image, Face(0, 0), 1, 0, 1); }).find("no revisor"),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] { vtr_Track().confidence(); })
                .find("float vtr_Track::confidence() const:\nfunction is not implemented in "
                      "vtr_Track"),
            std::string::npos);
}

TEST(StdTrack, StreamsItsSettingsAndPassesTheSmoothnessOn) {
  vtr_StdTrack track;
  vtr_RigidPlanarFilter filter;
  track.filterE.setClone(&filter);
  track.graphSimThrE = {0.25f, 0.75f};
  track.revisionIntE = {1, 3};
  track.smoothnessE = 0.3f;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const auto read = Parse<vtr_StdTrack>(Written(track, type));
    EXPECT_EQ(read.graphSimThrE.maxE, 0.75f);
    EXPECT_EQ(read.revisionIntE.minE, 1.0f);
    EXPECT_EQ(read.smoothnessE, 0.3f);
    ASSERT_NE(read.filterE.as<vtr_RigidPlanarFilter>(), nullptr);
    EXPECT_EQ(read.filterE.as<vtr_RigidPlanarFilter>()->smoothnessE, 0.3f);
  }
}

}  // namespace
}  // namespace pictor
