#include "pictor/face_toolkit/vpf/local_detector.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vpf/eigen_shape_map.h"
#include "pictor/face_toolkit/vpf/rect_feature.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using samples::GreyImage;

egp_SpatialGraph Eyes(float x1, float y1, float x2, float y2) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {x1, y1, 0});
  graph.appendNode(1, {x2, y2, 0});
  return graph;
}

// An 8 x 8 window that answers the more, the darker its centre 4 x 4 is than the whole window,
// in units of the window's deviation.
vpf_RectFeature DarkCentre() {
  vpf_RectFeature feature;
  feature.patchWidthE = feature.patchHeightE = 8;
  feature.tblSizeE = 64;
  feature.idxArrE = ebs_ShortArr({0, 8, 72, 80, 20, 24, 56, 60});
  feature.cntArrE = ebs_ShortArr({2});
  feature.wgtArrE = ebs_FloatArr({16.0f / 64, -16.0f / 16});
  feature.thrArrE = ebs_FloatArr({0});
  for (int b = 0; b < 64; ++b) feature.actArrE.append(static_cast<float>(b));
  return Parse<vpf_RectFeature>(TextOf(feature));
}

vpf_LocalDetector EyeDetector() {
  vpf_LocalDetector detector;
  detector.patchWidthE = detector.patchHeightE = 8;
  detector.scanWidthE = detector.scanHeightE = 8;
  detector.refGraphE = Eyes(7, 9, 17, 9);
  ebs_ObjectArr features;
  features.append(ebs_ObjectRef(DarkCentre()));
  features.append(ebs_ObjectRef(DarkCentre()));
  detector.featureArrE = features;
  detector.scanNodesE = ege_Cluster2D{{7, 9}, {17, 9}};
  detector.nodeNameArrE = {"left eye", "right eye"};
  detector.nodeLabelArrE = {"", ""};
  detector.nodeInfoArrE = {"", ""};
  detector.minContrastE = 1;
  return Parse<vpf_LocalDetector>(BinaryOf(detector));
}

// A face of scale 2 whose eyes lie at (54, 58) and (74, 58).
eim_ByteImage FacePicture() {
  GreyImage picture(140, 120, 90);
  samples::DrawFace(picture, 40, 40, 2);
  samples::AddNoise(picture, 3, 9);
  eim_ByteImage image(picture.width, picture.height);
  std::copy(picture.pixels.begin(), picture.pixels.end(), image.data());
  return image;
}

void ExpectEyes(const egp_SpatialGraph& graph, float tolerance) {
  EXPECT_NEAR(graph.findNode(0)->posE.x, 54, tolerance);
  EXPECT_NEAR(graph.findNode(0)->posE.y, 58, tolerance);
  EXPECT_NEAR(graph.findNode(1)->posE.x, 74, tolerance);
  EXPECT_NEAR(graph.findNode(1)->posE.y, 58, tolerance);
}

TEST(PatchLandmarks, PullADisplacedGraphBackOntoTheEyes) {
  for (bool compact : {false, true}) {
    for (bool weighted : {false, true}) {
      SCOPED_TRACE(compact);
      SCOPED_TRACE(weighted);
      vpf_LocalDetector detector = EyeDetector();
      detector.compactFeaturesE = compact;
      detector.weightedPositionE = weighted;
      detector.refPoseE = ets_Float3DVec(0, 10, 0);
      for (const egp_SpatialGraph& start : {Eyes(57, 55, 77, 55), Eyes(51, 60, 71, 60)}) {
        egp_SpatialGraph graph = start;
        const float confidence = detector.process(FacePicture(), graph, graph);
        ExpectEyes(graph, 1.5f);
        EXPECT_GT(confidence, 0.5f);
        EXPECT_EQ(detector.actArr().size(), 2);
        EXPECT_EQ(detector.nominalPose(), ets_Float2DVec(0, 10));
      }
    }
  }
}

