#include "pictor/face_toolkit/vtp/local_topology_detector.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/collections/int_assoc.h"
#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vde/graph_measures.h"
#include "pictor/face_toolkit/vtp/detection.h"
#include "pictor/face_toolkit/vtp/symmetry.h"
#include "pictor/face_toolkit/vtp/topology_fit.h"
#include "tests/pictor/face_toolkit/vtp/fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using test_fixtures::Head;
using test_fixtures::Projected;

// Measures each node where the graph has it, shifted by `shiftE`, records the patch sizes it saw,
// and scores 1 per call.
class ProbeDetector : public vtp_Detector {
  EBS_CLASS(ProbeDetector, vtp_Detector);

 public:
  ProbeDetector() = default;
  bool allowMirroring() const override { return mirroringE; }
  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                vtp_Detection& detection) const override {
    sizesE.append({image.width(), image.height()});
    posesE.append(graph.principalMatE);
    graphsE.push_back(graph);
    for (const egp_SpatialNode& node : graph.nodes()) {
      const int32_t slot = detection.idArrE.index(node.idE);
      if (slot < detection.slotCount()) {
        detection.add(slot, node.posE.x + shiftE.x, node.posE.y + shiftE.y, 1, 0, 1);
      }
    }
    return scoreE;
  }

  bool mirroringE = false;
  float scoreE = 1;
  ets_Float2DVec shiftE;
  mutable ert_TmplArr<ets_Int2DVec> sizesE;
  mutable ert_TmplArr<ets_Float3DMat> posesE;
  mutable std::vector<egp_SpatialGraph> graphsE;
};

EBS_DEFINE_UNLISTED_CLASS(ProbeDetector);
void ProbeDetector::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::mirroringE);
  s.copied(&Self::scoreE);
  s.copied(&Self::shiftE);
}

// A face of the head at twice model size in a 640 x 480 photo, and a detector whose patch holds
// the head at model size (eye distance 60).
struct Scene {
  explicit Scene(float scale) {
    photo = eim_ByteImage(640, 480);
    photo.fill(90);
    face = Projected(Head(0.01f), ets_Float3DMat::scaling(scale), {320, 240});
    detector.topologyE = Head(0.01f);
    detector.cropDistanceE = vde_RefDistance(100, 101, 60);
    detector.sequenceE.create<ebs_ObjectList>();
  }

  ebs_ObjectList& sequence() { return detector.sequenceE.object<ebs_ObjectList>(); }

  // The probe at its place in the sequence.
  const ProbeDetector& probe(int32_t position) {
    return ebs_checkedCast<ProbeDetector>(*sequence()[position]);
  }

  eim_ByteImage photo;
  egp_SpatialGraph face;
  vtp_LocalTopologyDetector detector;
};

void expectSamePositions(const egp_SpatialGraph& actual, const egp_SpatialGraph& expected,
                         float tolerance) {
  ASSERT_EQ(actual.nodeCount(), expected.nodeCount());
  for (int32_t k = 0; k < expected.nodeCount(); ++k) {
    EXPECT_EQ(actual.node(k).idE, expected.node(k).idE);
    EXPECT_NEAR(actual.node(k).posE.x, expected.node(k).posE.x, tolerance) << k;
    EXPECT_NEAR(actual.node(k).posE.y, expected.node(k).posE.y, tolerance) << k;
  }
}

TEST(LocalTopologyDetectorTest, EmptySequenceGivesBackTheGraph) {
  for (const float scale : {2.0f, 0.5f}) {
    Scene scene(scale);
    egp_SpatialGraph out;
    EXPECT_EQ(scene.detector.process(scene.photo, scene.face, out), 0);
    expectSamePositions(out, scene.face, 1e-3f);
  }
}

TEST(LocalTopologyDetectorTest, LargeFacesAreWarpedToThePatchSize) {
  Scene scene(2);
  scene.sequence().append(ProbeDetector());
  egp_SpatialGraph out;
  EXPECT_EQ(scene.detector.process(scene.photo, scene.face, out), 1);
  ASSERT_EQ(scene.probe(0).sizesE.size(), 1);
  EXPECT_EQ(scene.probe(0).sizesE[0], ets_Int2DVec(200, 200));

  // A small face is cut out as it is: 0.5 of 200.
  Scene small(0.5f);
  small.sequence().append(ProbeDetector());
  small.detector.process(small.photo, small.face, out);
  EXPECT_EQ(small.probe(0).sizesE[0], ets_Int2DVec(100, 100));
}

