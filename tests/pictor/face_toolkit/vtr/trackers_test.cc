// The standard and the multi tracker over a listed detector and stand-in parts, whose calls show
// when the trackers detect, revise and hand on.
#include "pictor/face_toolkit/vtr/trackers.h"

#include <gtest/gtest.h>

#include <vector>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vde/graph_measures.h"
#include "pictor/face_toolkit/vtr/filters.h"
#include "pictor/face_toolkit/vtr/scan_revisor.h"
#include "pictor/face_toolkit/vtr/track.h"
#include "tests/pictor/face_toolkit/vtr/listed_detector.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Leaves the graph where it is, at a fixed confidence.
class SteadyFlow : public vtr_Flow {
  EBS_CLASS(SteadyFlow, vtr_Flow);

 public:
  SteadyFlow() = default;
  void init(const eim_Image&, const egp_SpatialGraph&) override { ++initsE; }
  float process(const eim_Image&, egp_SpatialGraph&) override { return confidenceE; }

  float confidenceE = 0.8f;
  int initsE = 0;
};

// A track that keeps what it is given and records the detections injected into it.
class ScriptedTrack : public vtr_Track {
  EBS_CLASS(ScriptedTrack, vtr_Track);

 public:
  ScriptedTrack() = default;
  const egp_SpatialGraph& graph() const override { return graphE; }
  float confidence() const override { return confidenceE; }
  int32_t trackId() const override { return idE; }
  vde_TrackInfo trackInfo() const override {
    vde_TrackInfo info;
    info.graphE = graphE;
    info.idE = idE;
    info.confE = confidenceE;
    return info;
  }
  void quality(float quality) override { qualityE = quality; }
  void smoothness(float smoothness) override { smoothnessE = smoothness; }
  void init(vde_Detector*, const eim_Image&, const egp_SpatialGraph& graph, float confidence,
            double, int32_t id) override {
    graphE = graph;
    confidenceE = confidence;
    idE = id;
  }
  float process(const eim_Image&, double) override { return confidenceE; }
  void inject(const eim_Image&, const egp_SpatialGraph& graph, float confidence, double) override {
    graphE = graph;
    confidenceE = confidence;
    ++injectsE;
  }
  void attachSharedData(ebs_Object* data) override { sharedE = data; }

  egp_SpatialGraph graphE;
  float confidenceE = 0;
  int32_t idE = 0;
  float qualityE = 0;  // streamed, so that clones keep it
  float smoothnessE = 0;
  int injectsE = 0;
  ebs_Object* sharedE = nullptr;
};

EBS_DEFINE_UNLISTED_CLASS(SteadyFlow);
EBS_DEFINE_UNLISTED_CLASS(ScriptedTrack);
void SteadyFlow::describe(ebs_Schema<Self>&) {}
void ScriptedTrack::describe(ebs_Schema<Self>& s) {
  s.field("quality = ", &Self::qualityE);
  s.field("smoothness = ", &Self::smoothnessE);
}

namespace {

using namespace test_support;

// --- The standard tracker

struct StdTrackerFixture : ::testing::Test {
  StdTrackerFixture() : image(64, 64) {
    vtr_initLib();
    tracker.detectorE.create<ListedDetector>();
    tracker.flowE.create<SteadyFlow>();
    tracker.graphSimThrE = {0.5f, 0.5f};
    tracker.detectionIntE = {0.5f, 2.0f};
    tracker.revisionIntE = {100, 100};
    detector().answer({Detection(10, 10, 0.6f)});
  }
  ListedDetector& detector() { return *tracker.detectorE.as<ListedDetector>(); }
  SteadyFlow& flow() { return *tracker.flowE.as<SteadyFlow>(); }
  int32_t Run(double time) { return tracker.process(image, time, tracks); }

