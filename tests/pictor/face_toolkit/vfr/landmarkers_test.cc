// The landmarker modules and the toolkit graph creator, with stand-in detectors whose moves and
// confidences are known.
#include "pictor/face_toolkit/vfr/landmarkers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/obj_graph.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/vbf/local_detectors.h"
#include "pictor/face_toolkit/vde/local_detectors.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vfr/graph_creator.h"
#include "pictor/face_toolkit/vpf/local_detector.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Moves every node by (2, 1) and answers its confidence.
class ShiftingDetector : public vde_LocalDetector {
  EBS_CLASS(ShiftingDetector, vde_LocalDetector);

 public:
  ShiftingDetector() = default;
  explicit ShiftingDetector(float confidence) : confidenceE(confidence) {}

  using vde_LocalDetector::process;
  float process(const eim_ByteImage&, const egp_SpatialGraph& inGraph,
                egp_SpatialGraph& outGraph) const override {
    outGraph = inGraph;
    outGraph.translate2D(ets_Float2DVec(2, 1));
    return confidenceE;
  }

  float confidenceE = 0.5f;
};

EBS_DEFINE_UNLISTED_CLASS(ShiftingDetector);
void ShiftingDetector::describe(ebs_Schema<Self>& s) { s.copied(&Self::confidenceE); }

// The same for bit-image local detectors: (1, 0) a run.
class ShiftingBitDetector : public vbf_LocalDetector {
  EBS_CLASS(ShiftingBitDetector, vbf_LocalDetector);

 public:
  ShiftingBitDetector() = default;
  explicit ShiftingBitDetector(float confidence) : confidenceE(confidence) {}

  float detect(const eim_ByteImage&, const egp_SpatialGraph& inGraph,
               egp_SpatialGraph& outGraph) const override {
    outGraph = inGraph;
    outGraph.translate2D(ets_Float2DVec(1, 0));
    return confidenceE;
  }

  float confidenceE = 0;
};

EBS_DEFINE_UNLISTED_CLASS(ShiftingBitDetector);
void ShiftingBitDetector::describe(ebs_Schema<Self>& s) { s.copied(&Self::confidenceE); }

// A head turned by 20 degrees of pan.
class FixedPose : public vde_PoseEstimator {
  EBS_CLASS(FixedPose, vde_PoseEstimator);

 public:
  FixedPose() = default;
  void process(const egp_SpatialGraph&, ets_Float3DMat& poseMat) const override {
    poseMat = vde_poseMat(ets_Float3DVec(0, 20, 0), vde_CONVENTION_1);
  }
};

EBS_DEFINE_UNLISTED_CLASS(FixedPose);
void FixedPose::describe(ebs_Schema<Self>&) {}

namespace {

using test_support::ErrorOf;

// Four landmarks of a face: the eyes (ids 0, 1), the nose (2) and the mouth (3).
egp_SpatialGraph Landmarks(float x = 0, float y = 0) {
  egp_SpatialGraph graph;
  graph.appendNode(0, ets_Float3DVec(x + 30, y + 40, 0));
  graph.appendNode(1, ets_Float3DVec(x + 60, y + 40, 0));
  graph.appendNode(2, ets_Float3DVec(x + 45, y + 55, 0));
  graph.appendNode(3, ets_Float3DVec(x + 45, y + 70, 0));
  return graph;
}

epi_CommonDCR FaceCarrier() {
  epi_CommonDCR carrier;
  carrier.setObject(epi_MAIN_BYTE_IMAGE, eim_ByteImage(100, 100));
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, Landmarks());
  carrier.confidence(0.1f);
  carrier.approved(true);
  return carrier;
}

epi_CommonDCR RunModule(const epi_Module& module, const epi_CommonDCR& carrier) {
  module.in(carrier);
  return module.out();
}

void ExpectAt(const egp_SpatialGraph& graph, const egp_SpatialGraph& expected) {
  ASSERT_EQ(graph.nodeCount(), expected.nodeCount());
  for (int32_t i = 0; i < graph.nodeCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(graph.node(i).idE, expected.node(i).idE);
    EXPECT_NEAR(graph.node(i).posE.x, expected.node(i).posE.x, 1e-3);
    EXPECT_NEAR(graph.node(i).posE.y, expected.node(i).posE.y, 1e-3);
  }
}