TEST(LocalTopologyDetectorTest, FitMovesTheGraphToTheMeasurements) {
  Scene scene(2);
  ProbeDetector probe;
  probe.shiftE = {4, 0};  // in patch pixels: 8 photo pixels
  probe.mirroringE = true;
  scene.sequence().append(probe);
  scene.sequence().append(vtp_TopologyFit());
  ebs_IntAssoc registry;
  for (const auto& [name, id] : {std::pair{"LeftEye", 100}, {"RightEye", 101}}) {
    registry.add(name, id);
  }
  scene.detector.symmetryMapE = vtp_symmetryMap(registry);
  egp_SpatialGraph out;
  // The probe runs on the patch and on its mirror.
  EXPECT_EQ(scene.detector.process(scene.photo, scene.face, out), 2);
  EXPECT_EQ(scene.probe(0).sizesE.size(), 2);
  // The mirrored measurements, shifted the other way, cancel the shift of the others.
  expectSamePositions(out, scene.face, 0.5f);

  scene.detector.symmetryMapE.release();
  EXPECT_EQ(scene.detector.process(scene.photo, scene.face, out), 1);  // no mirrored run
  EXPECT_EQ(scene.probe(0).sizesE.size(), 3);
  egp_SpatialGraph shifted = scene.face;
  shifted.translate2D({8, 0});
  expectSamePositions(out, shifted, 0.5f);
}

// Each run of a detector adds its score on its own: the two mirrored runs' 1s each round away
// against 2^24, where their sum would not.
TEST(LocalTopologyDetectorTest, ScoresAreAddedRunByRun) {
  Scene scene(2);
  ProbeDetector large;
  large.scoreE = 16777216;
  ProbeDetector mirrored;
  mirrored.mirroringE = true;
  scene.sequence().append(large);
  scene.sequence().append(mirrored);
  ebs_IntAssoc registry;
  registry.add("LeftEye", 100);
  registry.add("RightEye", 101);
  scene.detector.symmetryMapE = vtp_symmetryMap(registry);
  egp_SpatialGraph out;
  EXPECT_EQ(scene.detector.process(scene.photo, scene.face, out), 16777216);
}

// A fit's rigid matrix, divided by the length of its first row, is the pose the next step sees.
TEST(LocalTopologyDetectorTest, FittedPoseIsDividedByItsFirstRowLength) {
  Scene scene(2);
  ProbeDetector probe;
  probe.shiftE = {0, 1.5f};  // a shift whose pose rounds apart when scaled by the reciprocal
  scene.sequence().append(probe);
  scene.sequence().append(vtp_TopologyFit());
  scene.sequence().append(ProbeDetector());
  egp_SpatialGraph out;
  scene.detector.process(scene.photo, scene.face, out);

  // The same fit, made by hand from the graph the first probe measured.
  const vtp_Topology& topology = scene.detector.topologyE.object<vtp_Topology>();
  const egp_SpatialGraph& seen = scene.probe(0).graphsE[0];
  vtp_Detection detection;
  detection.init(topology.idArrE);
  probe.process(scene.photo, seen, detection);
  vtp_TopologyFit fit;
  fit.adaptTopology(topology, seen);
  ets_Float3DMat rigid;
  egp_SpatialGraph fitted;
  ASSERT_LT(fit.fitTopology(detection, rigid, fitted), vtp_TopologyFit::kFailed);
  const double length = rigid.row(0).norm();
  const ets_Float3DMat& pose = scene.probe(2).posesE[0];
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) {
      EXPECT_EQ(pose.m[r][c], static_cast<float>(rigid.m[r][c] / length)) << r << c;
    }
  }
}

TEST(LocalTopologyDetectorTest, RefusesUnknownSteps) {
  Scene scene(2);
  egp_SpatialGraph out;
  scene.sequence().append(ebs_StringObj(vtp_LocalTopologyDetector::kResetDetection));
  EXPECT_EQ(scene.detector.process(scene.photo, scene.face, out), 0);
  scene.sequence().append(ebs_StringObj("jump"));
  EXPECT_TOOLKIT_ERROR(scene.detector.process(scene.photo, scene.face, out),
                       "invalid command 'jump'");
  scene.sequence()[1] = ebs_IntObj(3);
  EXPECT_TOOLKIT_ERROR(scene.detector.process(scene.photo, scene.face, out),
                       "invalid object in sequence 'ebs_IntObj'");
  eim_FloatImage other;
  EXPECT_TOOLKIT_ERROR(scene.detector.process(other, scene.face, out),
                       "imageA (eim_FloatImage) must be eim_ByteImage");
  scene.detector.cropDistanceE = vde_RefDistance(100, 42, 60);
  EXPECT_TOOLKIT_ERROR(scene.detector.process(scene.photo, scene.face, out),
                       "crop distance nodes (100,42) not apart in topology");
  EXPECT_EQ(Parse<vtp_LocalTopologyDetector>(TextOf(scene.detector)).cropWidthE, 200);
}

}  // namespace
}  // namespace pictor
