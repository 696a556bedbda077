#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vpf/pose_feature.h"
#include "pictor/face_toolkit/vpf/pyramid_sat_detector.h"
#include "pictor/face_toolkit/vpf/rect_feature.h"
#include "pictor/face_toolkit/vpf/sat_detector.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

vpf_PyramidSatDetector PoseDetector(bool mirrored = false) {
  std::string text = samples::SamplePoseDetectorText();
  if (mirrored) text.replace(text.find("mirror X flag = false"), 21, "mirror X flag = true");
  return Parse<vpf_PyramidSatDetector>(text);
}

eim_ByteImage FacePicture(float x, float y, float scale) {
  samples::GreyImage grey(140, 120, 90);
  samples::DrawFace(grey, x, y, scale);
  samples::AddNoise(grey, 10, 5);
  eim_ByteImage image(grey.width, grey.height);
  std::copy(grey.pixels.begin(), grey.pixels.end(), image.data());
  return image;
}

// The picture turned clockwise by quarter turns.
eim_ByteImage TurnedRight(const eim_ByteImage& image, int quarters) {
  eim_ByteImage turned = image;
  for (int q = 0; q < quarters; ++q) {
    const int32_t w = turned.width(), h = turned.height();
    eim_ByteImage next(h, w);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) next.data()[x * h + (h - 1 - y)] = turned.data()[y * w + x];
    }
    turned = next;
  }
  return turned;
}

std::vector<vde_DetInfo> Positive(const vde_DetInfoArr& detections) {
  std::vector<vde_DetInfo> faces;
  for (const vde_DetInfo& detection : detections) {
    if (detection.actE > 0) faces.push_back(detection);
  }
  return faces;
}

// The activity back from a confidence tanh(activity / 200).
double ActivityOf(float confidence) { return 200 * std::atanh(static_cast<double>(confidence)); }

TEST(PoseDetector, FindsTheFaceOnceForEachPoseWithTheClassifiersWeight) {
  vpf_PyramidSatDetector detector = PoseDetector();
  ebs_ObjectList graphs;
  graphs.append(ebs_ObjectRef(egp_SpatialGraph()));  // someone else's
  detector.setGraphId(0, graphs);
  ASSERT_EQ(detector.channelCount(), 1);
  ASSERT_EQ(graphs.size(), 3);

  detector.setChannelParameter(0, 20, 1000);
  vde_DetInfoArr detections;
  detector.pyramidProcess(0, FacePicture(30, 25, 2.5f), ets_IntRect(), detections);
  const std::vector<vde_DetInfo> faces = Positive(detections);
  ASSERT_EQ(faces.size(), 2u);
  const vde_DetInfo& frontal = faces[0].panE == 0 ? faces[0] : faces[1];
  const vde_DetInfo& turned = faces[0].panE == 0 ? faces[1] : faces[0];
  EXPECT_EQ(turned.panE, 30);
  // Graph ids follow the list that was handed over, classifier by classifier.
  EXPECT_EQ(frontal.gdxE, 1);
  EXPECT_EQ(turned.gdxE, 2);
  EXPECT_EQ(frontal.ulsE, turned.ulsE);
  EXPECT_NEAR(ActivityOf(turned.actE), 0.5 * ActivityOf(frontal.actE), 0.01);
  EXPECT_NEAR(frontal.ulsE.x + 12 * frontal.ulsE.z, 30 + 12 * 2.5, 5);
}

TEST(PoseDetector, AWeightListThatDoesNotFitIsStoredAsOneForEachClassifier) {
  const std::string fitting = "main weight arr =   ebs_FloatArr size = 2 ( 1, 0.5 )";
  std::string text = samples::SamplePoseDetectorText();
  ASSERT_NE(text.find(fitting), std::string::npos);
  text.replace(text.find(fitting), fitting.size(),
               "main weight arr =   ebs_FloatArr size = 1 ( 0.25 )");
  const vpf_PyramidSatDetector detector = Parse<vpf_PyramidSatDetector>(text);
  const std::string written = TextOf(detector);
  EXPECT_NE(written.find("main weight arr =   ebs_FloatArr size = 2 ( 1, 1 )"), std::string::npos)
      << written;
  const auto faces = [](const vpf_PyramidSatDetector& source) {
    vpf_PyramidSatDetector scanning = source;
    ebs_ObjectList graphs;
    scanning.setGraphId(0, graphs);
    scanning.setChannelParameter(0, 20, 1000);
    vde_DetInfoArr detections;
    scanning.pyramidProcess(0, FacePicture(30, 25, 2.5f), ets_IntRect(), detections);
    return Positive(detections);
  };
  const std::vector<vde_DetInfo> found = faces(detector);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NEAR(ActivityOf(found[0].actE), ActivityOf(found[1].actE), 0.01);
  // Written back, the detector reads and scans as before.
  const vpf_PyramidSatDetector again = Parse<vpf_PyramidSatDetector>(written);
  EXPECT_EQ(TextOf(again), written);
  const std::vector<vde_DetInfo> foundAgain = faces(again);
  ASSERT_EQ(foundAgain.size(), found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(foundAgain[i].actE, found[i].actE);
    EXPECT_EQ(foundAgain[i].panE, found[i].panE);
  }
}