TEST(PatchLandmarks, CompactsTheModelAndScansARegionAsWideAsTheWindow) {
  vpf_LocalDetector detector = EyeDetector();
  detector.compactFeaturesE = true;
  egp_SpatialGraph graph = Eyes(54, 58, 74, 58);
  detector.process(FacePicture(), graph, graph);
  const auto& features = detector.featureArrE.object<ebs_ObjectCollection>();
  ASSERT_EQ(features.size(), 2);
  EXPECT_NE(ebs_cast<vpf_CompactRectFeature>(features.objectPtr(0).get()), nullptr);
  EXPECT_NE(TextOf(detector).find("vpf_CompactRectFeature"), std::string::npos);

  // Without a scan range each node is judged by the one window at its expected place.
  detector = EyeDetector();
  detector.scanWidthE = detector.scanHeightE = 0;
  graph = Eyes(54, 58, 74, 58);
  detector.process(FacePicture(), graph, graph);
  for (const float activity : detector.actArr()) {
    EXPECT_GE(activity, -1);
    EXPECT_LE(activity, 1);
  }
}

TEST(PatchLandmarks, ACollectionOfDetectorsBecomesOne) {
  vpf_LocalDetector left = EyeDetector();
  vpf_LocalDetector right = EyeDetector();
  left.dropUnnamedNodes();
  left.nodeNameArrE[1] = "-";
  right.nodeNameArrE[0] = "-";
  ebs_ObjectList detectors;
  detectors.append(ebs_ObjectRef(Parse<vpf_LocalDetector>(TextOf(left))));
  detectors.append(ebs_ObjectRef(Parse<vpf_LocalDetector>(TextOf(right))));
  EXPECT_EQ(detectors.object<vpf_LocalDetector>(0).scanNodesE.size(), 1);

  const vpf_LocalDetector both(static_cast<const ebs_Object&>(detectors));
  EXPECT_EQ(both.scanNodesE.size(), 2);
  EXPECT_EQ(both.nodeNameArrE[1], ebs_String("right eye"));
  egp_SpatialGraph graph = Eyes(57, 55, 77, 55);
  both.process(FacePicture(), graph, graph);
  ExpectEyes(graph, 1.5f);

  vpf_LocalDetector wider = EyeDetector();
  wider.scanWidthE = 10;
  vpf_LocalDetector target = EyeDetector();
  EXPECT_TOOLKIT_ERROR(target.merge(wider), "scanWidthE differs");
  EXPECT_EQ(target.scanNodesE.size(), 2);
  EXPECT_TOOLKIT_ERROR(target.create(ebs_ObjectList()), "array is empty");
  ebs_ObjectList strangers;
  strangers.append(ebs_ObjectRef(Eyes(0, 0, 1, 1)));
  EXPECT_TOOLKIT_ERROR(target.create(strangers), "invalid detector in array (egp_SpatialGraph)");
}

TEST(PatchLandmarks, KeepInputNodesAndRefuseWhatDoesNotFit) {
  vpf_LocalDetector detector = EyeDetector();
  detector.keepInputNodesE = true;
  egp_SpatialGraph graph = Eyes(57, 55, 77, 55);
  graph.appendNode(9, {60, 80, 0});
  egp_SpatialGraph out;
  detector.process(FacePicture(), graph, out);
  ASSERT_NE(out.findNode(9), nullptr);
  EXPECT_EQ(out.findNode(9)->posE, ets_Float3DVec(60, 80, 0));

  detector = EyeDetector();
  detector.compactFeaturesE = true;
  detector.minContrastE = 0.5f;
  EXPECT_TOOLKIT_ERROR(detector.process(FacePicture(), graph, out),
                       "minContrastE < 1.0When using compact features");
  detector = EyeDetector();
  detector.shapeMapE = Eyes(0, 0, 1, 1);
  EXPECT_TOOLKIT_ERROR(detector.process(FacePicture(), graph, out),
                       "wrong shape map attached (egp_SpatialGraph)");
  // Past these the window's pixel count and the sub-image's margins would leave 32 bits.
  for (int32_t vpf_LocalDetector::*size :
       {&vpf_LocalDetector::patchWidthE, &vpf_LocalDetector::scanHeightE}) {
    detector = EyeDetector();
    detector.*size = 1100000000;
    EXPECT_TOOLKIT_ERROR(detector.process(FacePicture(), graph, out), "window of");
  }
}

