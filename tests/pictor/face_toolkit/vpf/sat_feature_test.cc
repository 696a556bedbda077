#include "pictor/face_toolkit/vpf/sat_feature.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <utility>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vpf/rect_feature.h"
#include "pictor/face_toolkit/vpf/sat_detector.h"
#include "pictor/face_toolkit/vpf/sat_scanner.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// An 8 x 8 window feature that answers `actE` where the window's upper left pixel, read from the
// integral image, has the grey `greyE`, and -1 elsewhere.
class CornerFeature : public vpf_Feature {
  EBS_CLASS(CornerFeature, vpf_Feature);

 public:
  CornerFeature() = default;
  CornerFeature(int32_t grey, float act) : greyE(grey), actE(act) {}

  int32_t patchWidth() const override { return 8; }
  int32_t patchHeight() const override { return 8; }
  float activity(const uint32_t* integral, int32_t stride, float) const override {
    const uint32_t corner = integral[stride + 1] - integral[stride] - integral[1] + integral[0];
    return corner == static_cast<uint32_t>(greyE) ? actE : -1;
  }
  float activity(const uint8_t*, int32_t, float, float) const override { return -1; }
  using vpf_Feature::activity;

  int32_t greyE = 0;
  float actE = 0;
};

EBS_DEFINE_UNLISTED_CLASS(CornerFeature);
void CornerFeature::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::greyE);
  s.copied(&Self::actE);
}

namespace {

using namespace test_support;

vpf_SatDetector SampleDetector() {
  return Parse<vpf_SatDetector>(samples::SampleFaceDetectorText());
}

// The sample detector with its feature wrapped, as roll features when `roll` is set.
vpf_SatDetector WrappedDetector(bool roll) {
  vpf_SatDetector detector = SampleDetector();
  vpf_SatFeature wrapper;
  if (roll) {
    auto& features = wrapper.mainFeatureRefE.create<ebs_ObjectArr>();
    features.append(*detector.featureE);
  } else {
    wrapper.mainFeatureRefE = *detector.featureE;
  }
  detector.featureE = wrapper;
  return Parse<vpf_SatDetector>(TextOf(detector));
}

eim_ByteImage Picture(float scale, bool turnedRight = false) {
  samples::GreyImage grey(150, 130, 90);
  samples::DrawFace(grey, 40, 30, scale);
  samples::AddNoise(grey, 12, 4);
  eim_ByteImage image(grey.width, grey.height);
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) image.row(y)[x] = grey.at(x, y);
  }
  if (!turnedRight) return image;
  eim_ByteImage turned(grey.height, grey.width);
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) turned.row(x)[grey.height - 1 - y] = grey.at(x, y);
  }
  return turned;
}

std::vector<vde_DetInfo> Faces(const vpf_SatDetector& detector, const eim_ByteImage& image) {
  vde_DetInfoArr detections;
  detector.process(image, detections);
  std::vector<vde_DetInfo> faces;
  for (const vde_DetInfo& detection : detections) {
    if (detection.actE > 0) faces.push_back(detection);
  }
  return faces;
}

TEST(SatFeature, FindsWhatItsFeatureFinds) {
  const eim_ByteImage image = Picture(2);
  const std::vector<vde_DetInfo> bare = Faces(SampleDetector(), image);
  const std::vector<vde_DetInfo> wrapped = Faces(WrappedDetector(false), image);
  ASSERT_EQ(bare.size(), 1u);
  ASSERT_EQ(wrapped.size(), 1u);
  EXPECT_EQ(wrapped[0].ulsE, bare[0].ulsE);
  EXPECT_EQ(wrapped[0].actE, bare[0].actE);
}

TEST(SatFeature, FindsTurnedFacesWithTheirRollAngle) {
  vpf_SatDetector detector = WrappedDetector(true);
  ASSERT_TRUE(detector.setRollRange(-90, 180));
  const std::vector<vde_DetInfo> upright = Faces(detector, Picture(2));
  const std::vector<vde_DetInfo> turned = Faces(detector, Picture(2, true));
  ASSERT_EQ(upright.size(), 1u);
  ASSERT_EQ(turned.size(), 1u);
  EXPECT_EQ(upright[0].rollE, 0);
  EXPECT_EQ(std::fabs(turned[0].rollE), 90);
  // Without the range the turned face is not found.
  EXPECT_TRUE(detector.setRollRange(0, 0));
  EXPECT_TRUE(Faces(detector, Picture(2, true)).empty());
  EXPECT_FALSE(SampleDetector().setRollRange(-90, 180));
}