TEST(VfrVdeLandmarker, MovesTheLandmarksAndRaisesTheConfidenceToItsExponent) {
  struct Case {
    float exponent;
    float expected;
  };
  for (const Case& c : {Case{2, 0.25f}, Case{1, 0.5f}}) {
    vfr_VdeLandmarker landmarker;
    landmarker.detectorE = ShiftingDetector(0.5f);
    landmarker.confExpE = c.exponent;
    const epi_CommonDCR face = RunModule(landmarker, FaceCarrier());
    EXPECT_TRUE(face.approved());
    EXPECT_FLOAT_EQ(face.confidence(), c.expected);
    const auto& attributes = ebs_checkedCast<ebs_ObjectSSet>(face.item(epi_ATTRIBUTES));
    EXPECT_FLOAT_EQ(
        ebs_checkedCast<ebs_FloatObj>(*attributes.objectRef(ebs_String("lm-conf"))).value(),
        c.expected);
    ExpectAt(face.spatialGraph(epi_MAIN_SPATIAL_GRAPH), Landmarks(2, 1));
    EXPECT_FALSE(face.contains(epi_TOOLKIT_GRAPH));
    EXPECT_FALSE(face.contains(epi_POSE_INFO));
  }
}

TEST(VfrVdeLandmarker, AddsThePoseAndPlacesTheSdkGraphOnTheLandmarks) {
  vfr_VdeLandmarker landmarker;
  landmarker.detectorE = ShiftingDetector(0.9f);
  landmarker.poseEstimatorE = FixedPose();
  // The application's graph: the same landmarks, half as large, and a chin (id 4) below them.
  egp_SpatialGraph sdk;
  sdk.appendNode(0, ets_Float3DVec(15, 20, 0));
  sdk.appendNode(1, ets_Float3DVec(30, 20, 0));
  sdk.appendNode(2, ets_Float3DVec(22.5f, 27.5f, 0));
  sdk.appendNode(3, ets_Float3DVec(22.5f, 35, 0));
  sdk.appendNode(4, ets_Float3DVec(22.5f, 40, 0));
  landmarker.sdkGraphE = sdk;
  const epi_CommonDCR face = RunModule(landmarker, FaceCarrier());

  const auto& pose = ebs_checkedCast<ets_FloatVec>(face.item(epi_POSE_INFO));
  ASSERT_EQ(pose.size(), 3);
  EXPECT_NEAR(pose[0], 0, 1e-3);
  EXPECT_NEAR(pose[1], 20, 1e-3);
  EXPECT_NEAR(pose[2], 0, 1e-3);
  const egp_SpatialGraph& graph = face.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  const ets_Float3DMat turned = vde_poseMat(ets_Float3DVec(0, 20, 0), vde_CONVENTION_1);
  EXPECT_TRUE(graph.principalMatE == turned);

  egp_SpatialGraph expected = Landmarks(2, 1);
  expected.appendNode(4, ets_Float3DVec(47, 81, 0));  // the chin follows the scale
  const egp_SpatialGraph& placed = face.spatialGraph(epi_TOOLKIT_GRAPH);
  ExpectAt(placed, expected);
  EXPECT_TRUE(placed.principalMatE == turned);

  // Turned by the pan first, the eyes of the sdk graph draw closer, so the fit onto the found
  // eyes enlarges it: the shared nodes still land on the landmarks, the chin lands lower.
  landmarker.depthSdkGraphE = true;
  const egp_SpatialGraph deep =
      RunModule(landmarker, FaceCarrier()).spatialGraph(epi_TOOLKIT_GRAPH);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(deep.node(i).posE.x, expected.node(i).posE.x, 1e-3) << i;
    EXPECT_NEAR(deep.node(i).posE.y, expected.node(i).posE.y, 1e-3) << i;
  }
  EXPECT_GT(deep.node(4).posE.y, expected.node(4).posE.y + 0.1f);
}

TEST(VfrVdeLandmarker, ReportsAMissingOrWrongDetector) {
  vfr_VdeLandmarker landmarker;
  EXPECT_NE(ErrorOf([&] { RunModule(landmarker, FaceCarrier()); }).find("detector is missing"),
            std::string::npos);
  landmarker.detectorE = ShiftingBitDetector();
  EXPECT_NE(ErrorOf([&] { RunModule(landmarker, FaceCarrier()); })
                .find("void vfr_VdeLandmarker::inProcess() const:\nIncorrect detector attached "
                      "'ShiftingBitDetector'"),
            std::string::npos);
}

// The landmarker's text as version 101 wrote it, with that detector.
std::string Version101Text(const ebs_Object& detector) {
  vfr_VdeLandmarker landmarker;
  landmarker.detectorE = detector;
  landmarker.confExpE = 3;
  std::string text = test_support::TextOf(landmarker);
  text.replace(text.find("1.05"), 4, "1.01");
  for (const char* label : {"pose estimator =", "depth sdk graph =", "allow color ="}) {
    const auto at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    text.erase(at, text.find('\n', at) - at + 1);
  }
  return text;
}

