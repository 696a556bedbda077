#include "pictor/face_toolkit/vde/local_detectors.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/collections/int_assoc.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Puts every node at x = `x`, counts its runs and answers with its confidence.
class TestLocalDetector : public vde_LocalDetector {
  EBS_CLASS(TestLocalDetector, vde_LocalDetector);

 public:
  TestLocalDetector() = default;
  TestLocalDetector(float x, float confidence, ets_Float2DVec pose = {})
      : xE(x), confidenceE(confidence), poseE(pose) {}

  ets_Float2DVec nominalPose() const override { return poseE; }
  float process(const eim_Image&, const egp_SpatialGraph& inGraph,
                egp_SpatialGraph& outGraph) const override {
    ++runsE;
    outGraph = inGraph;
    for (egp_SpatialNode& node : outGraph.nodes()) node.posE.x = xE;
    lastFirstIdE = outGraph.nodeCount() > 0 ? outGraph.node(0).idE : -1;
    return confidenceE;
  }

  float xE = 0;
  float confidenceE = 0;
  ets_Float2DVec poseE;
  mutable int runsE = 0;
  mutable int lastFirstIdE = -1;
};

EBS_DEFINE_UNLISTED_CLASS(TestLocalDetector);

void TestLocalDetector::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::xE);
  s.copied(&Self::confidenceE);
  s.copied(&Self::poseE);
}