TEST(SatFeature, KeepsTheRollAnglesStrictlyInsideTheRange) {
  vpf_SatFeature feature;
  auto& features = feature.mainFeatureRefE.create<ebs_ObjectArr>();
  for (int i = 0; i < 3; ++i) features.append(SampleDetector().featureE);
  const vpf_SatScanner scanner;
  scanner.assign(Picture(1), ets_IntRect());
  vde_DetInfoArr detections;
  vde_DetInfo best;
  feature.scanScale(scanner, -45, 90, 0.25f, 0, detections, best);
  EXPECT_EQ(feature.rollAngles(), ebs_FloatArr({-30, 0, 30}));
  feature.scanScale(scanner, 0, 0, 0.25f, 0, detections, best);
  EXPECT_EQ(feature.rollAngles(), ebs_FloatArr({0}));

  vpf_SatFeature single;
  single.mainFeatureRefE = SampleDetector().featureE;
  EXPECT_TOOLKIT_ERROR(single.scanScale(scanner, 0, 10, 0.25f, 0, detections, best),
                       "not configured for roll handling");

  vpf_SatFeature empty;
  empty.preFeatureRefE = SampleDetector().featureE;
  EXPECT_EQ(ErrorOf([&] { empty.mirrorX(); }),
            "ert_Error vpf_SatFeature::mirrorX(): no main feature");
}

// Roll features for 0, 30 and 60 degrees: four upright windows on pixels of grey 200, and one
// stronger window at roll 30 on the pixel of grey 220 beside them, overlapping them all.
vpf_SatFeature RollWindows() {
  vpf_SatFeature feature;
  auto& features = feature.mainFeatureRefE.create<ebs_ObjectArr>();
  features.append(CornerFeature(200, 50));
  features.append(CornerFeature(220, 90));
  features.append(CornerFeature(0, 90));  // no pixel is black
  return feature;
}

eim_ByteImage RollWindowsPicture() {
  eim_ByteImage image(40, 40);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.row(y)[x] = 100;
  }
  for (const auto& [x, y] : {std::pair(10, 10), {11, 10}, {10, 11}, {11, 11}}) {
    image.row(y)[x] = 200;
  }
  image.row(12)[12] = 220;
  return image;
}

// Overlapping windows merge whatever their roll: the strongest takes them, adding the hits of its
// own roll only, so the upright windows count for nothing once the turned one has taken them.
TEST(SatFeature, TheStrongestWindowTakesOverlappingWindowsOfOtherRolls) {
  const vpf_SatFeature feature = RollWindows();
  vpf_SatScanner scanner;
  scanner.patchWidthE = scanner.patchHeightE = 8;
  scanner.assign(RollWindowsPicture(), ets_IntRect());
  vde_DetInfoArr detections;
  vde_DetInfo best;
  best.actE = -FLT_MAX;
  feature.scanScale(scanner, 0, 30, 0.25f, 0, detections, best);
  ASSERT_EQ(feature.rollAngles(), ebs_FloatArr({0, 30}));
  ASSERT_EQ(detections.size(), 1);
  EXPECT_EQ(detections[0].rollE, 30);
  EXPECT_EQ(detections[0].hitE, 1);
  EXPECT_EQ(detections[0].ulsE, ets_Float3DVec(12, 12, 1));

  // The detector scanning that one scale: a face needs as many hits as the limit asks.
  vpf_SatDetector detector;
  detector.featureE = RollWindows();
  detector.borderWidthE = detector.borderHeightE = 0;
  detector.maxDefScaleE = 1;
  ASSERT_TRUE(detector.setRollRange(0, 30));
  for (const auto& [hitLimit, faces] : {std::pair(1, 1u), {2, 0u}, {4, 0u}}) {
    detector.hitLimitE = hitLimit;
    const std::vector<vde_DetInfo> found = Faces(detector, RollWindowsPicture());
    ASSERT_EQ(found.size(), faces) << "hit limit " << hitLimit;
    if (faces > 0) {
      EXPECT_EQ(found[0].rollE, 30);
    }
  }
}

TEST(SatFeature, ACoarsePassThatNeverPassesEvaluatesNothing) {
  vpf_SatFeature feature;
  feature.mainFeatureRefE = SampleDetector().featureE;
  feature.preFeatureRefE = SampleDetector().featureE;
  feature.preScanStrideE = 2;
  feature.preScanActivityE = 1e9f;
  const vpf_SatScanner scanner;
  scanner.assign(Picture(1), ets_IntRect());
  vde_DetInfoArr detections;
  vde_DetInfo best;
  best.actE = -FLT_MAX;
  feature.scanScale(scanner, 0, 0, 0.25f, 0, detections, best);
  EXPECT_EQ(detections.size(), 0);
  EXPECT_EQ(best.actE, -FLT_MAX);
  feature.preScanActivityE = -2;  // below any rejection
  feature.scanScale(scanner, 0, 0, 0.25f, 0, detections, best);
  EXPECT_GT(detections.size(), 0);

  std::string text = TextOf(feature);
  text.replace(text.find("pre feature ref =   ebs_ObjectRef"), std::string::npos,
               "pre feature ref = NULL\nmain feature ref = NULL\nroll estimator ref = NULL\n");
  EXPECT_TOOLKIT_ERROR(Parse<vpf_SatFeature>(text), "preScanStrideE > 1 but no pre feature");
}