TEST(VfrVdeLandmarker, TurnsAnOldCollectionOfDetectorsIntoASequence) {
  ebs_ObjectArr collections;
  for (int32_t i = 0; i < 2; ++i) {
    ebs_ObjectArr members;
    members.append(vpf_LocalDetector());
    collections.append(members);
  }
  const auto read = test_support::Parse<vfr_VdeLandmarker>(Version101Text(collections));
  const auto* sequence = read.detectorE.as<vde_LocalDetectorSequence>();
  ASSERT_NE(sequence, nullptr);
  ASSERT_EQ(sequence->sequenceE.size(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_STREQ(sequence->sequenceE.object(i).className(), "vpf_LocalDetector");
  }
  EXPECT_EQ(read.confExpE, 3);

  ebs_ObjectArr stray;
  stray.append(ebs_FloatObj(1));
  EXPECT_NE(ErrorOf([&] { test_support::Parse<vfr_VdeLandmarker>(Version101Text(stray)); })
                .find("esm_InStream& vfr_VdeLandmarker::read( esm_InStream& inA ):\nInvalid "
                      "detector object (ebs_FloatObj)"),
            std::string::npos);

  // A current stream keeps the collection as it is.
  vfr_VdeLandmarker current;
  current.detectorE = collections;
  const auto reread = test_support::Parse<vfr_VdeLandmarker>(test_support::TextOf(current));
  EXPECT_STREQ(reread.detectorE->className(), "ebs_ObjectArr");
}

TEST(VfrVbfLandmarker, RunsACollectionInTurnAndAveragesItsConfidences) {
  vfr_VbfLandmarker landmarker;
  ebs_ObjectArr detectors;
  for (float confidence : {0.9f, 0.6f, 0.3f}) detectors.append(ShiftingBitDetector(confidence));
  landmarker.detectorE = detectors;
  const epi_CommonDCR face = RunModule(landmarker, FaceCarrier());
  EXPECT_TRUE(face.approved());
  EXPECT_FLOAT_EQ(face.confidence(), 0.6f);
  ExpectAt(face.spatialGraph(epi_MAIN_SPATIAL_GRAPH), Landmarks(3, 0));
  EXPECT_FALSE(face.contains(epi_TOOLKIT_GRAPH));

  landmarker.detectorE = ebs_ObjectArr();
  EXPECT_EQ(RunModule(landmarker, FaceCarrier()).confidence(), 0);
  landmarker.detectorE = ShiftingDetector();
  EXPECT_NE(ErrorOf([&] {
              RunModule(landmarker, FaceCarrier());
            }).find("Incorrect detector attached 'ShiftingDetector'"),
            std::string::npos);
}

TEST(VfrVbfLandmarker, PlacesTheSdkGraphOnTheLandmarks) {
  vfr_VbfLandmarker landmarker;
  landmarker.detectorE = ShiftingBitDetector(0.2f);
  landmarker.sdkGraphE = Landmarks(-30, -40);
  const epi_CommonDCR face = RunModule(landmarker, FaceCarrier());
  EXPECT_FLOAT_EQ(face.confidence(), 0.2f);  // no exponent
  ExpectAt(face.spatialGraph(epi_TOOLKIT_GRAPH), Landmarks(1, 0));
}

// An sdk graph that is an object graph comes out as one, each node with its object.
TEST(SdkGraphs, AnObjectGraphKeepsItsClassAndTheObjectsOfItsNodes) {
  egp_ObjGraph sdk;
  const egp_SpatialGraph landmarks = Landmarks(-30, -40);
  for (int32_t i = 0; i < landmarks.nodeCount(); ++i) {
    sdk.appendNode(landmarks.node(i).idE, landmarks.node(i).posE);
    sdk.node(i).objectE = ebs_IntObj(10 + i);
  }
  vfr_VdeLandmarker vde;
  vde.detectorE = ShiftingDetector();
  vde.sdkGraphE = sdk;
  vfr_VbfLandmarker vbf;
  vbf.detectorE = ShiftingBitDetector();
  vbf.sdkGraphE = sdk;
  vfr_ToolkitGraphCreator creator;
  creator.outGraphE = sdk;
  for (const epi_Module* module : std::vector<const epi_Module*>{&vde, &vbf, &creator}) {
    SCOPED_TRACE(module->className());
    const epi_CommonDCR face = RunModule(*module, FaceCarrier());
    const auto* placed = ebs_cast<egp_ObjGraph>(&face.item(epi_TOOLKIT_GRAPH));
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(placed->nodeCount(), 4);
    EXPECT_EQ(placed->node(2).objectE.object<ebs_IntObj>().value(), 12);
    EXPECT_NEAR(placed->node(2).posE.y, face.spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(2).posE.y,
                1e-3);
  }
}

// The creator's graph of three landmarks, ids 10, 11 and 12, all with the flag 0x1.
epi_CommonDCR CreatorCarrier() {
  egp_SpatialGraph graph;
  for (int32_t id : {10, 11, 12}) {
    graph.appendNode(id, ets_Float3DVec(static_cast<float>(id), 2.0f * id, 0)).bfE = 0x1;
  }
  epi_CommonDCR carrier;
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, graph);
  carrier.approved(true);
  return carrier;
}