  eim_ByteImage image;
  vtr_StdTracker tracker;
  vde_TrackInfoArr tracks;
};

TEST_F(StdTrackerFixture, DetectsAgainAtTheIntervalOfItsQuality) {
  struct Case {
    float quality;
    double lastWithoutDetection;
    double firstWithDetection;
  };
  for (const Case& c : {Case{1, 0.5, 0.51}, Case{0, 2.0, 2.01}, Case{0.5, 1.25, 1.26}}) {
    tracker.setQuality(c.quality);
    tracker.reset();
    detector().callsE = 0;
    ASSERT_EQ(Run(0), 1);
    EXPECT_EQ(Run(c.lastWithoutDetection), 1);
    EXPECT_EQ(detector().callsE, 1) << c.quality;
    EXPECT_EQ(Run(c.firstWithDetection), 1);
    EXPECT_EQ(detector().callsE, 2) << c.quality;
  }
  EXPECT_EQ(tracks[0].idE, 0);
  EXPECT_FLOAT_EQ(tracks[0].confE, 0.6f);
  EXPECT_EQ(tracks[0].graphE.node(0).posE, ets_Float3DVec(10, 10, 0));
}

TEST_F(StdTrackerFixture, HandsItsSearchSettingsToTheDetector) {
  tracker.setRegion(ets_IntRect(1, 2, 30, 40));
  tracker.setRange(12, 48);
  tracker.setRollRange(-20, 40);
  tracker.setPanRange(-30, 60);
  tracker.setTiltRange(-5, 10);
  tracker.setSensitivity(2);
  tracker.searchE.sensitivityOffsetE = 0.5f;
  Run(0);
  EXPECT_EQ(detector().regionE, ets_IntRect(1, 2, 30, 40));
  EXPECT_FLOAT_EQ(detector().rangeE.first, 12);
  EXPECT_FLOAT_EQ(detector().rangeE.second, 48);
  EXPECT_FLOAT_EQ(detector().rollE.first, -20);
  EXPECT_FLOAT_EQ(detector().rollE.second, 40);
  EXPECT_FLOAT_EQ(detector().panE.second, 60);
  EXPECT_FLOAT_EQ(detector().tiltE.first, -5);
  EXPECT_FLOAT_EQ(detector().sensitivityE, 2.5f);
}

TEST_F(StdTrackerFixture, FramesWithoutStampsCountAtTheFrameRate) {
  // 1/30 s per frame: with quality 1 the detection after 0.5 s is the 16th frame's.
  tracker.setQuality(1);
  for (int frame = 0; frame < 16; ++frame) Run(-1);
  EXPECT_EQ(detector().callsE, 1);
  Run(-1);
  EXPECT_EQ(detector().callsE, 2);
}

TEST_F(StdTrackerFixture, OnlyAStampThatGoesBackRestarts) {
  // Frames without stamps only count on from the last time, even when a frame rate below 0 takes
  // the clock back: the face stays tracked, with no new detection.
  tracker.setQuality(0);
  tracker.frameRateE = -30;
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(Run(-1), 1);
  EXPECT_EQ(detector().callsE, 1);
}

TEST_F(StdTrackerFixture, AStampThatGoesBackRestartsWithADetection) {
  tracker.setQuality(0);
  Run(5);
  Run(6);
  EXPECT_EQ(detector().callsE, 1);
  Run(5.5);
  EXPECT_EQ(detector().callsE, 2);
  Run(6);
  EXPECT_EQ(detector().callsE, 2);
}

TEST_F(StdTrackerFixture, SmoothnessPicksTheThresholdForANewGraph) {
  // A detection 3 pixels away from the tracked one has a similarity of 5 / 8.
  tracker.graphSimThrE = {0.2f, 0.95f};
  tracker.detectionIntE = {0, 0};
  struct Case {
    float smoothness;
    float x;
  };
  for (const Case& c : {Case{0, 13}, Case{1, 10}}) {
    tracker.reset();
    tracker.setSmoothness(c.smoothness);
    detector().answer({Detection(10, 10, 0.6f)});
    Run(0);
    detector().answer({Detection(13, 10, 0.6f)});
    Run(0.1);
    EXPECT_FLOAT_EQ(tracks[0].graphE.node(0).posE.x, c.x) << c.smoothness;
  }
}

TEST_F(StdTrackerFixture, ALostFlowFallsBackOnTheDetector) {
  Run(0);
  EXPECT_EQ(flow().initsE, 1);
  flow().confidenceE = 0;
  // No revisor: the revision fails, and the detector finds the face afresh.
  detector().answer({Detection(30, 30, 0.7f)});
  EXPECT_EQ(Run(0.1), 1);
  EXPECT_EQ(detector().callsE, 2);
  EXPECT_FLOAT_EQ(tracks[0].graphE.node(0).posE.x, 30);
  EXPECT_EQ(flow().initsE, 2);

  // A first detection that is no face loses it.
  detector().answer({Detection(30, 30, -0.2f), Detection(40, 40, 0.9f)});
  EXPECT_EQ(Run(0.2), 0);
  EXPECT_EQ(tracks.size(), 0);
  detector().answer({});
  EXPECT_EQ(Run(0.3), 0);
}

TEST_F(StdTrackerFixture, RevisesWithItsDetectorAndTakesOnlyAGraphThatDiffers) {
  // The revisor scans with the tracker's own detector, for sizes about the graph's 10 pixels.
  tracker.revisorE.create<vtr_ScanRevisor>();
  auto& revisor = *tracker.revisorE.as<vtr_ScanRevisor>();
  revisor.sizeRatioE = 4;
  revisor.regionE.scaleE = 2;
  tracker.revisionIntE = {0.2f, 0.2f};
  tracker.detectionIntE = {100, 100};
  tracker.graphSimThrE = {0.7f, 0.7f};
  Run(0);
  // Within the interval the flow alone moves the graph.
  Run(0.2);
  EXPECT_EQ(detector().callsE, 1);

  struct Case {
    double time;
    float x;         // of the revised face
    float trackedX;  // at a similarity of 5 / 6 the graph stays, at 5 / 8 it is replaced
  };
  int calls = 1;
  for (const Case& c : {Case{0.25, 11, 10}, Case{0.5, 13, 13}}) {
    detector().answer({Detection(c.x, 10, 0.7f + c.x / 100)});
    EXPECT_EQ(Run(c.time), 1);
    EXPECT_EQ(detector().callsE, ++calls);
    EXPECT_EQ(revisor.detector(), &detector());
    EXPECT_FLOAT_EQ(detector().rangeE.first, 5);
    EXPECT_FLOAT_EQ(detector().rangeE.second, 20);
    EXPECT_FLOAT_EQ(tracks[0].graphE.node(0).posE.x, c.trackedX) << c.x;
    // The revisor's confidence becomes the track's.
    EXPECT_FLOAT_EQ(tracks[0].confE, 0.7f + c.x / 100);
  }
  EXPECT_EQ(flow().initsE, 3);
}

TEST_F(StdTrackerFixture, ChecksItsDetectorAndSettings) {
  vtr_StdTracker bare;
  tracks.size(1);
  EXPECT_EQ(bare.process(image, 0, tracks), 0);
  EXPECT_EQ(tracks.size(), 1);
  bare.detectorE.create<SteadyFlow>();
  EXPECT_TOOLKIT_ERROR(bare.process(image, 0, tracks), "wrong detector (SteadyFlow) attached");

  EXPECT_TOOLKIT_ERROR(tracker.setQuality(1.5f),
                       "bool vtr_StdTracker::setQuality( float qualityA ):\nquality out of range "
                       "(allowed range is 0.0 ... 1.0)");
  EXPECT_TOOLKIT_ERROR(tracker.setSmoothness(-0.1f), "smoothness out of range");
  EXPECT_FALSE(tracker.setSmoothness(0.5f));
  tracker.filterE.create<vtr_RigidPlanarFilter>();
  EXPECT_TRUE(tracker.setSmoothness(0.5f));
  EXPECT_FLOAT_EQ(tracker.filterE.as<vtr_RigidPlanarFilter>()->smoothnessE, 0.5f);
}

TEST(StdTracker, StreamsItsSettingsAndReadsTextWithoutARegion) {
  vtr_initLib();
  vtr_StdTracker tracker;
  tracker.detectionIntE = {0.5f, 2};
  tracker.setRegion(ets_IntRect(1, 2, 3, 4));
  tracker.setTiltRange(-5, 10);
  tracker.frameRateE = 25;
  const std::string text = TextOf(tracker);
  EXPECT_EQ(TextOf(Parse<vtr_StdTracker>(text)), text);
  EXPECT_EQ(TextOf(Parse<vtr_StdTracker>(BinaryOf(tracker))), text);
  EXPECT_NE(text.find("\ndetector sensitivity offset = 0\n"), std::string::npos);

  std::string withoutRegion = text;
  const size_t region = withoutRegion.find("region =");
  withoutRegion.erase(region, withoutRegion.find("scale range") - region);
  const auto read = Parse<vtr_StdTracker>(withoutRegion);
  EXPECT_EQ(read.searchE.regionE, ets_IntRect());
  EXPECT_FLOAT_EQ(read.searchE.tiltRangeE.maxE, 5);
  EXPECT_FLOAT_EQ(read.frameRateE, 25);
}

// --- The multi tracker

struct MultiTrackerFixture : ::testing::Test {
  MultiTrackerFixture() : image(64, 64) {
    vtr_initLib();
    tracker.detectorE.create<ListedDetector>();
    tracker.trackE.create<ScriptedTrack>();
    tracker.detectionIntE = {0, 0};
    tracker.identityGraphSimThrE = 0.95f;
  }
  ListedDetector& detector() { return *tracker.detectorE.as<ListedDetector>(); }
  int32_t Run(double time) { return tracker.process(image, time, tracks); }
  std::vector<float> XsById() {
    std::vector<float> xs;
    for (int i = 0; i < tracks.size(); ++i) {
      EXPECT_EQ(tracks[i].idE, i);
      xs.push_back(tracks[i].graphE.node(0).posE.x);
    }
    return xs;
  }

