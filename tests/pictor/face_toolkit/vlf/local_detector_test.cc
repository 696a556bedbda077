// The local detector returns its nodes to planted landmarks, keeps or drops the ones it does not
// find, and refuses models whose features do not fit its scan nodes.
#include "pictor/face_toolkit/vlf/local_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vlf/rect_feature.h"
#include "tests/pictor/face_toolkit/vlf/planted.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
using test_support::Parse;
using test_support::TextOf;
namespace {

// Four landmarks in the reference frame, and the face in the image: 1.5 times as large, moved by
// (30, 20).
const ets_Float2DVec kReference[] = {{20, 20}, {60, 20}, {40, 50}, {40, 70}};
constexpr float kFaceScale = 1.5f;
const ets_Float2DVec kFaceOffset(30, 20);

ets_Float2DVec InImage(const ets_Float2DVec& p) { return p * kFaceScale + kFaceOffset; }

// Spots of 6 reference pixels on the landmarks that are present.
eim_ByteImage FaceImage(int32_t missing = -1) {
  std::vector<PlantedBox> spots;
  for (int32_t i = 0; i < 4; ++i) {
    if (i == missing) continue;
    const ets_Float2DVec p = InImage(kReference[i]);
    spots.push_back({p.x, p.y, 6 * kFaceScale, 6 * kFaceScale});
  }
  return PlantedImage(160, 160, spots);
}

// The landmarks as a rough finder gives them: all moved by (5, -4).
egp_SpatialGraph RoughGraph() {
  egp_SpatialGraph graph;
  for (int32_t i = 0; i < 4; ++i) {
    const ets_Float2DVec p = InImage(kReference[i]) + ets_Float2DVec(5, -4);
    graph.appendNode(i, {p.x, p.y, 0});
  }
  return graph;
}

vlf_TestBoxFeature SpotFeature() {
  vlf_TestBoxFeature feature(12, 12, 6, 6);
  feature.thresholdE = 100;
  feature.specsE.tiltE = 10;
  feature.specsE.panE = -20;
  return feature;
}

vlf_LocalDetector Detector() {
  vlf_LocalDetector detector;
  detector.patchSizeE = {12, 12};
  detector.scanWidthE = detector.scanHeightE = 10;
  egp_SpatialGraph reference;
  ebs_ObjectList features;
  const vlf_TestBoxFeature feature = SpotFeature();
  for (int32_t i = 0; i < 4; ++i) {
    reference.appendNode(i, {kReference[i].x, kReference[i].y, 0});
    detector.tagsE.append(ebs_String(std::string("node ") + char('a' + i)));
    detector.scanNodesE.append(kReference[i]);
    features.append(ebs_ObjectRef(feature));
  }
  detector.refGraphE = reference;
  detector.featureArrE = features;
  return detector;
}

void ExpectOnLandmark(const egp_SpatialGraph& graph, int32_t id, const ets_Float2DVec& at,
                      float tolerance = 1) {
  const egp_SpatialNode* node = graph.findNode(id);
  ASSERT_NE(node, nullptr) << id;
  EXPECT_NEAR(node->posE.x, at.x, tolerance) << id;
  EXPECT_NEAR(node->posE.y, at.y, tolerance) << id;
}

TEST(LocalDetector, ReturnsItsNodesToPlantedLandmarks) {
  const eim_ByteImage image = FaceImage();
  for (const int32_t stride : {1, 3}) {
    vlf_LocalDetector detector = Detector();
    detector.strideE = stride;
    detector.denseConfThrE = 1.5f;  // a window that passed a stage
    egp_SpatialGraph found;
    const float confidence = detector.process(image, RoughGraph(), found);
    SCOPED_TRACE(testing::Message() << "stride " << stride);
    ASSERT_EQ(found.nodeCount(), 4);
    for (int32_t i = 0; i < 4; ++i) ExpectOnLandmark(found, i, InImage(kReference[i]));

    // The confidence from the votes of the (all detected) nodes.
    const ebs_FloatArr votes = detector.confidences();
    ASSERT_EQ(votes.size(), 4);
    const double x = 0.002 * (votes[0] + votes[1] + votes[2] + votes[3]) / 4;
    EXPECT_NEAR(confidence, std::tanh(x / 2), 1e-6);
    EXPECT_GT(confidence, 0);
  }
}

TEST(LocalDetector, KeepsOrDropsALandmarkThatIsNotThere) {
  const eim_ByteImage image = FaceImage(3);
  const egp_SpatialGraph rough = RoughGraph();

  // Kept at the expected place: where the rough graph had it.
  vlf_LocalDetector kept = Detector();
  kept.resetUndetectedPositionsE = true;
  egp_SpatialGraph found;
  kept.process(image, rough, found);
  for (int32_t i = 0; i < 3; ++i) ExpectOnLandmark(found, i, InImage(kReference[i]));
  ExpectOnLandmark(found, 3, {rough.node(3).posE.x, rough.node(3).posE.y}, 0.5f);

  // Dropped from the fit: the other three carry it along with the face.
  vlf_LocalDetector dropped = Detector();
  dropped.process(image, rough, found);
  for (int32_t i = 0; i < 4; ++i) ExpectOnLandmark(found, i, InImage(kReference[i]), 1.5f);
  EXPECT_LT(dropped.confidences()[3], dropped.confidences()[0]);
}

TEST(LocalDetector, AnOutlierLosesItsDetection) {
  // A second spot pulls node a far off its neighbours' fit.
  std::vector<PlantedBox> spots;
  for (int32_t i = 0; i < 4; ++i) {
    const ets_Float2DVec p =
        InImage(kReference[i]) + (i == 0 ? ets_Float2DVec(9, 9) : ets_Float2DVec());
    spots.push_back({p.x, p.y, 9, 9});
  }
  const eim_ByteImage image = PlantedImage(160, 160, spots);
  vlf_LocalDetector detector = Detector();
  detector.resetUndetectedPositionsE = true;
  detector.outlierDistanceE = 2;
  egp_SpatialGraph found;
  detector.process(image, RoughGraph(), found);
  // Node a goes back to where the rough graph put it.
  ExpectOnLandmark(found, 0, {RoughGraph().node(0).posE.x, RoughGraph().node(0).posE.y}, 0.5f);
}

TEST(LocalDetector, KeepsInputNodesAndTakesItsPoseFromTheSpecs) {
  const eim_ByteImage image = FaceImage();
  egp_SpatialGraph rough = RoughGraph();
  rough.appendNode(9, {5, 6, 0});
  rough.principalMatE = vde_poseMat(ets_Float3DVec(30, 30, 30), vde_CONVENTION_0);
  vlf_LocalDetector detector = Detector();
  detector.keepInputNodesE = true;
  egp_SpatialGraph found;
  detector.process(image, rough, found);
  ASSERT_EQ(found.nodeCount(), 5);
  ExpectOnLandmark(found, 9, {5, 6}, 0);
  const ets_Float3DMat pose = vde_poseMat(ets_Float3DVec(10, -20, 0), vde_CONVENTION_0);
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(found.principalMatE.m[r][c], pose.m[r][c]);
  }
  EXPECT_EQ(detector.nominalPose().x, 10);
  EXPECT_EQ(detector.nominalPose().y, -20);
}