std::vector<int32_t> IdsOf(const egp_SpatialGraph& graph) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < graph.nodeCount(); ++i) ids.push_back(graph.node(i).idE);
  return ids;
}

TEST(VfrToolkitGraphCreator, PicksTheRequestedLandmarksFirst) {
  struct Case {
    std::vector<int32_t> ids;
    uint32_t mask;
    int32_t maxNodes;
    std::vector<int32_t> expected;
    std::string error;
  };
  const std::string prefix = "void vfr_ToolkitGraphCreator::inProcess() const: ";
  for (const Case& c : {
           Case{{12, 10}, 0x1, 2, {12, 10}, ""},
           Case{{12, 10}, 0x1, 1, {12}, prefix + "extracted 1 of 2 requested nodes"},
           Case{{12, 10}, 0x1, -1, {}, prefix + "extracted -1 of 2 requested nodes"},
           Case{{12}, 0x1, 3, {12, 10, 11}, ""},
           Case{{11}, 0x3, 3, {}, prefix + "id '11' not found in graph"},
       }) {
    SCOPED_TRACE(c.maxNodes);
    vfr_ToolkitGraphCreator creator;
    for (int32_t id : c.ids) creator.idArrE.append(id);
    creator.groupBfMaskE = c.mask;
    creator.maxNodesE = c.maxNodes;
    // The module's carrier shares the items of the one handed in.
    epi_CommonDCR face = CreatorCarrier();
    face.setObject(epi_TOOLKIT_GRAPH, Landmarks());  // left from an earlier module
    const std::string error = ErrorOf([&] { creator.in(face); });
    if (c.error.empty()) {
      EXPECT_EQ(error, "no error");
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // The box is set before any failure.
    const ets_FloatRect box = ebs_checkedCast<ets_FloatRect>(face.item(epi_TOOLKIT_BOUNDING_BOX));
    EXPECT_EQ(box.x1(), 10);
    EXPECT_EQ(box.x2(), 12);
    EXPECT_EQ(box.y1(), 20);
    EXPECT_EQ(box.y2(), 24);
    // The output graph is emptied before the search, so a missing id leaves it empty.
    EXPECT_EQ(IdsOf(face.spatialGraph(epi_TOOLKIT_GRAPH)), c.expected);
  }
}

TEST(VfrToolkitGraphCreator, PlacesAFixedOutputGraphOnTheLandmarks) {
  vfr_ToolkitGraphCreator creator;
  creator.idArrE.append(99);  // not used with an output graph
  creator.outGraphE = Landmarks(-30, -40);
  epi_CommonDCR carrier;
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, Landmarks());
  carrier.confidence(0.7f);
  carrier.approved(true);
  const epi_CommonDCR face = RunModule(creator, carrier);
  ExpectAt(face.spatialGraph(epi_TOOLKIT_GRAPH), Landmarks());
  EXPECT_FLOAT_EQ(face.confidence(), 0.7f);
  EXPECT_TRUE(face.approved());

  EXPECT_NE(ErrorOf([&] {
              RunModule(creator, [] {
                epi_CommonDCR empty;
                empty.approved(true);
                return empty;
              }());
            }).find("epi_MAIN_SPATIAL_GRAPH missing"),
            std::string::npos);
}

TEST(VfrToolkitGraphCreator, StoresTheLongVersionAndAHexadecimalMask) {
  vfr_ToolkitGraphCreator creator;
  creator.groupBfMaskE = 0x1f;
  const std::string text = test_support::TextOf(creator);
  EXPECT_NE(text.find("vfr_ToolkitGraphCreator version = 1.02"), std::string::npos) << text;
  EXPECT_NE(text.find("group bf mask = 0X1F"), std::string::npos) << text;
  EXPECT_EQ(test_support::Parse<vfr_ToolkitGraphCreator>(text).groupBfMaskE.word(), 0x1fu);
}

}  // namespace
}  // namespace pictor