  eim_ByteImage image;
  vtr_MultiTracker tracker;
  vde_TrackInfoArr tracks;
};

TEST_F(MultiTrackerFixture, TwoDetectionsOfOneTrackGiveTheBetterToItAndStartAnother) {
  // The match threshold is 0, at which the matching ends once nothing positive is left.
  detector().answer({Detection(0, 0, 0.6f)});
  EXPECT_EQ(Run(0), 1);
  // 3 pixels away the similarity to the track is 5 / 8, 1 pixel away 5 / 6.
  detector().answer({Detection(3, 0, 0.7f), Detection(1, 0, 0.5f)});
  EXPECT_EQ(Run(0.1), 2);
  EXPECT_EQ(XsById(), std::vector<float>({1, 3}));
  EXPECT_FLOAT_EQ(tracks[0].confE, 0.5f);
  EXPECT_FLOAT_EQ(tracks[1].confE, 0.7f);
}

TEST_F(MultiTrackerFixture, ATrackThatFollowsTheFaceOfAnEarlierOneIsDropped) {
  // Tracks at 0 and 2 pixels have a plain similarity of 5 / 7.
  struct Case {
    float identityThr;
    std::vector<float> xs;
  };
  for (const Case& c : {Case{0.75f, {0, 2}}, Case{0.7f, {0}}}) {
    tracker.reset();
    tracker.identityGraphSimThrE = c.identityThr;
    tracker.matchGraphSimThrE = 2;  // no detection matches
    detector().answer({Detection(0, 0, 0.6f), Detection(2, 0, 0.6f)});
    Run(0);
    EXPECT_EQ(XsById(), c.xs) << c.identityThr;
  }
}

TEST_F(MultiTrackerFixture, UnmatchedTracksDieUnlessTheDetectorLeftThemOut) {
  tracker.matchGraphSimThrE = 0.5f;
  detector().answer({Detection(0, 0, 0.6f), Detection(40, 0, 0.6f)});
  Run(0);
  ASSERT_EQ(Run(0.1), 2);

  // Only the first face is found again; the second track is dropped.
  detector().answer({Detection(0, 0, 0.6f)});
  EXPECT_EQ(Run(0.2), 1);
  EXPECT_EQ(XsById(), std::vector<float>({0}));

  // With a blind region the detector skips the boxes of the tracks, which live on unmatched.
  vde_BoxParam blind;
  blind.scaleE = 2;
  tracker.blindRegionE = blind;
  detector().excludesE = true;
  detector().answer({Detection(40, 0, 0.6f)});
  EXPECT_EQ(Run(0.3), 2);
  EXPECT_EQ(detector().excludedCountE, 1);
  detector().answer({});
  EXPECT_EQ(Run(0.4), 2);
  EXPECT_EQ(detector().excludedCountE, 3);
  EXPECT_TRUE(detector().excludedE.empty());  // cleared after the search
}

TEST_F(MultiTrackerFixture, WithoutATrackReportsTheDetectionsAsNoFaces) {
  // Nothing found: nothing to report.
  tracks.size(2);
  EXPECT_EQ(Run(0), 0);
  EXPECT_EQ(tracks.size(), 0);

  // The first detection is no face: each one goes out with its graph and activity, and no id.
  detector().answer({Detection(5, 5, -0.3f), Detection(20, 8, 0.4f)});
  ASSERT_EQ(Run(0.1), 2);
  const float xs[] = {5, 20};
  const float confidences[] = {-0.3f, 0.4f};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(tracks[i].idE, -1);
    EXPECT_FLOAT_EQ(tracks[i].confE, confidences[i]);
    ASSERT_EQ(tracks[i].graphE.nodeCount(), 2);
    EXPECT_FLOAT_EQ(tracks[i].graphE.node(1).posE.x, xs[i] + 10);
  }

