#include "pictor/face_toolkit/vtp/topology_fit.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "tests/pictor/face_toolkit/vtp/fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

using test_fixtures::Head;
using test_fixtures::Projected;

void expectNear(const ets_Float3DMat& actual, const ets_Float3DMat& expected, float tolerance) {
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) {
      EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "at " << r << ", " << c;
    }
  }
}

TEST(TopologyFitTest, RecoversRotationAndScaleOfAProjectedShape) {
  vtp_TopologyFit fit;
  fit.topologyE = Head(0.01f);
  fit.rigidIterationsE = 20;
  const struct {
    ets_Float3DVec pose;  // tilt, pan and roll in degrees
    float scale;
  } cases[] = {{{0, 0, 0}, 1},  {{30, 0, 0}, 1.5f},    {{0, -30, 0}, 1},
               {{0, 0, 30}, 1}, {{-20, 25, 30}, 0.8f}, {{25, -20, -30}, 2}};
  for (const auto& c : cases) {
    const ets_Float3DMat turn = vde_poseMat(c.pose, vde_CONVENTION_1);
    const ets_Float3DMat truth = c.scale * turn;
    const egp_SpatialGraph graph =
        Projected(fit.topologyE.object<vtp_Topology>(), truth, {320, 240});
    expectNear(fit.rigidMat(graph), truth, 0.02f * c.scale);

    ets_Float3DMat pose;
    fit.process(graph, pose);
    expectNear(pose, turn, 0.02f);
  }
}

TEST(TopologyFitTest, OnePassScalesByTheLengthOfTheRawVector) {
  // A roll of about 37 degrees at scale 2: the pass's length, taken from the solved vector before
  // it is normalised, gives these entries bit for bit; the length recomputed from the unit vector
  // is a float step off in five of them.
  const vtp_Topology topology = Head(0.01f);
  const ets_Float3DMat truth = 2 * ets_Float3DMat(0.8f, -0.6f, 0, 0.6f, 0.8f, 0, 0, 0, 1);
  const egp_SpatialGraph graph = Projected(topology, truth, {320, 240});
  vtp_Detection detection;
  detection.init(topology.idArrE, graph, 1);
  ets_Float3DMat rigid;
  vtp_TopologyFit::fit(topology, detection, 1, rigid);
  const float expected[3][3] = {{0x1.9998fap+0f, -0x1.333296p+0f, 0x1.0a2d8cp-17f},
                                {0x1.333296p+0f, 0x1.9998fap+0f, 0x1.0c44dcp-22f},
                                {-0x1.b3f1ecp-18f, 0x1.31ffecp-18f, 0x1.ffff22p+0f}};
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(rigid.m[r][c], expected[r][c]) << r << ", " << c;
  }
}

TEST(TopologyFitTest, ShapeFitFollowsTheMeasurements) {
  const vtp_Topology topology = Head(0.001f);
  const ets_Float3DMat truth = 1.2f * vde_poseMat({10, 15, 5}, vde_CONVENTION_1);
  egp_SpatialGraph graph = Projected(topology, truth, {200, 150});
  vtp_Detection detection;
  detection.init(topology.idArrE, graph, 1);

  vtp_TopologyFit fit;
  fit.topologyE = topology;
  ets_Float3DMat rigid;
  egp_SpatialGraph shape;
  const float energy = fit.fitTopology(detection, rigid, shape);
  ASSERT_LT(energy, vtp_TopologyFit::kFailed);
  ASSERT_EQ(shape.nodeCount(), 8);
  expectNear(rigid, truth, 0.03f);
  // The fitted shape lies on the measurements up to the translation that the model leaves free.
  const ets_Float3DVec shift = shape.node(0).posE - graph.node(0).posE;
  for (int32_t k = 0; k < 8; ++k) {
    EXPECT_NEAR(shape.node(k).posE.x - shift.x, graph.node(k).posE.x, 0.5) << k;
    EXPECT_NEAR(shape.node(k).posE.y - shift.y, graph.node(k).posE.y, 0.5) << k;
  }

  fit.isotropicFitE = true;
  EXPECT_LT(fit.fitTopology(detection, rigid, shape), vtp_TopologyFit::kFailed);
  EXPECT_NEAR(shape.node(5).posE.y - shape.node(0).posE.y,
              graph.node(5).posE.y - graph.node(0).posE.y, 0.5);
}

TEST(TopologyFitTest, EmptyDetectionGivesTheMeanShape) {
  const vtp_Topology topology = Head(1);
  vtp_Detection detection;
  detection.init(topology.idArrE);
  ets_FloatVec shape;
  const float energy = vtp_TopologyFit::fit(topology, detection, shape);
  EXPECT_LT(energy, 1e-2);
  ASSERT_EQ(shape.size(), 24);
  // Node 0 anchored at the origin: the shape is the mean moved by minus node 0's mean.
  EXPECT_NEAR(shape[3 * 5 + 1] - shape[1], 75, 1e-2);
  EXPECT_LT(vtp_TopologyFit::isotropicFit(topology, detection, shape), 1e-2);
}

TEST(TopologyFitTest, RefusesOtherIdsAndMissingTopology) {
  const vtp_Topology topology = Head(1);
  vtp_Detection detection;
  ebs_IntArr reversed = topology.idArrE;
  std::swap(reversed[0], reversed[1]);
  detection.init(reversed);
  ets_FloatVec shape;
  EXPECT_TOOLKIT_ERROR(vtp_TopologyFit::fit(topology, detection, shape), "id arrays do not match");
  ets_Float3DMat rigid;
  EXPECT_TOOLKIT_ERROR(vtp_TopologyFit::fit(topology, detection, 3, rigid),
                       "id arrays do not match");
  vtp_Detection none;
  EXPECT_TOOLKIT_ERROR(vtp_TopologyFit::isotropicFit(vtp_Topology(), none, shape),
                       "id array is empty");
  EXPECT_TOOLKIT_ERROR(vtp_TopologyFit().rigidMat(egp_SpatialGraph()), "invalid topology");
  egp_SpatialGraph graph;
  EXPECT_TOOLKIT_ERROR(vtp_TopologyFit().fitTopology(none, rigid, graph),
                       "vtp_TopologyFit::fitTopology( const vtp_Detection& detectionA, "
                       "ets_Float3DMat& rigidA, egp_SpatialGraph& graphA ):\ninvalid topology");
}

TEST(TopologyFitTest, AdaptScalesToTheGraphAndStreams) {
  const vtp_Topology topology = Head(1);
  vtp_TopologyFit fit;
  fit.adaptTopology(topology, Projected(topology, ets_Float3DMat::scaling(3), {0, 0}));
  EXPECT_NEAR(fit.topologyE.object<vtp_Topology>().mean(1).x, 90, 0.1);
  EXPECT_EQ(topology.mean(1).x, 30);  // the caller's topology is left alone

  fit.rigidIterationsE = 4;
  const auto read = Parse<vtp_TopologyFit>(TextOf(fit));
  EXPECT_EQ(read.rigidIterationsE, 4);
  EXPECT_NEAR(read.topologyE.object<vtp_Topology>().mean(1).x, 90, 0.1);
}

}  // namespace
}  // namespace pictor