TEST(PoseDetector, AMirroredChannelFollowsTheStoredOnes) {
  vpf_PyramidSatDetector detector = PoseDetector(true);
  detector.init();
  ASSERT_EQ(detector.channelCount(), 2);
  const vpf_PoseFeature& stored = *detector.poseChannel(0);
  const vpf_PoseFeature& mirror = *detector.poseChannel(1);
  EXPECT_TRUE(stored.mirrorXFlagE);
  EXPECT_FALSE(mirror.mirrorXFlagE);
  // The eyes change sides and ids: the mirrored left eye is the old right one.
  EXPECT_EQ(mirror.refGraphE.findNode(0)->posE.x, 24 - 17);
  EXPECT_EQ(mirror.refGraphE.findNode(1)->posE.x, 24 - 7);

  ebs_ObjectList graphs;
  for (int32_t channel = 0; channel < 2; ++channel) detector.setGraphId(channel, graphs);
  ASSERT_EQ(graphs.size(), 4);
  vde_DetInfoArr detections;
  detector.setChannelParameter(1, 20, 1000);
  detector.pyramidProcess(1, FacePicture(30, 25, 2.5f), ets_IntRect(), detections);
  const std::vector<vde_DetInfo> faces = Positive(detections);
  ASSERT_EQ(faces.size(), 2u);  // the drawn face is symmetric
  for (const vde_DetInfo& face : faces) {
    EXPECT_TRUE(face.panE == 0 || face.panE == -30) << face.panE;
    EXPECT_GE(face.gdxE, 2);
  }
}

