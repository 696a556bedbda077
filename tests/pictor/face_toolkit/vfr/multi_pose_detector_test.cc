#include "pictor/face_toolkit/vfr/multi_pose_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/image_input.h"
#include "pictor/face_toolkit/vpf/pose_feature.h"
#include "pictor/face_toolkit/vpf/pyramid_sat_detector.h"
#include "pictor/face_toolkit/vpf/sat_detector.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// The module around the sample detector, its window widened by `margin` pixels on every side.
vfr_MultiPoseFaceDetector SampleModule(int margin = 0) {
  vfr_MultiPoseFaceDetector module;
  module.detectorE = Parse<vpf_PyramidSatDetector>(samples::SamplePoseDetectorText(margin));
  return Parse<vfr_MultiPoseFaceDetector>(TextOf(module));
}

eim_ByteImage Picture(std::initializer_list<std::array<float, 3>> faces) {
  samples::GreyImage grey(200, 120, 90);
  for (const auto& [x, y, scale] : faces) samples::DrawFace(grey, x, y, scale);
  samples::AddNoise(grey, 10, 13);
  eim_ByteImage image(grey.width, grey.height);
  std::copy(grey.pixels.begin(), grey.pixels.end(), image.data());
  return image;
}

struct Face {
  bool approved;
  float confidence;
  std::vector<float> pose;
  ets_Float3DVec leftEye;
  ets_Float3DVec rightEye;
  ets_FloatRect box;
};

std::vector<Face> FacesOf(const vfr_MultiPoseFaceDetector& module, const eim_ByteImage& picture) {
  epi_CommonDCR carrier;
  picture >> carrier;
  module.in(carrier);
  std::vector<Face> faces;
  for (epi_CommonDCR result = module.out(); result.approved(); result = module.out()) {
    const auto& pose = ebs_checkedCast<ebs_FloatArr>(result.item(epi_POSE_INFO));
    const egp_SpatialGraph& graph = result.spatialGraph(epi_TOOLKIT_GRAPH);
    faces.push_back({true, result.confidence(), std::vector<float>(pose.begin(), pose.end()),
                     graph.findNode(0)->posE, graph.findNode(1)->posE, result.boundingBox()});
  }
  return faces;
}

TEST(MultiPoseFaceDetector, HandsOutEachFaceOnceInItsFrontalPose) {
  const std::vector<Face> faces = FacesOf(SampleModule(), Picture({{20, 20, 2}, {110, 30, 3}}));
  // Each face is found as frontal and as turned; the frontal bonus lets the frontal one win.
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_GE(faces[0].confidence, faces[1].confidence);
  for (const Face& face : faces) EXPECT_EQ(face.pose, (std::vector<float>{0, 0, 0, 1}));
  const float leftEyes[] = {faces[0].leftEye.x, faces[1].leftEye.x};
  EXPECT_NEAR(std::min(leftEyes[0], leftEyes[1]), 20 + 7 * 2, 4);
  EXPECT_NEAR(std::max(leftEyes[0], leftEyes[1]), 110 + 7 * 3, 6);

  // Without the bonus the turned pose, at half the weight, still loses; with a bonus below a half
  // it wins.
  vfr_MultiPoseFaceDetector module = SampleModule();
  module.frontalAdjustFactorE = 0.4f;
  for (const Face& face : FacesOf(module, Picture({{20, 20, 2}}))) EXPECT_EQ(face.pose[1], 30);
}