  // A track that is not found again dies, and the frame reports the detections once more.
  detector().answer({Detection(30, 30, 0.6f)});
  ASSERT_EQ(Run(0.2), 1);
  EXPECT_EQ(tracks[0].idE, 0);
  detector().answer({Detection(50, 50, -0.2f)});
  ASSERT_EQ(Run(0.3), 1);
  EXPECT_EQ(tracks[0].idE, -1);
  EXPECT_FLOAT_EQ(tracks[0].confE, -0.2f);
}

TEST_F(MultiTrackerFixture, ALostTrackCallsForADetectionBeforeItIsDue) {
  tracker.detectionIntE = {100, 100};
  // Only the first detection must be a face; the second starts a track of confidence -0.1.
  detector().answer({Detection(0, 0, 0.6f), Detection(40, 0, -0.1f)});
  ASSERT_EQ(Run(0), 2);
  detector().answer({Detection(0, 0, 0.6f)});
  EXPECT_EQ(Run(0.1), 1);
  EXPECT_EQ(detector().callsE, 2);
  EXPECT_EQ(XsById(), std::vector<float>({0}));
  // Now every track keeps its face: no detection until the interval is over.
  EXPECT_EQ(Run(0.2), 1);
  EXPECT_EQ(detector().callsE, 2);
}

