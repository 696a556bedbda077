// The tracking library's small parts: its ranges, the plain graph similarity, its creation
// function, the scan revisor and the Gabor flow.
#include <gtest/gtest.h>

#include <cmath>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vtr/gabor_flow.h"
#include "pictor/face_toolkit/vtr/scan_revisor.h"
#include "pictor/face_toolkit/vtr/track.h"
#include "pictor/face_toolkit/vtr/trackers.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/pictor/face_toolkit/vtr/listed_detector.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

TEST(Range, ReadsTheShortFormInPlaceOfTheObject) {
  const auto range = Parse<vtr_Range>("[ 0.2, 0.8 ]", esm_IO_ASCII);
  EXPECT_FLOAT_EQ(range.minE, 0.2f);
  EXPECT_FLOAT_EQ(range.maxE, 0.8f);

  // Inside an object, and beside the long form.
  vtr_StdTrack track;
  track.revisionIntE = {1, 3};
  std::string text = TextOf(track);
  const std::string longForm = TextOf(vtr_Range(0, 0));
  text.replace(text.find(longForm), longForm.size(), "[0.25,0.5]\n");
  const auto read = Parse<vtr_StdTrack>(text);
  EXPECT_FLOAT_EQ(read.graphSimThrE.minE, 0.25f);
  EXPECT_FLOAT_EQ(read.graphSimThrE.maxE, 0.5f);
  EXPECT_FLOAT_EQ(read.revisionIntE.maxE, 3);

  EXPECT_TOOLKIT_ERROR(Parse<vtr_Range>("[ 0.2; 0.8 ]", esm_IO_ASCII), ",");
}

egp_SpatialGraph Square(float x, float y, float side) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {x, y, 0});
  graph.appendNode(1, {x + side, y, 0});
  graph.appendNode(2, {x + side, y + side, 5});
  graph.appendNode(3, {x, y + side, 0});
  return graph;
}

TEST(PlainSim, ComparesTheDistanceOfPairedNodesWithTheSpread) {
  // The square's nodes lie side / sqrt(2) from its centre.
  const float spread = 10 / std::sqrt(2.0f);
  const egp_SpatialGraph square = Square(0, 0, 10);
  EXPECT_FLOAT_EQ(vtr_plainSim(square, square), 1);
  EXPECT_FLOAT_EQ(vtr_plainSim(square, Square(spread, 0, 10)), 0.5f);
  // The smaller spread counts: about one centre, the pairs lie one small spread apart.
  EXPECT_FLOAT_EQ(vtr_plainSim(Square(-5, -5, 20), square), 0.5f);
  EXPECT_FLOAT_EQ(vtr_plainSim(egp_SpatialGraph(), egp_SpatialGraph()), 0);
  EXPECT_FLOAT_EQ(vtr_plainSim(Square(3, 3, 0), Square(3, 3, 0)), 0);
  EXPECT_TOOLKIT_ERROR(vtr_plainSim(square, DetectedGraph(0, 0)), "graphs differ in size");
}

TEST(TrackingLibrary, CreatesItsConcreteClassesOnly) {
  vtr_initLib();
  for (uint32_t index : {3, 5, 6, 7, 10, 11, 13, 14, 15}) {
    const std::unique_ptr<ebs_Object> created(vtr_create(4362240 + index));
    EXPECT_EQ(created->classId().id(), 4362240 + index);
  }
  for (const char* name : {"vtr_Corrector", "vtr_Track", "vtr_Revisor"}) {
    const uint32_t id = ebs_classId(name).id();
    EXPECT_TOOLKIT_ERROR(vtr_create(id),
                         std::string("ebs_Object* vtr_create( uint32 classIdA ): creation of "
                                     "class '") +
                             name + "' is disabled or not implemented");
  }
  EXPECT_TOOLKIT_ERROR(vtr_create(4362256), "type number '4362256' class is not registred");
}

// --- The scan revisor

struct RevisorFixture : ::testing::Test {
  RevisorFixture() : image(200, 200) {
    revisor.setDetector(&detector);
    revisor.sizeRatioE = 4;
    revisor.rollRangeE = 20;
    revisor.panRangeE = 30;
    revisor.regionE.scaleE = 2;
  }