TEST(LocalDetector, RefusesFeaturesThatDoNotFitTheScanNodes) {
  const eim_ByteImage image = FaceImage();
  egp_SpatialGraph found;

  vlf_LocalDetector shortList = Detector();
  ebs_ObjectList three;
  for (int32_t i = 0; i < 3; ++i) three.append(ebs_ObjectRef(SpotFeature()));
  shortList.featureArrE = three;
  EXPECT_TOOLKIT_ERROR(shortList.process(image, RoughGraph(), found),
                       "3 features for 4 scan nodes");

  vlf_LocalDetector large = Detector();
  large.patchSizeE = {10, 12};
  EXPECT_TOOLKIT_ERROR(large.process(image, RoughGraph(), found), "exceeds the patch size");
  // Mended, the next call takes the features again.
  large.patchSizeE = {12, 12};
  EXPECT_GT(large.process(image, RoughGraph(), found), 0);
  // Set after a call, the window, the stride and the nodes are checked as well.
  large.patchSizeE = {10, 12};
  EXPECT_TOOLKIT_ERROR(large.process(image, RoughGraph(), found), "exceeds the patch size");
  large.patchSizeE = {12, 12};
  large.strideE = 0;
  EXPECT_TOOLKIT_ERROR(large.process(image, RoughGraph(), found), "stride 0");
  large.strideE = 1;
  large.scanNodesE.append({3, 4});
  EXPECT_TOOLKIT_ERROR(large.process(image, RoughGraph(), found), "4 features for 5 scan nodes");

  // Binary data whose tags and positions differ in number is refused.
  vlf_LocalDetector untagged;
  untagged.tagsE.append("eye");
  untagged.tagsE.append("extra");
  untagged.scanNodesE.append({3, 4});
  EXPECT_TOOLKIT_ERROR(Parse<vlf_LocalDetector>(test_support::BinaryOf(untagged)),
                       "2 tags for 1 scan nodes");

  vlf_LocalDetector wrong = Detector();
  wrong.featureArrE = egp_SpatialGraph();
  EXPECT_TOOLKIT_ERROR(wrong.process(image, RoughGraph(), found),
                       "featureArrE contains wrong object (egp_SpatialGraph)");
  vlf_LocalDetector mapped = Detector();
  mapped.shapeMapE = egp_SpatialGraph();
  EXPECT_TOOLKIT_ERROR(mapped.process(image, RoughGraph(), found),
                       "wrong shape map attached (egp_SpatialGraph)");
  // The shape map is looked at once the landmarks are searched: their votes are kept.
  EXPECT_EQ(mapped.confidences().size(), 4);
  vlf_LocalDetector still = Detector();
  still.strideE = 0;
  EXPECT_TOOLKIT_ERROR(still.process(image, RoughGraph(), found), "stride 0");

  const vlf_LocalDetector detector = Detector();
  EXPECT_EQ(detector.feature(ebs_String("node c")).patchWidth(), 12);
  EXPECT_TOOLKIT_ERROR(detector.feature(ebs_String("chin")), "could not find tag 'chin'");
  EXPECT_TOOLKIT_ERROR(vlf_LocalDetector().specs(), "detector has no features");
}