TEST(SatFeature, CompactFeaturesSurviveANewRange) {
  vpf_SatDetector detector = WrappedDetector(false);
  detector.compactFeaturesE = true;
  const eim_ByteImage image = Picture(2);
  ASSERT_EQ(Faces(detector, image).size(), 1u);
  detector.setRange(15, 30);
  const std::vector<vde_DetInfo> faces = Faces(detector, image);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_NEAR(faces[0].ulsE.z, 2, 0.3f);
  const auto& wrapper = detector.featureE.object<vpf_SatFeature>();
  EXPECT_STREQ(wrapper.mainFeatureRefE->className(), "vpf_CompactRectFeature");
}

TEST(SatFeature, CompactsRectangleFeaturesAndRefusesOtherSingleFeatures) {
  const vpf_SatDetector detector = SampleDetector();
  const auto& rectFeature = detector.featureE.object<vpf_RectFeature>();
  const vpf_CompactRectFeature compactFeature(rectFeature);
  const CornerFeature cornerFeature(1, 1);
  const ebs_Object* rect = &rectFeature;
  const ebs_Object* compactRect = &compactFeature;
  const ebs_Object* corner = &cornerFeature;
  struct Case {
    std::vector<const ebs_Object*> main;  // one feature, or more as a list
    bool list;
    std::vector<std::string> classes;  // after compaction; none: refused
  };
  const Case cases[] = {
      {{rect}, false, {"vpf_CompactRectFeature"}},
      {{compactRect}, false, {"vpf_CompactRectFeature"}},
      {{corner}, false, {}},
      {{rect, corner, compactRect},
       true,
       {"vpf_CompactRectFeature", "CornerFeature", "vpf_CompactRectFeature"}},
  };
  for (const Case& c : cases) {
    vpf_SatFeature feature;
    if (c.list) {
      auto& list = feature.mainFeatureRefE.create<ebs_ObjectList>();
      for (const ebs_Object* element : c.main) list.append(*element);
    } else {
      feature.mainFeatureRefE = *c.main[0];
    }
    if (c.classes.empty()) {
      EXPECT_TOOLKIT_ERROR(feature.compact(), "cannot convert class 'CornerFeature&'");
      continue;
    }
    feature.compact();
    std::vector<std::string> classes;
    if (const auto* arr = feature.mainFeatureRefE.as<ebs_ObjectArr>()) {
      for (int32_t i = 0; i < arr->size(); ++i) classes.push_back(arr->objectPtr(i)->className());
    } else {
      classes.push_back(feature.mainFeatureRefE->className());
    }
    EXPECT_EQ(classes, c.classes) << c.main[0]->className();
  }
}

TEST(SatFeature, TakesTheGraphAndFeatureOfANamedDetector) {
  const std::string detector = samples::SampleFaceDetectorText();
  const vpf_SatFeature feature = Parse<vpf_SatFeature>(
      "vpf_SatFeature 1.01\npre scan stride = 1\npre scan activity = 0\ngraph ref = ebs_ObjectRef "
      "to " +
      detector + "pre feature ref = NULL\nmain feature ref = ebs_ObjectRef to " + detector +
      "roll estimator ref = NULL\n");
  EXPECT_EQ(feature.graph().nodeCount(), 2);
  EXPECT_NE(feature.mainFeatureRefE.as<vpf_RectFeature>(), nullptr);
}

TEST(RollEstimator, ReportsAnglesFromMinus180To180) {
  vpf_RollEstimator estimator;
  estimator.featureArrE.append(SampleDetector().featureE);
  const vpf_SatScanner scanner;
  scanner.assign(Picture(1, true), ets_IntRect());
  float activity = 0;
  EXPECT_EQ(scanner.angDeg(estimator, 0, 0, -90, 90, &activity), -90);
  EXPECT_EQ(scanner.angDeg(estimator, 0, 0, 180, 90, &activity), -180);
  EXPECT_TOOLKIT_ERROR(scanner.angDeg(estimator, 1000, 0, 0, 90), "out of range");
}

}  // namespace
}  // namespace pictor