// Windows of scale 1, side by side: they are one face when they share more than a quarter of a
// window, 7 columns of a 28 x 28 window or 6 of a 24 x 24 one.
TEST(MultiPoseFaceDetector, RemovesOverlapsOfTheDetectorsWindowWeakerFirstOrByFrontalTakeOver) {
  const auto detection = [](float x, float pan, float act) {
    return vde_DetInfo(ets_Float3DVec(x, 0, 1), act, 0, pan, 0, 0, 1);
  };
  struct Case {
    int margin;                           // 2 for a 28 x 28 window, 0 for 24 x 24
    std::vector<vde_DetInfo> detections;  // in output order
    bool takeOver;
    std::vector<float> keptActs;
  };
  const Case cases[] = {
      // 18 x 28 of 784 overlap, more than a quarter: the later one goes.
      {2, {detection(0, 0, 0.5f), detection(10, 0, 0.3f)}, false, {0.5f}},
      {2, {detection(0, 0, 0.5f), detection(20, 0, 0.3f)}, false, {0.5f}},
      {2, {detection(0, 0, 0.5f), detection(21, 0, 0.3f)}, false, {0.5f, 0.3f}},  // exactly 196
      {0, {detection(0, 0, 0.5f), detection(17, 0, 0.3f)}, false, {0.5f}},
      {0, {detection(0, 0, 0.5f), detection(18, 0, 0.3f)}, false, {0.5f, 0.3f}},  // exactly 144
      {0, {detection(0, 0, 0.5f), detection(19, 0, 0.3f)}, false, {0.5f, 0.3f}},
      {2, {detection(0, 30, 0.9f), detection(5, 0, 0.2f)}, true, {0.2f}},
      {2, {detection(0, 30, 0.9f), detection(5, 0, 0)}, true, {0.9f}},
      {2, {detection(0, 30, 0.9f), detection(5, 0, 0.2f)}, false, {0.9f}},
      // Only the first kept one that it overlaps is looked at: here a frontal one.
      {2,
       {detection(0, 0, 0.9f), detection(24, 30, 0.8f), detection(12, 0, 0.2f)},
       true,
       {0.9f, 0.8f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    vfr_MultiPoseFaceDetector module = SampleModule(c.margin);
    module.frontalTakeOverE = c.takeOver;
    vde_DetInfoArr detections;
    ebs_IntArr order;
    for (const vde_DetInfo& d : c.detections) {
      order.append(detections.size());
      detections.append(d);
    }
    module.removeOverlaps(detections, order);
    std::vector<float> acts;
    for (const vde_DetInfo& d : detections) acts.push_back(d.actE);
    EXPECT_EQ(acts, c.keptActs);
  }
}

// The box is the detector's window, and a rolled face's graph turns about its centre, so that the
// landmarks of an upside-down face land on its eyes whatever the window's size.
TEST(MultiPoseFaceDetector, BoxesAndRolledGraphsSitOnTheDetectorsWindow) {
  const float upright[3] = {15, 20, std::pow(1.1f, 7.0f)};
  const float upsideDown[3] = {100, 25, std::pow(1.1f, 10.0f)};
  samples::GreyImage grey(200, 120, 90);
  samples::DrawFace(grey, upright[0], upright[1], upright[2]);
  samples::DrawFace(grey, upsideDown[0], upsideDown[1], upsideDown[2], samples::FaceDrawing::kFace,
                    true);
  samples::AddNoise(grey, 10, 13);
  eim_ByteImage picture(grey.width, grey.height);
  std::copy(grey.pixels.begin(), grey.pixels.end(), picture.data());

  for (const int margin : {2, 0}) {
    SCOPED_TRACE(margin);
    const float side = 24 + 2 * margin;
    vfr_MultiPoseFaceDetector module = SampleModule(margin);
    module.slantStartAngleDegE = -180;  // -180, -90 and 0 degrees
    module.slantStepAngleDegE = 90;
    module.slantStepsE = 3;
    std::vector<Face> faces = FacesOf(module, picture);
    ASSERT_EQ(faces.size(), 2u);
    if (faces[0].pose[2] != 0) std::swap(faces[0], faces[1]);
    ASSERT_EQ(faces[0].pose, (std::vector<float>{0, 0, 0, 1}));
    ASSERT_EQ(faces[1].pose, (std::vector<float>{0, 0, -180, 1}));

    for (const Face& face : faces) {
      const bool rolled = &face == &faces[1];
      const float* drawn = rolled ? upsideDown : upright;
      SCOPED_TRACE(rolled);
      // The eyes lie 10 model pixels apart, (7, 9) and (17, 9) from the face's corner.
      const float scale = std::fabs(face.rightEye.x - face.leftEye.x) / 10;
      EXPECT_NEAR(scale, drawn[2], 0.11f * drawn[2]);  // within a step of the scan
      EXPECT_FLOAT_EQ(face.box.width(), side * scale);
      EXPECT_FLOAT_EQ(face.box.height(), side * scale);
      // The window lies over the drawn face, centred on it to a model pixel.
      const float modelPixel = drawn[2];
      EXPECT_NEAR(face.box.x1() + side / 2 * scale, drawn[0] + 12 * drawn[2], modelPixel);
      EXPECT_NEAR(face.box.y1() + side / 2 * scale, drawn[1] + 12 * drawn[2], modelPixel);

      // Where the graph's left eye stands before and after a half turn about the window's centre.
      const float unturnedX = face.box.x1() + (7 + margin) * scale;
      const float unturnedY = face.box.y1() + (9 + margin) * scale;
      const float centreX = face.box.x1() + side / 2 * scale;
      const float centreY = face.box.y1() + side / 2 * scale;
      EXPECT_NEAR(face.leftEye.x, rolled ? 2 * centreX - unturnedX : unturnedX, 1e-3f);
      EXPECT_NEAR(face.leftEye.y, rolled ? 2 * centreY - unturnedY : unturnedY, 1e-3f);
      // An upside-down face has its left eye at (24 - 7, 24 - 9) from its drawn corner. The window
      // that found it may be a scale step off the drawing, which moves the eye by its distance
      // from the corner times the scale's error, besides the model pixel of the window's place.
      const float eyeX = rolled ? 17 : 7, eyeY = rolled ? 15 : 9;
      const float scaleError = std::fabs(scale - drawn[2]);
      EXPECT_NEAR(face.leftEye.x, drawn[0] + eyeX * drawn[2], modelPixel + eyeX * scaleError);
      EXPECT_NEAR(face.leftEye.y, drawn[1] + eyeY * drawn[2], modelPixel + eyeY * scaleError);
    }
  }
}

TEST(MultiPoseFaceDetector, TheRangeScalesPerChannelWhenThereIsOneFactorEach) {
  const eim_ByteImage small = Picture({{40, 40, 1.5f}});  // an eye distance of 15
  vfr_MultiPoseFaceDetector module = SampleModule();
  const float range[2] = {20, 1000};
  module.execute("set range", range);
  EXPECT_TRUE(FacesOf(module, small).empty());
  module.refDistanceScaleE = ebs_FloatArr{0.5f};
  EXPECT_EQ(FacesOf(module, small).size(), 1u);
  module.refDistanceScaleE = ebs_FloatArr{0.5f, 0.5f};  // not one per channel: unused
  EXPECT_TRUE(FacesOf(module, small).empty());
}

TEST(MultiPoseFaceDetector, CommandsAndTheirFailures) {
  vfr_MultiPoseFaceDetector module = SampleModule();
  const float range[2] = {50, 10};
  module.execute("set range", range);  // taken as it is
  EXPECT_EQ(module.minRefDistanceE, 50);
  EXPECT_EQ(module.maxRefDistanceE, 10);
  EXPECT_FALSE(module.canExecute("set sensitivity"));
  const int32_t region[4] = {5, 5, 1, 9};
  EXPECT_TOOLKIT_ERROR(module.execute("set region", region), "Invalid scan region");

  // A channel of a single-pose detector scans upright faces only.
  vfr_MultiPoseFaceDetector upright;
  upright.detectorE.create<vpf_PyramidSatDetector>().assignFrom(
      Parse<vpf_SatDetector>(samples::SampleFaceDetectorText()));
  const float roll = 45;
  upright.execute("set roll", &roll);
  EXPECT_EQ(upright.slantStepsE, 5);
  EXPECT_TOOLKIT_ERROR(FacesOf(upright, Picture({})), "external roll handling is not implemented");
  EXPECT_TOOLKIT_ERROR(FacesOf(vfr_MultiPoseFaceDetector(), Picture({})), "detector is missing");
}

TEST(MultiPoseFaceDetector, ASetUpThatFailedFailsAgainRatherThanFindingNothing) {
  vpf_PyramidSatDetector broken;
  broken.patchWidthE = broken.patchHeightE = 24;
  broken.featureE = vpf_PoseFeature();  // without pyramid features
  vfr_MultiPoseFaceDetector module;
  module.detectorE = broken;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_TOOLKIT_ERROR(FacesOf(module, Picture({})), ":empty pyramidFeatureList");
  }
}

TEST(MultiPoseFaceDetector, AnOlderStreamKeepsTheFieldsItLacks) {
  std::string text = TextOf(vfr_MultiPoseFaceDetector());
  text.replace(text.find("version = 1.03"), 14, "version = 1.01");
  text.erase(text.find("scan region"));
  vfr_MultiPoseFaceDetector module;
  module.frontalTakeOverE = true;
  module.minRefDistanceE = 7;
  module.scanRegionE = ets_IntRect(1, 2, 3, 4);
  esm_InMemStream in(text, esm_IO_DETECT);
  in >> module;
  EXPECT_TRUE(module.frontalTakeOverE);
  EXPECT_EQ(module.minRefDistanceE, 7);
  EXPECT_EQ(module.scanRegionE, ets_IntRect(1, 2, 3, 4));
}

// The count only sets the end of the roll range that the detector scans in one pass, so a file
// may hold more steps than a finder that turns the picture once a step would take.
TEST(MultiPoseFaceDetector, ReadsAnyCountOfRollSteps) {
  std::string text = TextOf(SampleModule());
  const std::string label = "slant steps =           ";
  text.replace(text.find(label), label.size() + 1, label + "400");
  const auto module = Parse<vfr_MultiPoseFaceDetector>(text);
  EXPECT_EQ(module.slantStepsE, 400);
}

}  // namespace
}  // namespace pictor