TEST(LocalDetector, ReadsOldDataWithoutStrideAndTheScanDataForm) {
  vlf_CompactRectFeature feature;
  feature.patchWidthE = feature.patchHeightE = 12;
  vlf_LocalDetector stored;
  stored.tagsE.append("eye");
  stored.scanNodesE.append({3, 4});
  ebs_ObjectList features;
  features.append(ebs_ObjectRef(feature));
  stored.featureArrE = features;
  std::string text = TextOf(stored);
  EXPECT_EQ(Parse<vlf_LocalDetector>(text).scanNodesE[0].y, 4);
  EXPECT_EQ(TextOf(Parse<vlf_LocalDetector>(test_support::BinaryOf(stored))), text);

  for (const char* label : {"stride =", "dense conf thr ="}) {
    const size_t at = text.find(label);
    text.erase(at, text.find('\n', at) + 1 - at);
  }
  text.replace(text.find("1.01"), 4, "1.00");
  const auto old = Parse<vlf_LocalDetector>(text);
  EXPECT_EQ(old.strideE, 1);
  EXPECT_EQ(old.denseConfThrE, 0);

  // The older node list: a feature per entry, here taken by tag from another detector.
  const size_t begin = text.find("scan nodes:");
  const size_t end = text.find("stage base");
  text.replace(begin, end - begin,
               "scan data:\n\"nose\" ( 7, 8 )\n\"eye\" ( 1, 2 ) feature = " + TextOf(stored) +
                   "end_of_data\n");
  const auto converted = Parse<vlf_LocalDetector>(text);
  ASSERT_EQ(converted.scanNodesE.size(), 2);
  EXPECT_EQ(converted.tagsE[1], ebs_String("eye"));
  EXPECT_EQ(converted.scanNodesE[1].x, 1);
  const auto& list = converted.featureArrE.object<ebs_ObjectList>();
  ASSERT_EQ(list.size(), 2);
  EXPECT_FALSE(list.objectPtr(0));
  EXPECT_EQ(list.object<vlf_Feature>(1).patchWidth(), 12);
}

}  // namespace
}  // namespace pictor