TEST_F(MultiTrackerFixture, ChecksItsDetectorAndPassesSettingsAndSharedDataOn) {
  EXPECT_TRUE(tracker.setQuality(0.25f));
  EXPECT_FALSE(tracker.setSmoothness(0.75f));
  EXPECT_TOOLKIT_ERROR(tracker.setQuality(1.5f),
                       "bool vtr_MultiTracker::setQuality( float qualityA ):\nquality out of "
                       "range (allowed range is 0.0 ... 1.0)");
  EXPECT_TOOLKIT_ERROR(tracker.setSmoothness(-1), "smoothness out of range");

  vtr_MultiTracker bare;
  EXPECT_EQ(bare.process(image, 0, tracks), 0);
  bare.detectorE.create<SteadyFlow>();
  EXPECT_TOOLKIT_ERROR(bare.process(image, 0, tracks),
                       "int32 vtr_MultiTracker::process( const eim_Image& imageA, double "
                       "timeStampA, vde_TrackInfoArr& infoArrA ) const:\nwrong detector "
                       "(SteadyFlow) attached");

  ebs_IntObj data;
  tracker.attachSharedData(&data);
  EXPECT_EQ(detector().sharedE, &data);
  detector().answer({Detection(0, 0, 0.6f)});
  Run(0);
  // The prototype takes the settings and the shared data; the new track is a clone of it.
  const auto& prototype = *tracker.trackE.as<ScriptedTrack>();
  EXPECT_FLOAT_EQ(prototype.qualityE, 0.25f);
  EXPECT_FLOAT_EQ(prototype.smoothnessE, 0.75f);
  EXPECT_EQ(prototype.sharedE, &data);
  EXPECT_EQ(prototype.graphE.nodeCount(), 0);
  EXPECT_EQ(tracks.size(), 1);
}

}  // namespace
}  // namespace pictor