  eim_ByteImage image;
  ListedDetector detector;
  vtr_ScanRevisor revisor;
  egp_SpatialGraph out;
};

TEST_F(RevisorFixture, NarrowsTheDetectorToTheGraphsSizeAndPose) {
  // Eyes 50 pixels apart, turned by a roll of 10 and a pan of 6 degrees.
  egp_SpatialGraph graph;
  graph.appendNode(0, {75, 100, 0});
  graph.appendNode(1, {125, 100, 0});
  graph.principalMatE = vde_poseMat({0, 6, 10}, vde_CONVENTION_1);
  revisor.process(image, graph, out);

  EXPECT_FLOAT_EQ(detector.rangeE.first, 25);
  EXPECT_FLOAT_EQ(detector.rangeE.second, 100);
  EXPECT_NEAR(detector.rollE.first, 0, 1e-3);
  EXPECT_FLOAT_EQ(detector.rollE.second, 20);
  EXPECT_NEAR(detector.panE.first, -9, 1e-3);
  EXPECT_FLOAT_EQ(detector.panE.second, 30);
  // Twice the spread of 25 about the centre.
  EXPECT_EQ(detector.regionE, ets_IntRect(75, 75, 125, 125));
}

TEST_F(RevisorFixture, AnswersWithTheStrongestDetection) {
  const egp_SpatialGraph graph = DetectedGraph(90, 90);
  struct Case {
    std::vector<vde_DetInfo> detections;
    float confidence;
    float x;  // of the revised graph's first node, or -1 for none
  };
  const Case cases[] = {
      {{}, 0, -1},
      {{Detection(10, 10, -0.5f), Detection(20, 20, 0.9f)}, -1, -1},
      {{Detection(10, 10, 0.5f), Detection(20, 20, 0.7f), Detection(30, 30, 0.7f)}, 0.7f, 20},
  };
  for (const Case& c : cases) {
    detector.answer(c.detections);
    out.clear();
    EXPECT_FLOAT_EQ(revisor.process(image, graph, out), c.confidence);
    if (c.x < 0) {
      EXPECT_EQ(out.nodeCount(), 0);
    } else {
      EXPECT_FLOAT_EQ(out.node(0).posE.x, c.x);
    }
  }
  EXPECT_TOOLKIT_ERROR(vtr_ScanRevisor().process(image, graph, out), "no detector specified");
}

// --- The Gabor flow

constexpr float kScale = 2;

eim_ByteImage DrawnFace(float x, float y) {
  samples::GreyImage grey(128, 128, 90);
  samples::DrawFace(grey, x, y, kScale);
  samples::AddNoise(grey, 6, 3);
  eim_ByteImage image(grey.width, grey.height);
  std::copy(grey.pixels.begin(), grey.pixels.end(), image.data());
  return image;
}

// The eyes of the drawn face at (x, y), and its mouth.
egp_SpatialGraph FaceGraph(float x, float y) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {x + 7 * kScale, y + 9 * kScale, 0});
  graph.appendNode(1, {x + 17 * kScale, y + 9 * kScale, 0});
  graph.appendNode(2, {x + 12 * kScale, y + 18 * kScale, 4});
  return graph;
}

vtr_GaborFlow FaceFlow() {
  vtr_GaborFlow flow;
  flow.gaborParamE.createKArr(3, 8, M_PI / 2, 1 / std::sqrt(2.0), 2 * M_PI, 3);
  egp_SpatialGraph model;
  model.appendNode(0, {7, 9, 0});
  model.appendNode(1, {17, 9, 0});
  flow.refGraphE = model;
  flow.refDistanceE.set(0, 1, 20);
  flow.workWidthE = 64;
  flow.initClusterE.grid(20, 24, 5, 4, 6);
  flow.dispIterationsE = 2;
  flow.simThrE = 0.6f;
  flow.confOffsetE = -0.5f;
  return flow;
}