// A mirrored classifier turns by the quarters of the roll that its pose stores, as a whole turn
// less as often as it holds one; a roll beyond any count of turns still mirrors, at once.
TEST(PoseDetector, AMirroredClassifierTurnsAtMostOnceRoundForAnyStoredRoll) {
  const auto faces_of_mirror = [](const std::string& roll, int picture_turns = 0) {
    std::string text = samples::SamplePoseDetectorText();
    text.replace(text.find("mirror X flag = false"), 21, "mirror X flag = true");
    const std::string poses = "( ( 0, 0, 0 ), ( 0, 30, 0 ) )";
    text.replace(text.find(poses), poses.size(),
                 "( ( 0, 0, " + roll + " ), ( 0, 30, " + roll + " ) )");
    vpf_PyramidSatDetector detector = Parse<vpf_PyramidSatDetector>(text);
    detector.init();
    ebs_ObjectList graphs;
    for (int32_t channel = 0; channel < detector.channelCount(); ++channel) {
      detector.setGraphId(channel, graphs);
    }
    detector.setChannelParameter(1, 20, 1000);
    vde_DetInfoArr detections;
    detector.pyramidProcess(1, TurnedRight(FacePicture(30, 25, 2.5f), picture_turns), ets_IntRect(),
                            detections);
    return Positive(detections);
  };
  const std::vector<vde_DetInfo> unturned = faces_of_mirror("0");
  ASSERT_EQ(unturned.size(), 2u);
  // 2 × 1.8e9 / 90 quarters: ten million whole turns.
  const std::vector<vde_DetInfo> turned = faces_of_mirror("1800000000");
  ASSERT_EQ(turned.size(), unturned.size());
  for (size_t i = 0; i < turned.size(); ++i) {
    EXPECT_EQ(turned[i].ulsE, unturned[i].ulsE);
    EXPECT_EQ(turned[i].actE, unturned[i].actE);
  }
  for (const char* roll : {"1e30", "-1e30"}) faces_of_mirror(roll);

  // Each roll turns as the one beside it, which needs fewer than four turns: the count is 2 * roll
  // / 90 truncated, then less its whole turns; a roll beyond any count takes the nearest.
  const std::pair<const char*, const char*> alike[] = {
      {"44.99", "0"},  {"-44.99", "0"}, {"180", "0"},    {"-180", "0"},   {"360", "0"},
      {"45.01", "45"}, {"225", "45"},   {"-135", "45"},  {"-90", "90"},   {"270", "90"},
      {"-270", "90"},  {"89.99", "45"}, {"90.01", "90"}, {"-45", "135"},  {"315", "135"},
      {"-315", "45"},  {"1e30", "135"}, {"-1e30", "0"},  {"-1.8e9", "0"},
  };
  // Each of the four finds the face best on one picture, turned as the classifier is. (The drawn
  // face is nearly symmetric, so the sample classifier also takes it upside down, weakly.)
  std::set<int> pictures;
  for (const char* roll : {"0", "45", "90", "135"}) {
    int best_turns = -1;
    float best = 0;
    for (int turns = 0; turns < 4; ++turns) {
      for (const vde_DetInfo& face : faces_of_mirror(roll, turns)) {
        if (face.actE > best) {
          best = face.actE;
          best_turns = turns;
        }
      }
    }
    ASSERT_NE(best_turns, -1) << roll;
    pictures.insert(best_turns);
  }
  EXPECT_EQ(pictures.size(), 4u);
  for (const auto& [roll, like] : alike) {
    for (int turns = 0; turns < 4; ++turns) {
      const std::vector<vde_DetInfo> faces = faces_of_mirror(roll, turns);
      const std::vector<vde_DetInfo> expected = faces_of_mirror(like, turns);
      ASSERT_EQ(faces.size(), expected.size()) << roll << ", picture turned " << turns;
      for (size_t i = 0; i < faces.size(); ++i) {
        EXPECT_EQ(faces[i].ulsE, expected[i].ulsE) << roll;
        EXPECT_EQ(faces[i].actE, expected[i].actE) << roll;
      }
    }
  }
}

TEST(PoseDetector, OnlyPoseChannelsTakeChannelSettingsAndScan) {
  vpf_PyramidSatDetector detector;
  detector.assignFrom(Parse<vpf_SatDetector>(samples::SampleFaceDetectorText()));
  EXPECT_EQ(detector.patchWidthE, 24);
  detector.init();
  ASSERT_EQ(detector.channelCount(), 1);
  ebs_ObjectList graphs;
  detector.setGraphId(0, graphs);
  detector.setChannelParameter(0, 20, 100);
  EXPECT_EQ(graphs.size(), 0);
  EXPECT_EQ(detector.hitLimitE, 1);
  vde_DetInfoArr detections;
  EXPECT_TOOLKIT_ERROR(
      detector.pyramidProcess(0, FacePicture(30, 25, 2), ets_IntRect(), detections),
      "pyramidProcess( const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA ) "
      "const only support vpf_PoseFeature\n");
  EXPECT_TOOLKIT_ERROR(
      detector.pyramidProcess(5, FacePicture(30, 25, 2), ets_IntRect(), detections),
      "only support vpf_PoseFeature");
  // The whole-image scan works as the single-pose detector's.
  detector.process(FacePicture(30, 25, 2.5f), ets_IntRect(), detections);
  EXPECT_EQ(Positive(detections).size(), 1u);
}

// Whether a feature reference holds only compact rectangle features.
bool AllCompact(const ebs_ObjectRef& reference) {
  if (reference.as<vpf_CompactRectFeature>()) return true;
  const auto* list = reference.as<ebs_ObjectCollection>();
  if (list == nullptr || list->size() == 0) return false;
  for (int32_t i = 0; i < list->size(); ++i) {
    if (!list->objectPtr(i).as<vpf_CompactRectFeature>()) return false;
  }
  return true;
}

TEST(PoseDetector, TheSinglePoseDetectorCompactsAPoseFeatureWhenAsked) {
  const vpf_PyramidSatDetector poses = PoseDetector();
  vpf_SatDetector detector;
  detector.featureE = *poses.poseChannel(0);
  detector.compactFeaturesE = true;
  detector.minContrastE = 1;
  detector.init();
  const auto& pose = detector.featureE.object<vpf_PoseFeature>();
  ASSERT_GT(pose.pyramidFeatureListE.size(), 0);
  for (int32_t i = 0; i < pose.pyramidFeatureListE.size(); ++i) {
    EXPECT_TRUE(
        AllCompact(pose.pyramidFeatureListE.object<vpf_PyramidSatFeature>(i).mainFeatureRefE))
        << i;
  }
}

