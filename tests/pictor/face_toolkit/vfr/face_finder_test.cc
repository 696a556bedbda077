#include "pictor/face_toolkit/vfr/face_finder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/image_input.h"
#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vfr/rotate_image.h"
#include "pictor/face_toolkit/vpf/sat_detector.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Finds the detections it is given, in a 24 x 24 window with the eyes of the sample.
class GivenDetector : public vde_Detector {
  EBS_CLASS(GivenDetector, vde_Detector);

 public:
  GivenDetector() {
    graphE.appendNode(0, {7, 9, 0});
    graphE.appendNode(1, {17, 9, 0});
  }

  int32_t patchWidth() const override { return 24; }
  int32_t patchHeight() const override { return 24; }
  const egp_SpatialGraph& refGraph() const override { return graphE; }
  using vde_Detector::process;
  int32_t process(const eim_ByteImage&, const ets_IntRect&,
                  vde_DetInfoArr& detections) const override {
    detections = foundE;
    return detections.size();
  }

  vde_DetInfoArr foundE;
  egp_SpatialGraph graphE;
};

EBS_DEFINE_UNLISTED_CLASS(GivenDetector);
void GivenDetector::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::foundE);
  s.copied(&Self::graphE);
}

namespace {

using namespace test_support;
using samples::GreyImage;

vfr_VdeFaceFinder SampleFinder() {
  return Parse<vfr_VdeFaceFinder>(samples::SampleFaceFinderText());
}

eim_ByteImage ToImage(const GreyImage& grey) {
  eim_ByteImage image(grey.width, grey.height);
  std::copy(grey.pixels.begin(), grey.pixels.end(), image.data());
  return image;
}

struct Face {
  bool approved;
  float confidence;
  ets_FloatRect box;
  ets_Float3DVec leftEye, rightEye;  // nodes 0 and 1 of the placed graph
  std::vector<float> pose;
  int32_t graphListSize = -1;  // -1 without a graph list
};

// Every carrier that the finder hands out for the picture, up to the first that is not approved.
std::vector<Face> FacesOf(const vfr_VdeFaceFinder& finder, const eim_ByteImage& picture) {
  epi_CommonDCR carrier;
  picture >> carrier;
  finder.in(carrier);
  std::vector<Face> faces;
  for (int i = 0; i < 20; ++i) {
    const epi_CommonDCR result = finder.out();
    if (!result.approved() && !result.contains(epi_TOOLKIT_GRAPH)) break;
    EXPECT_NE(ebs_cast<ets_FloatRect>(&result.item(epi_TOOLKIT_BOUNDING_BOX)), nullptr);
    const auto& graph = result.spatialGraph(epi_TOOLKIT_GRAPH);
    Face face{result.approved(), result.confidence(), result.boundingBox(), graph.findNode(0)->posE,
              graph.findNode(1)->posE};
    const auto& pose = ebs_checkedCast<ebs_FloatArr>(result.item(epi_POSE_INFO));
    face.pose.assign(pose.begin(), pose.end());
    if (result.contains(epi_GRAPH_LIST)) {
      face.graphListSize = ebs_checkedCast<ebs_ObjectList>(result.item(epi_GRAPH_LIST)).size();
    }
    faces.push_back(face);
    if (!face.approved) break;
  }
  return faces;
}

GreyImage TwoFaces() {
  GreyImage grey(200, 120, 90);
  samples::DrawFace(grey, 20, 30, 1.5f);
  samples::DrawFace(grey, 110, 20, 3.0f);
  samples::AddNoise(grey, 12, 3);
  return grey;
}

TEST(FaceFinder, HandsOutTheFacesBestFirstWithBoxGraphAndPose) {
  const std::vector<Face> faces = FacesOf(SampleFinder(), ToImage(TwoFaces()));
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_TRUE(faces[0].approved && faces[1].approved);
  EXPECT_FALSE(faces[2].approved);
  EXPECT_GE(faces[0].confidence, faces[1].confidence);
  EXPECT_GT(faces[1].confidence, 0.5f);

  // Whichever comes first, each drawn face is found once, with the eyes on the drawn ones.
  struct Drawn {
    float x, y, scale;
  };
  for (const Drawn& drawn : {Drawn{20, 30, 1.5f}, Drawn{110, 20, 3.0f}}) {
    SCOPED_TRACE(drawn.scale);
    const Face& face =
        std::fabs(faces[0].box.x1() - drawn.x) < std::fabs(faces[1].box.x1() - drawn.x) ? faces[0]
                                                                                        : faces[1];
    const float tolerance = 2 * drawn.scale;
    EXPECT_NEAR(face.leftEye.x, drawn.x + 7 * drawn.scale, tolerance);
    EXPECT_NEAR(face.leftEye.y, drawn.y + 9 * drawn.scale, tolerance);
    EXPECT_NEAR(face.rightEye.x, drawn.x + 17 * drawn.scale, tolerance);
    EXPECT_NEAR(face.box.width(), 24 * drawn.scale, 6 * drawn.scale);
    EXPECT_NEAR((face.box.x1() + face.box.x2()) / 2, drawn.x + 12 * drawn.scale, tolerance);
    EXPECT_EQ(face.pose, (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(face.graphListSize, -1);
  }
}

TEST(FaceFinder, ConfidenceIsHalfWayFromMinusOneAndOnlyPositiveFacesAreApproved) {
  struct Case {
    std::vector<float> activities;  // as the detector reports them
    std::vector<float> confidences;
    std::vector<bool> approved;
  };
  const Case cases[] = {
      {{0.3f, 0.8f, -0.2f}, {0.9f, 0.65f, 0.4f}, {true, true, false}},
      // When no face is positive, only the best comes out.
      {{-0.5f, -0.1f}, {0.45f}, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.confidences.size());
    GivenDetector detector;
    float x = 0;
    for (const float act : c.activities) {
      detector.foundE.append(vde_DetInfo({x += 30, 10, 1}, act, 0, 0, 0, 0, 1));
    }
    vfr_VdeFaceFinder finder;
    finder.detectorE = detector;
    const std::vector<Face> faces = FacesOf(finder, eim_ByteImage(120, 60));
    ASSERT_EQ(faces.size(), c.confidences.size());
    for (size_t i = 0; i < faces.size(); ++i) {
      EXPECT_FLOAT_EQ(faces[i].confidence, c.confidences[i]);
      EXPECT_EQ(faces[i].approved, c.approved[i]);
    }
    EXPECT_FALSE(finder.out().approved());
  }
}

TEST(FaceFinder, APictureWithoutFacesGivesOneCarrierThatIsNotApproved) {
  GreyImage noise(120, 100, 90);
  samples::AddNoise(noise, 20, 5);
  const std::vector<Face> faces = FacesOf(SampleFinder(), ToImage(noise));
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_FALSE(faces[0].approved);
  EXPECT_LT(faces[0].confidence, 0.5f);
}

TEST(FaceFinder, EveryFaceCarriesTheGraphsOfAllPositiveFacesWhenAsked) {
  vfr_VdeFaceFinder finder = SampleFinder();
  finder.placeGraphListE = true;
  const std::vector<Face> faces = FacesOf(finder, ToImage(TwoFaces()));
  ASSERT_EQ(faces.size(), 3u);
  for (const Face& face : faces) EXPECT_EQ(face.graphListSize, 2);
}

TEST(FaceFinder, FindsARolledFaceByTurningThePictureAndPlacesTheGraphOnIt) {
  GreyImage upright(140, 140, 90);
  const float x = 40, y = 40, scale = 2;
  samples::DrawFace(upright, x, y, scale);
  samples::AddNoise(upright, 10, 9);
  // The face rolled by 22.5 degrees; where its eyes went follows from the turn alone.
  eim_ByteImage rolled;
  const ets_Float2DAlt turn = vfr_rotateImage(ToImage(upright), rolled, float(M_PI / 8));
  const ets_Float2DVec leftEye = turn * ets_Float2DVec(x + 7 * scale, y + 9 * scale);
  const ets_Float2DVec rightEye = turn * ets_Float2DVec(x + 17 * scale, y + 9 * scale);

  vfr_VdeFaceFinder finder = SampleFinder();
  const float roll = 45;
  finder.execute("set roll", &roll);
  const std::vector<Face> faces = FacesOf(finder, rolled);
  ASSERT_GE(faces.size(), 2u);
  ASSERT_TRUE(faces[0].approved);
  EXPECT_FALSE(faces[1].approved);
  EXPECT_NEAR(faces[0].leftEye.x, leftEye.x, 2 * scale);
  EXPECT_NEAR(faces[0].leftEye.y, leftEye.y, 2 * scale);
  EXPECT_NEAR(faces[0].rightEye.x, rightEye.x, 2 * scale);
  EXPECT_NEAR(faces[0].rightEye.y, rightEye.y, 2 * scale);
  EXPECT_EQ(faces[0].pose[2], faces[0].pose[2] > 0 ? 22.5f : -22.5f);

  // Without the roll scan the rolled face scores lower than the upright one.
  const std::vector<Face> plain = FacesOf(SampleFinder(), rolled);
  const std::vector<Face> straight = FacesOf(SampleFinder(), ToImage(upright));
  EXPECT_LT(plain[0].confidence, straight[0].confidence);
}

struct RollCase {
  const char* command;
  std::vector<float> arguments;
  float step;  // before the command
  float wantStart, wantStep;
  int32_t wantSteps;
  const char* error;  // nullptr when the command succeeds
};

TEST(FaceFinder, RollCommandsSetTheScanOrFailLeavingItAsItWas) {
  const RollCase cases[] = {
      {"set roll", {45}, 22.5f, -45, 22.5f, 5, nullptr},
      {"set roll", {10}, 22.5f, 0, 22.5f, 0, nullptr},  // 0.444 steps round to none
      {"set roll", {200}, 22.5f, -180, 22.5f, 17, nullptr},
      {"set roll", {0}, 0, 0, 0, 0, nullptr},
      {"set roll", {30}, 0, 0, 0, 0, "slantStepAngleDegE == 0"},
      {"set roll", {-1}, 22.5f, 0, 22.5f, 0, "roll angle must be positive or zero"},
      {"set roll step range", {15, 0}, 22.5f, 0, 15, 0, nullptr},
      {"set roll step range", {10, 25}, 22.5f, -20, 10, 5, nullptr},
      {"set roll step range", {0.25f, 180}, 22.5f, -180, 0.25f, 1441, nullptr},
      // The half count is kept in 16 bits: it stops at the largest such count.
      {"set roll step range", {0.001f, 180}, 22.5f, -32767 * 0.001f, 0.001f, 65535, nullptr},
      {"set roll step range", {0, 30}, 22.5f, 0, 22.5f, 0, "roll step must be positive"},
      {"set roll step range", {15, -1}, 22.5f, 0, 22.5f, 0, "roll angle must be positive or zero"},
  };
  for (const RollCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.arguments[0]));
    vfr_VdeFaceFinder finder;
    finder.slantStepAngleDegE = c.step;
    ASSERT_TRUE(finder.canExecute(c.command));
    const std::string error = ErrorOf([&] { finder.execute(c.command, c.arguments.data()); });
    if (c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_NE(error.find("vfr_VdeFaceFinder::execute"), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "no error");
    }
    EXPECT_EQ(finder.slantStartAngleDegE, c.wantStart);
    EXPECT_EQ(finder.slantStepAngleDegE, c.wantStep);
    EXPECT_EQ(finder.slantStepsE, c.wantSteps);
  }
}

TEST(FaceFinder, CommandsForTheDetectorFailWithoutOne) {
  vfr_VdeFaceFinder finder;
  const float range[2] = {20, 10};
  for (const char* command : {"set range", "set sensitivity"}) {
    EXPECT_TRUE(finder.canExecute(command));
    EXPECT_NE(ErrorOf([&] { finder.execute(command, range); }).find("detector is missing"),
              std::string::npos);
  }
  EXPECT_FALSE(finder.canExecute("set max objects"));
  EXPECT_FALSE(finder.canExecute("set quality"));

  const int32_t badRegion[4] = {10, 10, 5, 20};
  EXPECT_NE(ErrorOf([&] { finder.execute("set region", badRegion); }).find("Invalid scan region"),
            std::string::npos);
  const int32_t region[4] = {1, 2, 30, 40};
  finder.execute("set region", region);
  EXPECT_EQ(finder.scanRegionE, ets_IntRect(1, 2, 30, 40));
}

TEST(FaceFinder, TurningThePictureRefusesColourAndRegions) {
  vfr_VdeFaceFinder finder = SampleFinder();
  const float roll = 45;
  finder.execute("set roll", &roll);
  finder.allowColorE = true;  // even though the picture has no chroma
  EXPECT_NE(ErrorOf([&] { FacesOf(finder, ToImage(TwoFaces())); }).find("do not support color"),
            std::string::npos);
  finder.allowColorE = false;
  finder.scanRegionE = ets_IntRect(0, 0, 50, 50);
  EXPECT_NE(ErrorOf([&] { FacesOf(finder, ToImage(TwoFaces())); }).find("scan-sub-regions"),
            std::string::npos);
}

TEST(FaceFinder, OlderStreamsKeepTheFieldsTheyLack) {
  std::string text = TextOf(vfr_VdeFaceFinder());
  text.replace(text.find("1.04"), 4, "1.01");
  text.erase(text.find("allow color"));
  vfr_VdeFaceFinder finder;
  finder.allowColorE = finder.placeGraphListE = true;
  finder.scanRegionE = ets_IntRect(1, 2, 3, 4);
  esm_InMemStream in(text, esm_IO_DETECT);
  in >> finder;
  EXPECT_TRUE(finder.allowColorE && finder.placeGraphListE);
  EXPECT_EQ(finder.scanRegionE, ets_IntRect(1, 2, 3, 4));
}

}  // namespace
}  // namespace pictor