TEST(PatchLandmarks, TheShapeMapKeepsTheMeanShapeAlongItsDroppedComponents) {
  vpf_LocalDetector detector = EyeDetector();
  vpf_EigenShapeMap shape;
  shape.refGraphE = Eyes(7, 9, 17, 9);
  shape.avgE = ets_FloatVec({7, 9, 17, 9});
  // One component: the eyes moving apart along x.
  shape.eigenMatE = ets_FloatMat({ets_FloatVec({-0.70710678f, 0, 0.70710678f, 0})});
  shape.subDimE = 1;
  detector.shapeMapE = shape;
  egp_SpatialGraph graph = Eyes(57, 55, 77, 55);
  detector.process(FacePicture(), graph, graph);
  // The eyes stay level, as the mean shape has them.
  EXPECT_NEAR(graph.findNode(0)->posE.y, graph.findNode(1)->posE.y, 0.01f);
  ExpectEyes(graph, 2.0f);
}

TEST(PatchLandmarks, TheOldLayoutsPrincipalComponentsBecomeTheShapeMap) {
  vpf_LocalDetector detector = EyeDetector();
  ebs_ObjectSet model;
  model.set(515, ets_FloatMat({ets_FloatVec({-0.70710678f, 0, 0.70710678f, 0})}));
  model.set(516, ets_FloatVec({7, 9, 17, 9}));
  model.set(2, Eyes(7, 9, 17, 9));
  detector.shapeMapE = model;
  // The layout of 1.01: the model and its dimension in the shape map's place, no pose.
  std::string text = TextOf(detector);
  text.replace(text.find("1.03"), 4, "1.01");
  text.replace(text.find("shape map ="), 11, "pca map =");
  text.insert(text.find("nodes ="), "dim pca sub space = 1\n");
  text.erase(text.find("ref pose ="));
  const vpf_LocalDetector old = Parse<vpf_LocalDetector>(text);
  const auto& shape = old.shapeMapE.object<vpf_EigenShapeMap>();
  EXPECT_EQ(shape.subDimE, 1);
  EXPECT_EQ(shape.avgE, ets_FloatVec({7, 9, 17, 9}));
  EXPECT_EQ(shape.refGraphE.nodeCount(), 2);
  egp_SpatialGraph graph = Eyes(57, 55, 77, 55);
  old.process(FacePicture(), graph, graph);
  EXPECT_NEAR(graph.findNode(0)->posE.y, graph.findNode(1)->posE.y, 0.01f);
}

TEST(PatchLandmarks, AModuleFileMayHoldTheDetectorsToCombine) {
  vpf_LocalDetector left = EyeDetector();
  vpf_LocalDetector right = EyeDetector();
  left.nodeNameArrE[1] = "-";
  right.nodeNameArrE[0] = "-";
  ebs_ObjectList detectors;
  detectors.append(ebs_ObjectRef(left));
  detectors.append(ebs_ObjectRef(right));
  const std::string text = "vpf_LocalDetector 1.03\n" + TextOf(detectors) +
                           "weighted position = true\n"
                           "reset undetected positions = false\n"
                           "keep input nodes = true\n"
                           "compact features = false\n"
                           "min contrast = 1\n"
                           "shape map = ebs_ObjectRef to NULL\n"
                           "ref pose = ( 5, 0, 0 )\n";
  const vpf_LocalDetector both = Parse<vpf_LocalDetector>(text);
  EXPECT_EQ(both.scanNodesE.size(), 2);
  EXPECT_TRUE(both.weightedPositionE);
  EXPECT_TRUE(both.keepInputNodesE);
  EXPECT_EQ(both.refPoseE, ets_Float3DVec(5, 0, 0));
  egp_SpatialGraph graph = Eyes(57, 55, 77, 55);
  both.process(FacePicture(), graph, graph);
  ExpectEyes(graph, 1.5f);
  // Written back, it is one detector.
  EXPECT_EQ(TextOf(Parse<vpf_LocalDetector>(TextOf(both))), TextOf(both));
}

}  // namespace
}  // namespace pictor
