#include <gmock/gmock.h>

#include "pictor/face_toolkit/enn/learn_param.h"
#include "pictor/face_toolkit/enn/mlp_net.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using testing::ElementsAre;
using testing::HasSubstr;

enn_MlpNet ThreeOneNet() {
  enn_MlpNet net;
  net.addLayer(3);
  net.addLayer(1);
  return net;
}

TEST(Random16, RunsSixteenStepsOfTheShiftRegister) {
  // Worked by hand: from 1 the feedback is 1 for twelve steps, then 0, 1, 0, 0.
  EXPECT_EQ(enn_random16(1), 0x2fff);
  EXPECT_EQ(enn_random16(0), enn_random16(1));
  enn_MlpNode node;
  node.inNodes(2);
  node.thresholdE = 3;
  EXPECT_EQ(node.randomize(1), enn_random16(0x2fff));
  EXPECT_FLOAT_EQ(node.weightsE[0], (0x2fff - 32768) / 32768.0f);
  EXPECT_EQ(node.thresholdE, 0);
}

TEST(MlpNet, TheFirstRecallFixesTheInputWidthAndDrawsTheSameWeightsEveryTime) {
  enn_MlpNet net = ThreeOneNet();
  const ebs_FloatArr input = {0.5f, -1, 2, 0.25f};
  const float output = net.recallValue(input);
  EXPECT_EQ(net.inNodes(), 4);
  ASSERT_EQ(net.layer(0).nodes().size(), 3);
  EXPECT_EQ(net.layer(0).nodes()[2].inNodes(), 4);
  ASSERT_EQ(net.layer(1).nodes().size(), 1);
  EXPECT_EQ(net.layer(1).nodes()[0].inNodes(), 3);

  // Each unit's activity follows from the weights the layer drew.
  const enn_MlpLayer& hidden = net.layer(0);
  ebs_FloatArr hiddenOut;
  for (const enn_MlpNode& node : hidden.nodes()) {
    float sum = 0;
    for (int k = 0; k < 4; ++k) sum += input[k] * node.weightsE[k];
    hiddenOut.append(ets_fastFermi(sum - node.thresholdE));
  }
  EXPECT_EQ(hidden.output(), hiddenOut);
  EXPECT_EQ(net.layer(0).nodes()[0].weightsE[0], net.layer(1).nodes()[0].weightsE[0]);

  enn_MlpNet twin = ThreeOneNet();
  EXPECT_EQ(twin.recallValue(input), output);
}

TEST(MlpNet, ALayerKeepsItsWeightsUnlessItsSizeChanges) {
  enn_MlpNet net = ThreeOneNet();
  const ebs_FloatArr input = {1, 2};
  net.recall(input);
  enn_MlpLearnParam param;
  param.learnFactorE = 1;
  net.learn(input, 0.9f, param);
  const ebs_FloatArr trained = net.layer(0).nodes()[0].weightsE;

  net.layer(0).outNodes(3);
  EXPECT_EQ(net.layer(0).nodes()[0].weightsE, trained);
  net.layer(0).outNodes(2);
  EXPECT_TRUE(net.layer(0).prenatal());
  EXPECT_TOOLKIT_ERROR(net.layer(0).outNodes(0), "outNodesA = '0' need to be larger than zero");
  EXPECT_TOOLKIT_ERROR(net.recall(input), "size inArrA '2' differs from inNodesE '3'");
  net.layer(1).inNodes(2);
  net.recall(input);
  EXPECT_EQ(net.layer(0).nodes().size(), 2);
}

