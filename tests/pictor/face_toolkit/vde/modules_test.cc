#include <gtest/gtest.h>

#include <vector>

#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/obj_graph.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/image_input.h"
#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vde/detector_module.h"
#include "pictor/face_toolkit/vde/landmarker_module.h"
#include "pictor/face_toolkit/vde/local_detectors.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vde/tracker_module.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Finds the detections it is given, in a 20 x 10 window, and records its settings.
class TestDetector : public vde_Detector {
  EBS_CLASS(TestDetector, vde_Detector);

 public:
  TestDetector() = default;

  int32_t patchWidth() const override { return 20; }
  int32_t patchHeight() const override { return 10; }
  using vde_Detector::process;
  int32_t process(const eim_ByteImage& image, const ets_IntRect& region,
                  vde_DetInfoArr& detections) const override {
    seenWidthE = image.width();
    detections = foundE;
    return detections.size();
  }
  bool adjustRange(float min, float max) override {
    rangeE = {min, max};
    return true;
  }
  bool setRollRange(float min, float width) override {
    rollE = {min, width};
    return true;
  }
  using vde_Detector::createGraph;
  bool createGraph(const vde_DetInfo& info, egp_SpatialGraph& graph) const override {
    graph.appendNode(0, {info.ulsE.x, info.ulsE.y, 0});
    graph.appendNode(1, {info.ulsE.x + 20 * info.ulsE.z, info.ulsE.y, 0});
    return true;
  }

  vde_DetInfoArr foundE;
  ets_Float2DVec rangeE;
  ets_Float2DVec rollE;
  mutable int32_t seenWidthE = 0;
};

// Follows the tracks it is given and records the time stamp.
class TestTracker : public vde_Tracker {
  EBS_CLASS(TestTracker, vde_Tracker);

 public:
  TestTracker() = default;
  void reset() override {}
  int32_t process(const eim_Image&, double timeStamp, vde_TrackInfoArr& tracks) const override {
    timeE = timeStamp;
    tracks = tracksE;
    return tracks.size();
  }
  bool setPanRange(float min, float width) override {
    panE = {min, width};
    return true;
  }

  vde_TrackInfoArr tracksE;
  ets_Float2DVec panE;
  mutable double timeE = 0;
};

// Moves every node right by 1 and answers 0.6.
class ShiftingDetector : public vde_LocalDetector {
  EBS_CLASS(ShiftingDetector, vde_LocalDetector);

 public:
  ShiftingDetector() = default;
  using vde_LocalDetector::process;
  float process(const eim_ByteImage&, const egp_SpatialGraph& in,
                egp_SpatialGraph& out) const override {
    out = in;
    out.translate2D({1, 0});
    return 0.6f;
  }
};

EBS_DEFINE_UNLISTED_CLASS(TestDetector);
EBS_DEFINE_UNLISTED_CLASS(TestTracker);
EBS_DEFINE_UNLISTED_CLASS(ShiftingDetector);
void TestDetector::describe(ebs_Schema<Self>& s) { s.copied(&Self::foundE); }
void TestTracker::describe(ebs_Schema<Self>& s) { s.copied(&Self::tracksE); }
void ShiftingDetector::describe(ebs_Schema<Self>&) {}