TEST(PoseDetector, CompactChannelsNeedAContrastLimitOfOneEachTimeTheyAreSetUp) {
  vpf_PyramidSatDetector model = PoseDetector(true);
  model.compactFeaturesE = true;
  model.minContrastE = 0.5f;
  vpf_PyramidSatDetector detector;
  detector = model;  // sets its channels up anew
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_TOOLKIT_ERROR(detector.init(),
                         "void vpf_PyramidSatDetector::setupFeature() const:\nUse of compact "
                         "features but minContrastE < 1.0When using compact features keep the "
                         "contrast limit at or above 1.0 to avoid overflow");
  }
  detector.minContrastE = 1;
  detector.init();
  ASSERT_EQ(detector.channelCount(), 2);  // stored and mirrored
  for (int32_t channel = 0; channel < 2; ++channel) {
    const vpf_PoseFeature& pose = *detector.poseChannel(channel);
    EXPECT_TRUE(
        AllCompact(pose.pyramidFeatureListE.object<vpf_PyramidSatFeature>(0).mainFeatureRefE))
        << channel;
  }
}

TEST(PoseDetector, WithoutAMaximumOnlyTheSmallestFaceIsSet) {
  vpf_PyramidSatDetector detector = PoseDetector();
  // A face of scale 1.5 (eye distance 15) is below a minimum of 20, and found without it.
  vde_DetInfoArr detections;
  detector.setChannelParameter(0, 20, 0);
  detector.pyramidProcess(0, FacePicture(30, 25, 1.5f), ets_IntRect(), detections);
  EXPECT_TRUE(Positive(detections).empty());
  detector.setChannelParameter(0, 10, -1);
  detector.pyramidProcess(0, FacePicture(30, 25, 1.5f), ets_IntRect(), detections);
  EXPECT_EQ(Positive(detections).size(), 2u);
}

// The pyramid detector has one stored form, version 1.06, as the detector has; a later version is
// refused.
TEST(PoseDetector, IsReadAndWrittenAsVersion106Only) {
  const std::string text = samples::SamplePoseDetectorText();
  const auto read = Parse<vpf_PyramidSatDetector>(text);
  const std::string plain = TextOf(read);
  ASSERT_EQ(plain.rfind("vpf_PyramidSatDetector 1.06\n", 0), 0u) << plain;
  EXPECT_EQ(TextOf(Parse<vpf_PyramidSatDetector>(BinaryOf(read))), plain);
  std::string later = text + "dev inset = 1\n";
  later.replace(0, std::strlen("vpf_PyramidSatDetector 1.06"), "vpf_PyramidSatDetector 1.07");
  EXPECT_TOOLKIT_ERROR(
      Parse<vpf_PyramidSatDetector>(later),
      "version number '107' of stream data is newer than version number '106' of class");
}

TEST(PoseDetector, PoseFeaturesNeedPyramidFeatures) {
  vpf_PoseFeature empty;
  EXPECT_TOOLKIT_ERROR(empty.init(),
                       "void vpf_PoseFeature::init() const\n:empty pyramidFeatureList\n");
  ebs_ObjectList graphs;
  EXPECT_TOOLKIT_ERROR(empty.setGraphId(graphs), ":empty pyramidFeatureList");
  vpf_PoseFeature wrong;
  wrong.pyramidFeatureListE.append(ebs_ObjectRef(egp_SpatialGraph()));
  EXPECT_TOOLKIT_ERROR(wrong.init(), ":only vpf_PyramidSatFeature is supported");

  vpf_PyramidSatFeature feature;
  EXPECT_TOOLKIT_ERROR(feature.init(), "no main feature attached");
  // Its window is the main feature's, which it has not got.
  EXPECT_TOOLKIT_ERROR(feature.patchWidth(),
                       "int32 vpf_PyramidSatFeature::patchWidth() const:\nmain feature missing");
  EXPECT_TOOLKIT_ERROR(feature.patchHeight(),
                       "int32 vpf_PyramidSatFeature::patchHeight() const:\nmain feature missing");
  feature.mainFeatureRefE.create<ebs_ObjectArr>();  // no classifier in it
  EXPECT_TOOLKIT_ERROR(feature.patchWidth(), "patchWidth() const:\nmain feature missing");
  feature.mainFeatureRefE = Parse<vpf_SatDetector>(samples::SampleFaceDetectorText()).featureE;
  EXPECT_TOOLKIT_ERROR(feature.init(), "mismatch in main feature size with pose and/or graph");
}