TEST(MlpNet, RecallRefusesWhatItCannotCompute) {
  const ebs_FloatArr input = {1, 2};
  EXPECT_TOOLKIT_ERROR(enn_MlpNet().recall(input), "network has no layers");
  enn_MlpNet untrained;
  untrained.addLayer(2);
  untrained.addLayer();
  EXPECT_TOOLKIT_ERROR(untrained.recall(input),
                       "network no output nodes specified (probalby untrained)");
  EXPECT_TOOLKIT_ERROR(ThreeOneNet().recall(ebs_IntArr{1, 2}),
                       "inObjA 'ebs_IntArr' mut be ebs_FloatArr");
  enn_MlpNode node;
  node.inNodes(3);
  EXPECT_TOOLKIT_ERROR(node.recallValue(input), "inArrA.size() '2' < number of weights '3'");
}

// An empty first input fixes no width: the layer takes it with units of no weights. A layer count
// the layer refuses leaves the layer appended without a size.
TEST(MlpNet, AnEmptyFirstInputLeavesTheWidthOpen) {
  enn_MlpNet net;
  net.addLayer(2);
  EXPECT_THAT(net.recall(ebs_FloatArr()), ElementsAre(ets_fastFermi(0), ets_fastFermi(0)));
  EXPECT_EQ(net.inNodes(), 0);
  net.recall(ebs_FloatArr{1, 2, 3});
  EXPECT_EQ(net.inNodes(), 3);
  EXPECT_EQ(net.layer(0).nodes()[0].weightsE.size(), 3);

  EXPECT_TOOLKIT_ERROR(net.addLayer(0), "outNodesA = '0' need to be larger than zero");
  EXPECT_EQ(net.layerCount(), 2);
  EXPECT_EQ(net.outNodes(), 0);
  EXPECT_EQ(net.layer(1).inNodes(), 2);
}

TEST(MlpNet, CopiesTakeTheTrainedWeightsAndConvertOnlyNetworks) {
  enn_MlpNet net = ThreeOneNet();
  const ebs_FloatArr input = {1, 2};
  net.recall(input);
  net.layer(1).nodes()[0].thresholdE = 0.5f;
  const enn_MlpNet copy(net);
  EXPECT_EQ(copy.recallValue(input), net.recallValue(input));
  EXPECT_EQ(copy.inNodes(), 2);
  EXPECT_TOOLKIT_ERROR(
      enn_MlpNet().assignFrom(enn_MlpNode()),
      "ebs_Object& enn_MlpNet::operator=( const ebs_Object& objectA ): cannot convert class "
      "'enn_MlpNode&' into 'enn_MlpNet&'");
}

TEST(MlpStreams, TextHasEveryLayerAndNamesTheOnesWithoutUnits) {
  enn_MlpNet net;
  net.addLayer(1);
  net.recall(ebs_FloatArr{1});
  net.layer(0).nodes()[0].weightsE = {0.5f};
  net.layer(0).nodes()[0].thresholdE = 0.25f;
  net.addLayer(5);
  const std::string text = TextOf(net);
  EXPECT_EQ(text,
            "enn_MlpNet 1.01\n1.01\ninnodes = 1\n"
            "layer 0: enn_MlpLayer 1.02  innodes = 1 outnodes = 1\n"
            "node 0: enn_MlpNode 1.01\nthreshold =      0.25\n"
            "weight arr =     ebs_FloatArr size = 1 ( 0.5 )\n\n\n"
            "layer 1: prenatal 5 nodes \nend_of_list\n");
  for (const std::string& form : {text, BinaryOf(net)}) {
    const auto read = Parse<enn_MlpNet>(form);
    ASSERT_EQ(read.layerCount(), 2);
    EXPECT_TRUE(read.layer(1).prenatal());
    EXPECT_EQ(read.layer(1).outNodes(), 5);
    EXPECT_EQ(read.layer(1).inNodes(), 1);
    EXPECT_THAT(read.layer(0).nodes()[0].weightsE, ElementsAre(0.5f));
    EXPECT_EQ(TextOf(read), text);
  }
  // A layer that never had a size is written with 0 nodes and still reads.
  enn_MlpNet unsized;
  unsized.addLayer();
  EXPECT_EQ(Parse<enn_MlpNet>(TextOf(unsized)).layerCount(), 1);
}