TEST(GaborFlow, MovesTheGraphWithTheFace) {
  vtr_GaborFlow flow = FaceFlow();
  flow.init(DrawnFace(30, 30), FaceGraph(30, 30));
  egp_SpatialGraph graph;
  float confidence = 0;
  for (int frame = 1; frame <= 4; ++frame) {
    const float x = 30 + 2.5f * frame;
    const float y = 30 - 1.5f * frame;
    confidence = flow.process(DrawnFace(x, y), graph);
    const egp_SpatialGraph expected = FaceGraph(x, y);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(graph.node(i).posE.x, expected.node(i).posE.x, 0.5) << frame;
      EXPECT_NEAR(graph.node(i).posE.y, expected.node(i).posE.y, 0.5) << frame;
    }
    // The depth keeps its scale.
    EXPECT_NEAR(graph.node(2).posE.z, 4, 0.2);
  }
  EXPECT_GT(confidence, 0.3f);

  // Without the face the jets no longer match.
  samples::GreyImage blank(128, 128, 90);
  eim_ByteImage empty(128, 128);
  std::copy(blank.pixels.begin(), blank.pixels.end(), empty.data());
  EXPECT_LT(flow.process(empty, graph), 0);
}

TEST(GaborFlow, TakesTheLumaOfAColourImage) {
  vtr_GaborFlow flow = FaceFlow();
  flow.init(eim_SegmLCByteImage(DrawnFace(30, 30)), FaceGraph(30, 30));
  egp_SpatialGraph graph;
  flow.process(eim_SegmLCByteImage(DrawnFace(33, 30)), graph);
  EXPECT_NEAR(graph.node(0).posE.x, 30 + 7 * kScale + 3, 0.5);
  EXPECT_TOOLKIT_ERROR(flow.process(eim_FloatImage(), graph),
                       "eim_ByteImage or eim_SegmLCByteImage required");
}

TEST(GaborFlow, WithTooFewPointsFoundOnlyTheCorrectionMovesThem) {
  // No jet is similar enough, so every point stays, and so does the graph.
  vtr_GaborFlow flow = FaceFlow();
  flow.simThrE = 2;
  flow.init(DrawnFace(30, 30), FaceGraph(30, 30));
  egp_SpatialGraph graph;
  flow.process(DrawnFace(34, 30), graph);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(graph.node(i).posE.x, FaceGraph(30, 30).node(i).posE.x, 1e-3);
  }
}

TEST(GaborFlow, ReadsVersionOneDataWithTheDistanceAlone) {
  const vtr_GaborFlow flow = FaceFlow();
  std::string text = TextOf(flow);
  text.replace(text.find("1.01"), 4, "1.00");
  const std::string distance = "ref distance =    " + TextOf(flow.refDistanceE);
  text.replace(text.find(distance), distance.size(), "ref distance = 14.5\n");
  text.erase(text.find("track type"));
  const auto read = Parse<vtr_GaborFlow>(text);
  EXPECT_EQ(read.refDistanceE.id1E, 0);
  EXPECT_EQ(read.refDistanceE.id2E, 1);
  EXPECT_FLOAT_EQ(read.refDistanceE.valueE, 14.5f);
  EXPECT_EQ(read.trackTypeE, ets_RIGID);
  EXPECT_EQ(read.initClusterE.size(), 20);

  // Its binary data repeats the class header and version first.
  std::string binary = BinaryOf(flow);
  const std::string header = Header(vtr_GaborFlow::staticClassId().id());
  ASSERT_EQ(binary.substr(0, header.size() + 4), header + Bytes(int32_t{101}));
  const std::string binaryDistance = BinaryOf(flow.refDistanceE);
  binary.replace(binary.find(binaryDistance), binaryDistance.size(), Bytes(14.5f));
  binary.erase(binary.size() - sizeof(int32_t));  // the track type
  binary.replace(0, header.size() + 4, header + Bytes(int32_t{100}) + header + Bytes(int32_t{100}));
  EXPECT_EQ(TextOf(Parse<vtr_GaborFlow>(binary)), TextOf(read));
}

}  // namespace
}  // namespace pictor