// A pyramid feature of one classifier for a 24 x 20 window whose graph has one node at x = 4.
vpf_PyramidSatFeature NarrowPyramidFeature(float roll) {
  vpf_RectFeature rect;
  rect.patchWidthE = 24;
  rect.patchHeightE = 20;
  vpf_PyramidSatFeature feature;
  feature.mainFeatureRefE = rect;
  feature.mainPoseListE.append(ets_Float3DVec(0, 10, roll));
  egp_SpatialGraph graph;
  graph.appendNode(7, ets_Float3DVec(4, 5, 0));
  feature.mainGraphListE.append(ebs_ObjectRef(graph));
  return feature;
}

TEST(PoseDetector, APyramidFeatureMirrorsIntoTheWindowItsClassifierTurnsTo) {
  // Rolls from 45 degrees turn the mirrored classifier a quarter: its window becomes 20 wide.
  for (const auto& [roll, x] : {std::pair{0.0f, 20.0f}, std::pair{45.0f, 16.0f}}) {
    vpf_PyramidSatFeature feature = NarrowPyramidFeature(roll);
    feature.mirrorX();
    EXPECT_EQ(feature.mainGraphListE.object<egp_SpatialGraph>(0).node(0).posE.x, x) << roll;
    EXPECT_EQ(feature.mainPoseListE[0].y, -10);
  }
  vpf_PoseFeature pose;
  pose.pyramidFeatureListE.append(ebs_ObjectRef(NarrowPyramidFeature(45)));
  pose.refGraphE.appendNode(7, ets_Float3DVec(4, 5, 0));
  pose.mirrorX();
  EXPECT_EQ(pose.refGraphE.node(0).posE.x, 16);
  EXPECT_TOOLKIT_ERROR(vpf_PoseFeature().mirrorX(),
                       "int32 vpf_PoseFeature::patchWidth() const\n:empty pyramidFeatureList");

  // A pre feature that is no single feature is the mirror's refusal, not the preparation's.
  vpf_PyramidSatFeature listed = NarrowPyramidFeature(0);
  listed.preFeatureRefE.create<ebs_ObjectArr>();
  EXPECT_TOOLKIT_ERROR(listed.mirrorX(),
                       " float vpf_PyramidSatFeature::mirrorX() , non rectangle feature detected ");
  vpf_PyramidSatFeature graphless = NarrowPyramidFeature(0);
  graphless.mainGraphListE.size(0);
  EXPECT_TOOLKIT_ERROR(graphless.mirrorX(), "mismatch in main feature size with pose and/or graph");
  EXPECT_EQ(graphless.mainPoseListE[0].y, 10);  // refused before anything changed
}

TEST(PoseDetector, APyramidFeatureTakesTheFeatureOfANamedDetectorOfEitherKind) {
  const vpf_PyramidSatDetector pose = PoseDetector();
  const std::pair<std::string, const char*> detectors[] = {
      {samples::SampleFaceDetectorText(), "vpf_RectFeature"}, {TextOf(pose), "vpf_PoseFeature"}};
  const std::string text = TextOf(NarrowPyramidFeature(0));
  const size_t from = text.find("main feature ref =  ") + 20;
  const size_t to = text.find("main pose list =");
  for (const auto& [detector, feature] : detectors) {
    for (const bool listed : {false, true}) {
      const std::string reference =
          listed ? "ebs_ObjectRef to ebs_ObjectList\nebs_ObjectRef to " + detector + "end_of_list\n"
                 : "ebs_ObjectRef to " + detector;
      const auto read =
          Parse<vpf_PyramidSatFeature>(text.substr(0, from) + reference + text.substr(to));
      const ebs_Object* main = read.mainFeatureRefE.get();
      if (listed) main = read.mainFeatureRefE.object<ebs_ObjectCollection>().objectPtr(0).get();
      EXPECT_STREQ(main->className(), feature) << listed;
    }
  }
}

}  // namespace
}  // namespace pictor