namespace {

using namespace test_support;

// The composites hand the image on without looking at it, and so do the stand-ins.
const eim_Image& NoImage() {
  static char nothing;
  return *reinterpret_cast<const eim_Image*>(&nothing);
}

egp_SpatialGraph Nodes(int count, int firstId = 0) {
  egp_SpatialGraph graph;
  for (int i = 0; i < count; ++i) graph.appendNode(firstId + i, {1, 2, 0});
  return graph;
}

vde_LocalDetectorPrlArr Parallel(const char* method,
                                 std::initializer_list<TestLocalDetector> members) {
  ebs_ObjectList list;
  for (const TestLocalDetector& member : members) list.append(ebs_ObjectRef(member));
  vde_LocalDetectorPrlArr parallel;
  parallel.arrE = list;
  parallel.fusionMethodE = method;
  return parallel;
}

TEST(LocalDetectorsTest, ParallelSetFusesAsAsked) {
  const egp_SpatialGraph input = Nodes(10);
  egp_SpatialGraph out;
  EXPECT_EQ(Parallel("", {{5, -1}, {6, -2}}).process(NoImage(), input, out), 0);
  EXPECT_TRUE(out == input);

  EXPECT_FLOAT_EQ(
      Parallel("max conf", {{5, 0.2f}, {6, 0.7f}, {7, 0.7f}}).process(NoImage(), input, out), 0.7f);
  EXPECT_EQ(out.node(0).posE.x, 6);

  EXPECT_FLOAT_EQ(Parallel("append nodes", {{5, 0.2f}, {6, 0.6f}}).process(NoImage(), input, out),
                  0.4f);
  EXPECT_EQ(out.nodeCount(), 20);
  EXPECT_EQ(out.node(10).posE.x, 6);

  EXPECT_FLOAT_EQ(
      Parallel("fuse graphs", {{10, 0.5f}, {20, 1.5f}, {99, 0}}).process(NoImage(), input, out),
      1.0f);
  EXPECT_EQ(out.nodeCount(), 10);
  EXPECT_FLOAT_EQ(out.node(3).posE.x, 17.5f);
  EXPECT_TRUE(out.principalMatE == ets_Float3DMat::identity());

  // Positions are divided by their weight: 5 / 3, where times 1 / 3 would give a float step more.
  EXPECT_FLOAT_EQ(Parallel("fuse graphs", {{5, 1}, {0, 2}}).process(NoImage(), input, out), 1.5f);
  EXPECT_EQ(out.node(0).posE.x, 5.0f / 3.0f);
  EXPECT_EQ(out.node(0).posE.y, 2.0f);

  EXPECT_EQ(Parallel("fuse graphs", {{10, 0}}).process(NoImage(), input, out), 0);
  EXPECT_EQ(out.nodeCount(), 0);

  EXPECT_TOOLKIT_ERROR(Parallel("Max Conf", {{5, 1}}).process(NoImage(), input, out),
                       "Unhandled fusion method 'Max Conf'");
  EXPECT_TOOLKIT_ERROR(vde_LocalDetectorPrlArr().process(NoImage(), input, out), "array is empty");
  vde_LocalDetectorPrlArr wrong;
  wrong.arrE = ebs_IntObj(3);
  EXPECT_TOOLKIT_ERROR(wrong.process(NoImage(), input, out), "wrong array object (ebs_IntObj)");
}

TEST(LocalDetectorsTest, ParallelSetJudgesItsMethodAfterTheMembersRan) {
  const egp_SpatialGraph input = Nodes(2);
  egp_SpatialGraph out = Nodes(1);
  vde_LocalDetectorPrlArr parallel = Parallel("Max Conf", {{5, 1}});
  EXPECT_TOOLKIT_ERROR(parallel.process(NoImage(), input, out), "Unhandled fusion method");
  const auto& list = parallel.arrE.object<ebs_ObjectList>();
  EXPECT_EQ(list.objectPtr(0).as<TestLocalDetector>()->runsE, 1);
  EXPECT_EQ(out.nodeCount(), 1);

  // A wrong member stops the run before the method is looked at.
  parallel.arrE.object<ebs_ObjectList>().append(ebs_ObjectRef(ebs_IntObj(3)));
  EXPECT_TOOLKIT_ERROR(parallel.process(NoImage(), input, out),
                       "array contains wrong detector object (ebs_IntObj)");
}

TEST(LocalDetectorsTest, SequenceRefinesInTurn) {
  vde_LocalDetectorSequence sequence;
  const egp_SpatialGraph input = Nodes(3);
  egp_SpatialGraph out = Nodes(1);
  EXPECT_EQ(sequence.process(NoImage(), input, out), 0);
  EXPECT_TRUE(out == input);
  sequence.sequenceE.append(ebs_ObjectRef(TestLocalDetector(4, 1, {10, 20})));
  sequence.sequenceE.append(ebs_ObjectRef(TestLocalDetector(8, 0, {0, 0})));
  EXPECT_FLOAT_EQ(sequence.process(NoImage(), input, out), 0.5f);
  EXPECT_EQ(out.node(2).posE.x, 8);
  EXPECT_FLOAT_EQ(sequence.nominalPose().y, 10);
  // The sum times 1 / count in double: 10 / 3 rounds once, to 3.33333325.
  sequence.sequenceE.append(ebs_ObjectRef(TestLocalDetector(8, 0, {0, 0})));
  EXPECT_EQ(sequence.nominalPose().x, 3.33333325f);
  sequence.sequenceE.append(ebs_ObjectRef(ebs_IntObj()));
  EXPECT_TOOLKIT_ERROR(sequence.process(NoImage(), input, out),
                       "sequenceE[3] is ebs_IntObj (must be vde_LocalDetector)");
  sequence.sequenceE.back() = ebs_ObjectRef();  // an entry without an object
  EXPECT_TOOLKIT_ERROR(sequence.process(NoImage(), input, out),
                       "sequenceE[3] is NULL (must be vde_LocalDetector)");
}

TEST(LocalDetectorsTest, PoseDetectorRunsNearItsPose) {
  vde_LocalPoseDetector gated;
  gated.detectorE = TestLocalDetector(5, 0.8f, {0, 30});
  gated.tiltDevE = 10;
  gated.panDevE = 10;
  const auto& worker = *gated.detectorE.as<TestLocalDetector>();
  egp_SpatialGraph input = Nodes(2, 3);
  egp_SpatialGraph out;

  input.principalMatE = vde_poseMat({15, 30, 0}, vde_CONVENTION_0);
  EXPECT_EQ(gated.process(NoImage(), input, out), 0);
  EXPECT_EQ(worker.runsE, 0);

  input.principalMatE = vde_poseMat({0, -28, 0}, vde_CONVENTION_0);
  EXPECT_EQ(gated.process(NoImage(), input, out), 0);
  EXPECT_EQ(worker.runsE, 0);
  EXPECT_TRUE(out == input);

  // Only the mirrored face is near the pose: ids 3 and 7 swap for the run and back after it.
  gated.enforcePanSymmetryE = true;
  gated.nodeIdMapE = ebs_IntArr{3, 7};
  EXPECT_FLOAT_EQ(gated.process(NoImage(), input, out), 0.8f);
  EXPECT_EQ(worker.runsE, 1);
  EXPECT_EQ(worker.lastFirstIdE, 7);
  EXPECT_EQ(out.node(0).idE, 3);
  EXPECT_EQ(out.node(0).posE.x, 5);
  EXPECT_NEAR(vde_poseVec(out.principalMatE, vde_CONVENTION_0).y, -28, 1e-3);
  EXPECT_EQ(gated.nominalPose().y, 0);
}

TEST(LocalDetectorsTest, NodeRegistryGivesPartnerPairs) {
  ebs_IntAssoc registry;
  registry.add("eyeLeft", 3);
  registry.add("eyeRight", 7);
  registry.add("nose", 9);
  registry.add("mouthLeft", 11);  // without a partner
  registry.add("eyeRightLeft", 12);
  registry.add("eyeLeftRight", 13);
  const ebs_IntArr pairs = vde_LocalPoseDetector().idMap(registry);
  EXPECT_EQ(std::vector<int>(pairs.begin(), pairs.end()), (std::vector<int>{3, 7, 13, 12}));

  ebs_IntAssoc bad;
  bad.add("eyeLeft####", 1);
  EXPECT_TOOLKIT_ERROR(vde_LocalPoseDetector().idMap(bad), "partial string '####'");
}

}  // namespace
}  // namespace pictor
