#include <gmock/gmock.h>

#include "pictor/face_toolkit/egc/net_cues.h"
#include "pictor/face_toolkit/enn/learn_param.h"
#include "pictor/face_toolkit/enn/mlp_net.h"
#include "tests/pictor/face_toolkit/egc/jet_support.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace jet_support;
using namespace test_support;

// A unit over the bank's magnitudes that says how much of the jet lies in entry `favourite`.
enn_MlpNode Judge(const egc_GaborParam& bank, int32_t favourite, float threshold = 0) {
  enn_MlpNode node;
  node.inNodes(bank.size());
  node.weightsE[favourite] = 4;
  node.thresholdE = threshold;
  return node;
}

// The magnitudes as the network's input.
ebs_FloatArr MagnitudesOf(const egc_APhCue& jet) {
  ebs_FloatArr magnitudes;
  for (int32_t i = 0; i < jet.size(); ++i) magnitudes.append(jet[i].abs);
  return magnitudes;
}

egc_AbsNetCueArr ThreeJudges(const egc_GaborParam& bank) {
  egc_AbsNetCueArr judges;
  judges.gaborParam(bank);
  for (int32_t i = 0; i < 3; ++i) judges.netArrE.append(Judge(bank, i));
  return judges;
}

TEST(AbsNetCue, JudgesTheMagnitudesOfEitherKindOfJet) {
  const egc_GaborParam bank = SmallBank();
  egc_AbsNetCue cue;
  cue.gaborParamE = bank;
  const enn_MlpNode judge = Judge(bank, 1, 0.5f);
  cue.netRefE = judge;
  const egc_APhCue jet = JetOf(bank, {0.25f, 0.5f, 0.75f});
  const egc_AbsCue magnitudes(jet);
  const float expected = judge.recallValue(MagnitudesOf(jet));
  EXPECT_EQ(cue.sim(jet), expected);
  EXPECT_EQ(cue.sim(magnitudes), expected);
  EXPECT_EQ(cue.sim(jet), expected);

  EXPECT_TOOLKIT_ERROR(cue.sim(ArrayOf(jet)),
                       "a cue of class 'egc_AbsNetCue' cannot be compared with cueA of class "
                       "'egc_APhHomCueArr'");
  EXPECT_TOOLKIT_ERROR(cue.sim(JetOf(FaceBank(), {1})),
                       "the network takes 8 inputs, but the jet has 40 entries");
  cue.netRefE.release();
  EXPECT_TOOLKIT_ERROR(cue.sim(jet), "the cue has no network");
  EXPECT_EQ(cue.paramPtr(0)->className(), std::string("egc_AbsPyrTrf"));
}

TEST(AbsNetCueArr, HandsOutOneWorkingCueThatJudgesWithTheNodesNetwork) {
  const egc_GaborParam bank = SmallBank();
  const egc_AbsNetCueArr judges = ThreeJudges(bank);
  const egc_APhCue jet = JetOf(bank, {0.1f, 0.2f, 0.9f});
  const evc_Cue& third = judges.cue(2);
  const float thirdSim = third.sim(jet);
  const evc_Cue& first = judges.cue(0);
  EXPECT_EQ(&first, &third);
  EXPECT_LT(first.sim(jet), thirdSim);
  EXPECT_EQ(first.sim(jet), judges.netArrE[0].object<enn_Net>().recallValue(MagnitudesOf(jet)));
  EXPECT_TOOLKIT_ERROR(judges.cue(3), "indexA = 3 is outside [ 0, 3 )");
}

TEST(AbsNetCueArr, CopiesAndStreamsKeepTheirOwnNetworks) {
  const egc_GaborParam bank = SmallBank();
  const egc_AbsNetCueArr judges = ThreeJudges(bank);
  const egc_APhCue jet = JetOf(bank, {0.3f, 0.2f, 0.9f});
  const float before = judges.cue(0).sim(jet);
  egc_AbsNetCueArr copy(judges);
  copy.netArrE[0].object<enn_MlpNode>().thresholdE = 3;
  EXPECT_LT(copy.cue(0).sim(jet), before);
  EXPECT_EQ(judges.cue(0).sim(jet), before);

  const std::string text = TextOf(judges);
  EXPECT_THAT(text, testing::StartsWith("egc_AbsNetCueArr 1.00\ngabor param = egc_GaborParam"));
  EXPECT_THAT(text, testing::HasSubstr("\nnet arr = ebs_ObjectArr"));
  for (const std::string& form : {text, BinaryOf(judges)}) {
    const auto read = Parse<egc_AbsNetCueArr>(form);
    EXPECT_EQ(read.gaborParam(), bank);
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read.cue(1).sim(jet), judges.cue(1).sim(jet));
  }

  // Assignment takes the bank along; a stream that breaks off in the networks leaves it.
  egc_AbsNetCueArr kept;
  kept.assignFrom(judges);
  EXPECT_EQ(kept.gaborParam(), bank);
  kept.gaborParam(FaceBank());
  std::string cut = TextOf(ThreeJudges(bank));
  cut.resize(cut.find("net arr = ") + 40);
  esm_InMemStream in(cut, esm_IO_ASCII);
  EXPECT_ANY_THROW(kept.read(in));
  EXPECT_EQ(kept.gaborParam(), FaceBank());
}

TEST(AbsNetGraph, TakesItsBankFromANetworkCollectionOnly) {
  egc_AbsNetGraph graph;
  graph.cueCollectionRefE = ThreeJudges(SmallBank());
  EXPECT_EQ(graph.gaborParam(), SmallBank());
  EXPECT_EQ(graph.paramPtr(1)->className(), std::string("egc_AbsHomTrf"));
  EXPECT_THAT(TextOf(graph), testing::EndsWith("egc_AbsNetGraph version = 1.00\n"));
  EXPECT_EQ(Parse<egc_AbsNetGraph>(TextOf(graph)).gaborParam(), SmallBank());
  graph.cueCollectionRefE = ArrayOf(JetOf(SmallBank(), {1}));
  EXPECT_TOOLKIT_ERROR(graph.gaborParam(),
                       "const egc_GaborParam& egc_AbsNetGraph::gaborParam() const: cannot extract "
                       "gabor parameter form cue data collection 'egc_APhHomCueArr'");
}

}  // namespace
}  // namespace pictor
