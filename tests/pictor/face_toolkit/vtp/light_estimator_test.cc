#include "pictor/face_toolkit/vtp/light_estimator.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vtp/renderer.h"
#include "tests/pictor/face_toolkit/vtp/fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// A bowl rendered under a known light, and the estimator that knows the bowl.
struct LitBowl {
  LitBowl() {
    vtp_Mesh mesh = test_fixtures::Bowl({64, 64}, 6, 9);
    renderer.lightColorE = {200, 200, 200};
    renderer.lightVecE = {-0.4f, 0.25f, 1};
    renderer.ambientIntensityE = 0;
    renderer.render(mesh, photo, 128, 128);
    graph = mesh.toGraph(false);
    estimator.meshE = mesh;
    estimator.refDistanceE.set(0, 12, 100);  // the top row's ends, 108 pixels apart
  }

  vtp_Renderer renderer;
  eim_ByteImage photo;
  egp_SpatialGraph graph;
  vtp_LightEstimator estimator;
};

TEST(LightEstimatorTest, RecoversTheLightOfARenderedMesh) {
  const LitBowl bowl;
  const ets_FloatVec light = bowl.estimator.estimate(bowl.photo, bowl.graph);
  ets_Float3DVec expected = bowl.renderer.lightVecE;
  expected.normalize();
  expected *= 200;
  ASSERT_EQ(light.size(), 4);
  EXPECT_NEAR(light[0], expected.x, 1.5);
  EXPECT_NEAR(light[1], expected.y, 1.5);
  EXPECT_NEAR(light[2], expected.z, 1.5);
  EXPECT_NEAR(light[3], 0, 1.5);
}

TEST(LightEstimatorTest, ImplausibleGraphsGiveNeutralLight) {
  LitBowl bowl;
  const auto neutral = [](const ets_FloatVec& light) {
    return light.size() == 4 && light[0] == 0 && light[1] == 0 && light[2] == 0 && light[3] == 1;
  };
  bowl.estimator.refDistanceE.set(0, 999, 100);
  EXPECT_TRUE(neutral(bowl.estimator.estimate(bowl.photo, bowl.graph)));

  // The reference nodes 1280 pixels apart: ten image widths still count, more do not.
  bowl.estimator.refDistanceE.set(0, 1, 1);
  egp_SpatialGraph far = bowl.graph;
  far.node(1).posE = far.node(0).posE + ets_Float3DVec(1280, 0, 0);
  EXPECT_FALSE(neutral(bowl.estimator.estimate(bowl.photo, far)));
  far.node(1).posE.x += 1;
  EXPECT_TRUE(neutral(bowl.estimator.estimate(bowl.photo, far)));

  EXPECT_TOOLKIT_ERROR(vtp_LightEstimator().estimate(bowl.photo, bowl.graph), "missing mesh");
  bowl.estimator.relativeE = true;
  EXPECT_TRUE(Parse<vtp_LightEstimator>(TextOf(bowl.estimator)).relativeE);
}

}  // namespace
}  // namespace pictor
