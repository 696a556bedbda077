#include <gmock/gmock.h>

#include "pictor/face_toolkit/enn/fast_mlp_net.h"
#include "pictor/face_toolkit/enn/learn_param.h"
#include "pictor/face_toolkit/enn/mlp_net.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using testing::ElementsAre;
using testing::ElementsAreArray;

// A 2-4-1 network whose weights have been drawn.
enn_MlpNet DrawnNet(int32_t layers = 2) {
  enn_MlpNet net;
  net.addLayer(4);
  for (int32_t i = 1; i < layers; ++i) net.addLayer(1);
  net.recall(ebs_FloatArr{0.5f, 1});
  net.layer(0).nodes()[3].thresholdE = 0.75f;
  return net;
}

TEST(FastMlpNet, HoldsTheUnitsOfBothLayersInOrder) {
  const enn_MlpNet net = DrawnNet();
  const enn_FastMlpNet fast(net);
  EXPECT_EQ(fast.inNodes(), 2);
  EXPECT_EQ(fast.hiddenNodes(), 4);
  EXPECT_EQ(fast.outNodes(), 1);
  ebs_FloatArr expected;
  for (int32_t layer = 0; layer < 2; ++layer) {
    for (const enn_MlpNode& node : net.layer(layer).nodes()) {
      expected.append(node.weightsE);
      expected.append(node.thresholdE);
    }
  }
  EXPECT_EQ(fast.weights().size(), 17);
  EXPECT_THAT(fast.weights(), ElementsAreArray(expected.begin(), expected.end()));

  // Back to layers, replacing whatever the network had.
  enn_MlpNet back = DrawnNet(3);
  back.assignFrom(fast);
  ASSERT_EQ(back.layerCount(), 2);
  EXPECT_EQ(back.recall(ebs_FloatArr{3, -1}), net.recall(ebs_FloatArr{3, -1}));
}

TEST(FastMlpNet, ReadsItsOwnFormAndTwoLayerPerceptrons) {
  const enn_MlpNet net = DrawnNet();
  const enn_FastMlpNet fast(net);
  for (const std::string& form : {TextOf(fast), BinaryOf(fast), TextOf(net), BinaryOf(net)}) {
    const auto read = Parse<enn_FastMlpNet>(form);
    EXPECT_EQ(read.hiddenNodes(), 4);
    EXPECT_EQ(read.weights(), fast.weights());
    EXPECT_EQ(read.recall(ebs_FloatArr{1, 2}), fast.recall(ebs_FloatArr{1, 2}));
  }
  EXPECT_TOOLKIT_ERROR(Parse<enn_FastMlpNet>(TextOf(DrawnNet(3))),
                       "the network has 3 layers, but exactly 2 layers are required");
  EXPECT_TOOLKIT_ERROR(Parse<enn_FastMlpNet>(TextOf(enn_MlpNode())),
                       "esm_InStream& enn_FastMlpNet::read( esm_InStream& inA ): cannot read "
                       "object 'enn_MlpNode'");
}

TEST(FastMlpNet, RefusesWeightsThatTheCountsDoNotDescribe) {
  const enn_FastMlpNet fast(DrawnNet());
  const std::string header = "enn_FastMlpNet 1.01 enn_FastMlpNet version = 1.00 ";
  for (const char* counts : {"in nodes = 2 hidden nodes = 4 out nodes = 2",
                             "in nodes = -1 hidden nodes = 4 out nodes = 1",
                             "in nodes = 1 hidden nodes = 8 out nodes = 1"}) {
    auto target = fast;
    EXPECT_TOOLKIT_ERROR(
        target.readText(header + counts + " weight arr = " + TextOf(fast.weights())),
        "nodes cannot have 17 weights")
        << counts;
    EXPECT_EQ(target.weights(), fast.weights());
    EXPECT_EQ(target.outNodes(), 1);
  }
  enn_FastMlpNet empty;
  EXPECT_TOOLKIT_ERROR(empty.set(1, 1, 1, ebs_FloatArr{1, 2, 3}), "1, 1 and 1 nodes cannot have 3");
  EXPECT_TOOLKIT_ERROR(empty.recall(ebs_FloatArr{1}), "inObjA has 1 values, but the network has 0");
  EXPECT_TOOLKIT_ERROR(fast.recall(ebs_FloatArr{1}), "inObjA has 1 values, but the network has 2");
}

TEST(FastMlpNet, ConvertsOnlyPerceptronsWithTwoLayersOfUnits) {
  enn_FastMlpNet fast(DrawnNet());
  const ebs_FloatArr before = fast.weights();
  enn_MlpNet prenatal;
  prenatal.addLayer(2);
  prenatal.addLayer(1);
  EXPECT_TOOLKIT_ERROR(fast.assignFrom(prenatal), "layer 0 has no nodes yet");
  // A unit with a weight too many would shift every later weight onto another unit.
  enn_MlpNet uneven = DrawnNet();
  uneven.layer(0).nodes()[1].weightsE.append(0.5f);
  EXPECT_TOOLKIT_ERROR(fast.assignFrom(uneven), "a node of layer 0 has 3 weights for 2 inputs");
  EXPECT_TOOLKIT_ERROR(fast.assignFrom(enn_MlpLayer()),
                       "ebs_Object& enn_FastMlpNet::operator=( const ebs_Object& objectA ): "
                       "cannot convert class 'enn_MlpLayer&' into 'enn_FastMlpNet&'");
  EXPECT_EQ(fast.weights(), before);
  EXPECT_TOOLKIT_ERROR(fast.learn(ebs_FloatArr{1, 2}, 1, enn_MlpLearnParam()),
                       "this network cannot be trained");
  fast.clear();
  EXPECT_EQ(fast.inNodes(), 0);
  EXPECT_TRUE(fast.weights().empty());
}

}  // namespace
}  // namespace pictor