namespace {

using namespace test_support;

epi_CommonDCR WithImage() {
  epi_CommonDCR carrier;
  carrier.set(epi_MAIN_BYTE_IMAGE).share(ert_make<eim_ByteImage>(64, 48));
  carrier.approved(true);
  return carrier;
}

vde_DetectorModule ModuleFinding(std::initializer_list<float> activities) {
  TestDetector detector;
  float x = 0;
  for (const float act : activities)
    detector.foundE.append(vde_DetInfo({x += 5, 2, 1}, act, 1, 2, 3, 0, 1));
  vde_DetectorModule module;
  module.detectorE = detector;
  return module;
}

std::vector<epi_CommonDCR> Results(const epi_Module& module, const epi_CommonDCR& input,
                                   int calls) {
  module.in(input);
  std::vector<epi_CommonDCR> results;
  for (int i = 0; i < calls; ++i) results.push_back(module.out());
  return results;
}

TEST(DetectorModuleTest, HandsOnDetectionsBestFirst) {
  const vde_DetectorModule module = ModuleFinding({0.3f, 0.9f, -0.1f});
  const auto results = Results(module, WithImage(), 4);
  EXPECT_TRUE(results[0].approved());
  EXPECT_TRUE(results[1].approved());
  EXPECT_FALSE(results[2].approved());
  EXPECT_FALSE(results[3].approved());
  EXPECT_FLOAT_EQ(results[0].confidence(), 0.95f);
  EXPECT_EQ(results[0].spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(0).posE.x, 10);
  EXPECT_EQ(results[1].spatialGraph(epi_TOOLKIT_GRAPH).node(0).posE.x, 5);
  EXPECT_EQ(results[0].boundingBox().x2(), 30);
  EXPECT_EQ(results[0].boundingBox().y2(), 12);
  EXPECT_EQ(results[0].items().object<ebs_FloatArr>(epi_POSE_INFO)[2], 3);
  EXPECT_TRUE(results[0].contains(epi_MAIN_BYTE_IMAGE));
  // The fourth call changes nothing of what the third handed on.
  EXPECT_EQ(results[3].spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(0).posE.x, 15);
}

// Each carrier handed on keeps its own confidence and box, though all share the image's items.
TEST(DetectorModuleTest, ResultsHandedOnEarlierKeepTheirFindings) {
  const vde_DetectorModule module = ModuleFinding({0.3f, 0.9f});
  epi_CommonDCR input = WithImage();
  input.confidence(0.1f);
  input.set<ets_FloatRect>(epi_TOOLKIT_BOUNDING_BOX) = ets_FloatRect(0, 0, 1, 1);
  const auto results = Results(module, input, 2);
  EXPECT_FLOAT_EQ(results[0].confidence(), 0.95f);
  EXPECT_FLOAT_EQ(results[0].items().object<eim_ImageInfo>(epi_MAIN_IMAGE_INFO).confidence, 0.95);
  EXPECT_EQ(results[0].boundingBox().x1(), 10);
  EXPECT_FLOAT_EQ(results[1].confidence(), 0.65f);
  EXPECT_EQ(results[1].boundingBox().x1(), 5);
  // The caller's carrier is not written to.
  EXPECT_FLOAT_EQ(input.confidence(), 0.1f);
  EXPECT_EQ(input.boundingBox().x1(), 0);
  EXPECT_TRUE(results[1].contains(epi_MAIN_BYTE_IMAGE));
}

TEST(DetectorModuleTest, WithoutPositiveDetectionsTheBestComesOutAlone) {
  const auto results = Results(ModuleFinding({-0.5f, -0.2f}), WithImage(), 2);
  EXPECT_FALSE(results[0].approved());
  EXPECT_FLOAT_EQ(results[0].confidence(), 0.4f);
  EXPECT_FALSE(results[1].approved());
  EXPECT_FALSE(Results(ModuleFinding({}), WithImage(), 1)[0].approved());
}

TEST(DetectorModuleTest, RefusesCarriersWithoutImageOrDetector) {
  const vde_DetectorModule module = ModuleFinding({0.5f});
  epi_CommonDCR empty;
  empty.approved(true);
  EXPECT_TOOLKIT_ERROR(module.in(empty), "the carrier holds no luma image");
  EXPECT_TOOLKIT_ERROR(vde_DetectorModule().in(WithImage()), "detector is missing");
  vde_DetectorModule wrong;
  wrong.detectorE = ebs_IntObj();
  EXPECT_TOOLKIT_ERROR(wrong.in(WithImage()), "incorrect detector attached (ebs_IntObj)");
}

TEST(DetectorModuleTest, JoinsLumaAndChromaWhenAsked) {
  vde_DetectorModule module = ModuleFinding({0.5f});
  eim_RGBByteImage colour;
  colour.size(8, 8);
  epi_CommonDCR carrier;
  colour >> carrier;
  module.in(carrier);  // the luma image alone
  EXPECT_EQ(module.detectorE.as<TestDetector>()->seenWidthE, 8);
  module.passColorImageE = true;
  EXPECT_TOOLKIT_ERROR(module.in(carrier), "eim_SegmLCByteImage is not handled in TestDetector");
}

TEST(DetectorModuleTest, CommandsNeedTheirFlags) {
  vde_DetectorModule module = ModuleFinding({});
  const auto& detector = *module.detectorE.as<TestDetector>();
  for (const char* command : {"set range", "set scale range", "set region"}) {
    EXPECT_TRUE(module.canExecute(command)) << command;
  }
  EXPECT_FALSE(module.canExecute("set roll"));
  const float roll = 30;
  EXPECT_TOOLKIT_ERROR(module.execute("set roll", &roll), "no function matches command 'set roll'");
  module.allowRollChangeE = true;
  module.execute("set roll", &roll);
  EXPECT_EQ(detector.rollE.x, -30);
  EXPECT_EQ(detector.rollE.y, 60);
  const float negative = -10;  // outside what the command takes: an empty range at 10
  module.execute("set roll", &negative);
  EXPECT_EQ(detector.rollE.x, 10);
  EXPECT_EQ(detector.rollE.y, 0);

  const float range[] = {40, 20};
  module.execute("set range", range);
  EXPECT_EQ(detector.rangeE.y, 40);
  const int32_t region[] = {10, 10, 10, 50};
  module.execute("set region", region);
  EXPECT_EQ(module.scanRegionE.y2(), 50);
  const int32_t crossed[] = {11, 10, 10, 50};
  EXPECT_TOOLKIT_ERROR(module.execute("set region", crossed), "Invalid scan region: xMin = 11");

  vde_DetectorModule unattached;
  unattached.execute("set region", region);
  EXPECT_EQ(unattached.scanRegionE.y2(), 50);
}

// A command for the detector or tracker of a module that lacks it, or holds an object of another
// class, is refused under the name of the command's method.
TEST(ModuleCommandsTest, NeedTheirDetectorOrTracker) {
  const float range[] = {20, 40};
  vde_DetectorModule noDetector;
  EXPECT_TOOLKIT_ERROR(noDetector.execute("set range", range),
                       "const void* vde_DetectorModule::execute( const ebs_String& commandA, const "
                       "void* argPtrA ):\ndetector is missing");
  vde_DetectorModule wrongDetector;
  wrongDetector.detectorE = ebs_IntObj();
  EXPECT_TOOLKIT_ERROR(wrongDetector.execute("set scale range", range),
                       "vde_DetectorModule::execute( const ebs_String& commandA, const void* "
                       "argPtrA ):\nincorrect detector attached (ebs_IntObj)");
  vde_TrackerModule noTracker;
  EXPECT_TOOLKIT_ERROR(noTracker.execute("set range", range),
                       "const void* vde_TrackerModule::execute( const ebs_String& commandA, const "
                       "void* argPtrA ):\ndetector is missing");
  vde_TrackerModule wrongTracker;
  wrongTracker.trackerE = ebs_IntObj();
  EXPECT_TOOLKIT_ERROR(wrongTracker.execute("set scale range", range),
                       "vde_TrackerModule::execute( const ebs_String& commandA, const void* "
                       "argPtrA ):\nincorrect tracker attached (ebs_IntObj)");
}

TEST(DetectorModuleTest, StreamsItsSettings) {
  vde_DetectorModule module;
  module.allowPanChangeE = true;
  module.scanRegionE = {1, 2, 3, 4};
  for (const esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    EXPECT_EQ(TextOf(Parse<vde_DetectorModule>(Written(module, type))), TextOf(module));
  }
  // Version 1.00: neither shared data nor scan region nor the max-objects flag.
  const auto old = Parse<vde_DetectorModule>(
      "vde_DetectorModule epi_Module version = 2.01 module id = 0 process approved only = true "
      "1.00 detector = NULL pass color image = false allow roll change = true allow pan change = "
      "false allow tilt change = false allow sensitivity change = false");
  EXPECT_TRUE(old.allowRollChangeE);
  const auto shared = Parse<vde_DetectorModule>(
      "vde_DetectorModule epi_Module version = 2.01 module id = 0 process approved only = true "
      "1.01 detector = NULL shared data = ebs_IntObj 5 pass color image = false allow roll change "
      "= false allow pan change = false allow tilt change = false allow sensitivity change = false "
      "allow max objects change = true");
  EXPECT_FALSE(shared.sharedDataE.empty());
  const std::string text = TextOf(shared);
  EXPECT_EQ(text.find("shared data"), text.rfind("shared data")) << text;
  EXPECT_TRUE(shared.allowMaxObjectsChangeE);
}

TEST(DetectorTest, BaseHandlesByteImagesOnly) {
  const TestDetector detector;
  vde_DetInfoArr found;
  EXPECT_TOOLKIT_ERROR(detector.process(eim_FloatImage(), {}, found),
                       "eim_FloatImage is not handled in TestDetector");
  EXPECT_TOOLKIT_ERROR(detector.refGraph(), "function is not implemented in TestDetector");
  egp_SpatialGraph graph;
  float confidence = 0;
  EXPECT_TRUE(detector.createGraph(vde_DetInfo({}, 0.7f, 0, 0, 0, 0, 1), eim_ByteImage(), graph,
                                   &confidence));
  EXPECT_FLOAT_EQ(confidence, 0.7f);
  EXPECT_FALSE(TestDetector().setPanRange(0, 10));
}

TEST(TrackerModuleTest, HandsOnTracksInOrder) {
  TestTracker tracker;
  tracker.tracksE.size(2);
  tracker.tracksE[0].idE = 4;
  tracker.tracksE[0].confE = 0.5f;
  tracker.tracksE[0].graphE.appendNode(0, {3, 4, 0});
  tracker.tracksE[1].confE = -1;
  vde_TrackerModule module;
  module.trackerE = tracker;
  const auto& inner = *module.trackerE.as<TestTracker>();

  epi_CommonDCR input = WithImage();
  input.confidence(0.1f);  // an image info that every result shares
  const auto results = Results(module, input, 3);
  EXPECT_EQ(inner.timeE, -1.0);
  EXPECT_TRUE(results[0].approved());
  EXPECT_FLOAT_EQ(results[0].confidence(), 0.75f);
  EXPECT_EQ(results[0].trackID(), 4);
  EXPECT_EQ(results[0].boundingBox().x1(), 3);
  EXPECT_FALSE(results[1].approved());
  EXPECT_FALSE(results[2].approved());
  EXPECT_EQ(results[2].confidence(), 0);

  epi_CommonDCR timed = WithImage();
  timed.acquisitionTime(2.5);
  module.in(timed);
  EXPECT_EQ(inner.timeE, 2.5);
  EXPECT_FALSE(module.canExecute("set region"));
  EXPECT_FALSE(module.canExecute("set max objects"));
  const float pan[] = {10, 30};
  EXPECT_TOOLKIT_ERROR(module.execute("set pan range", pan), "no function matches");
  module.allowPanChangeE = true;
  module.execute("set pan range", pan);
  EXPECT_EQ(inner.panE.x, 10);
  EXPECT_EQ(inner.panE.y, 20);
}

TEST(LandmarkerModuleTest, RefinesTheGraphAndAddsItsFindings) {
  const auto read = Parse<vde_LandmarkerModule>(
      "vde_LandmarkerModule epi_Module version = 2.01 module id = 9 process approved only = true "
      "1.03 { local detector = vde_LocalDetectorSequence 1.00 sequence = ebs_ObjectList { } }");
  EXPECT_TRUE(read.poseEstimatorE.empty());
  EXPECT_FALSE(read.localDetectorE.empty());
  vde_LandmarkerModule module = read;
  module.localDetectorE = ShiftingDetector();
  epi_CommonDCR carrier = WithImage();
  egp_SpatialGraph graph;
  graph.appendNode(0, {1, 1, 0});
  graph.principalMatE = vde_poseMat({0, 20, 0}, vde_CONVENTION_1);
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, graph);
  module.in(carrier);
  EXPECT_TRUE(carrier.approved());
  EXPECT_EQ(carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(0).posE.x, 2);
  EXPECT_EQ(carrier.spatialGraph(epi_TOOLKIT_GRAPH).node(0).posE.x, 2);
  EXPECT_FLOAT_EQ(carrier.confidence(), 0.6f);
  EXPECT_EQ(carrier.items().object<ebs_IntObj>(epi_LM_ID).value(), 9);
  EXPECT_FLOAT_EQ(carrier.items().object<ebs_ObjectSSet>(epi_ATTRIBUTES).toFloat("lm-conf"), 0.6f);
  EXPECT_NEAR(carrier.items().object<ets_FloatVec>(epi_POSE_INFO)[1], 20, 1e-3);
}

TEST(LandmarkerModuleTest, AnObjectGraphAsSdkGraphKeepsTheObjectsOfItsNodes) {
  vde_LandmarkerModule module;
  module.localDetectorE = ShiftingDetector();
  egp_ObjGraph sdk;
  for (int32_t i = 0; i < 3; ++i) {
    sdk.appendNode(i, {10.0f * i, 5.0f * i * i, 0});
    sdk.node(i).objectE = ebs_IntObj(i + 7);
  }
  module.sdkGraphE = sdk;
  epi_CommonDCR carrier = WithImage();
  egp_SpatialGraph graph;
  for (int32_t i = 0; i < 3; ++i) graph.appendNode(i, {10.0f * i, 5.0f * i * i, 0});
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, graph);
  module.in(carrier);
  const auto* placed = ebs_cast<egp_ObjGraph>(&carrier.item(epi_TOOLKIT_GRAPH));
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->node(1).objectE.object<ebs_IntObj>().value(), 8);
  EXPECT_NEAR(placed->node(1).posE.x, 11, 1e-3);  // moved with the landmarks
}

}  // namespace
}  // namespace pictor