TEST(MlpStreams, OldActivatorTypesAndTagsAreCheckedAndDropped) {
  const auto node = Parse<enn_MlpNode>(
      "enn_MlpNode 1.00 activator type = enn_Z_ACTIVATOR threshold = 2 weight arr = ebs_FloatArr "
      "size = 1 ( 3 )");
  EXPECT_EQ(node.thresholdE, 2);
  EXPECT_THAT(node.weightsE, ElementsAre(3));
  EXPECT_TOOLKIT_ERROR(Parse<enn_MlpNode>("enn_MlpNode 1.00 activator type = enn_X threshold = 2"),
                       "enn_activatorType( ebs_String stringA ): invalid string 'enn_X'");
  const auto layer = Parse<enn_MlpLayer>(
      "enn_MlpLayer 1.01 innodes = 1 outnodes = 1 activator type = enn_S_ACTIVATOR node 0: "
      "enn_MlpNode 1.01 threshold = 0 weight arr = ebs_FloatArr size = 1 ( 3 )");
  EXPECT_EQ(layer.nodes().size(), 1);
  const auto tagged =
      Parse<enn_MlpNet>("enn_MlpNet 1.00 tag = \"old\" 1.01 innodes = 3 end_of_list");
  EXPECT_EQ(tagged.inNodes(), 3);
  const auto binaryNode = Parse<enn_MlpNode>(
      Header(0xd005) + Bytes(int32_t{100}, int32_t{2}, 1.5f) + BinaryOf(ebs_FloatArr{4}));
  EXPECT_EQ(binaryNode.thresholdE, 1.5f);
  EXPECT_THAT(binaryNode.weightsE, ElementsAre(4));
}

TEST(MlpStreams, RefuseLayersWhoseUnitsDoNotFitTheirSizes) {
  const std::string node2 =
      "enn_MlpNode 1.01 threshold = 0 weight arr = ebs_FloatArr size = 2 ( 1, 2 )";
  EXPECT_TOOLKIT_ERROR(
      Parse<enn_MlpLayer>("enn_MlpLayer 1.02 innodes = 3 outnodes = 1 node 0: " + node2),
      "a node has 2 weights where innodes is 3");
  EXPECT_TOOLKIT_ERROR(Parse<enn_MlpLayer>("enn_MlpLayer 1.02 innodes = -1 outnodes = 1 prenatal"),
                       "is negative");
  const std::string binary = Header(0xd006) +
                             Bytes(int32_t{102}, int32_t{2}, int32_t{3}, int32_t{1}) +
                             BinaryOf(Parse<enn_MlpNode>(node2));
  EXPECT_TOOLKIT_ERROR(Parse<enn_MlpLayer>(binary), "1 nodes where outnodes is 3");
  EXPECT_TOOLKIT_ERROR(Parse<enn_MlpLayer>("enn_MlpLayer 1.03 innodes = 1 outnodes = 1 prenatal"),
                       "higher version number");
}

TEST(MlpStreams, WritingALayerWithTheWrongNumberOfUnitsFailsAfterItsHeader) {
  auto layer = Parse<enn_MlpLayer>(
      "enn_MlpLayer 1.02 innodes = 1 outnodes = 1 node 0: enn_MlpNode 1.01 threshold = 0 weight "
      "arr = ebs_FloatArr size = 1 ( 3 )");
  layer.nodes().size(2);
  esm_OutMemStream out(esm_IO_ASCII);
  EXPECT_TOOLKIT_ERROR(out << layer, "nodeArrE.size() '2' != outNodesE '1'");
  EXPECT_EQ(out.bytes(), "enn_MlpLayer ");
  esm_OutMemStream binary(esm_IO_BINARY);
  EXPECT_TOOLKIT_ERROR(binary << layer, "nodeArrE.size() '2' != outNodesE '1'");
  EXPECT_EQ(binary.bytes(), Header(enn_MlpLayer::staticClassId().id()));
}

}  // namespace
}  // namespace pictor
