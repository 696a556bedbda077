#include <gtest/gtest.h>

#include <random>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/egc/disp_relators.h"
#include "tests/pictor/face_toolkit/egc/jet_support.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace ::test_support;
using namespace jet_support;

TEST(JetTest, FindsTheDisplacementBehindPhaseDifferences) {
  const egc_GaborParam bank = FaceBank();
  std::mt19937 random(3);
  for (const auto& [dx, dy] : {std::pair{0.f, 0.f}, {0.8f, -0.5f}, {-2.5f, 1.7f}}) {
    const egc_APhCue jet = RandomJet(bank, random);
    ets_Float2DVec d;
    const float similarity = jet.disp(Displaced(jet, dx, dy), d);
    // Larger than half the shortest wavelength, and still found through the coarse levels.
    EXPECT_NEAR(d.x, dx, 0.01);
    EXPECT_NEAR(d.y, dy, 0.01);
    EXPECT_NEAR(similarity, 1, 1e-3);
    EXPECT_NEAR(jet.sim(jet), 1, 1e-5);
  }
}

TEST(JetTest, GivesNoDisplacementWithoutEvidence) {
  const egc_GaborParam bank = SmallBank();
  ets_Float2DVec d(5, 5);
  EXPECT_EQ(JetOf(bank, {}).disp(JetOf(bank, {1, 1}), d), 0);
  EXPECT_EQ(d, ets_Float2DVec(0, 0));

  egc_GaborParam single;
  single.size(1);
  single.setKernel(0, ets_Float2DVec(1, 0), 2, 2);
  d = ets_Float2DVec(5, 5);
  EXPECT_EQ(JetOf(single, {1}).disp(JetOf(single, {1}), d), 0);
  EXPECT_EQ(d, ets_Float2DVec(0, 0));
}

TEST(JetTest, ComparesMagnitudesAcrossBothJetClasses) {
  egc_initLib();
  const egc_APhCue jet = JetOf(SmallBank(), {0.6f, 0.8f});
  const egc_AbsCue magnitudes(jet);
  EXPECT_FLOAT_EQ(jet.sim(magnitudes), 1);
  EXPECT_FLOAT_EQ(magnitudes.sim(jet), 1);
  EXPECT_FLOAT_EQ(magnitudes.sim(magnitudes), 1);
  EXPECT_TRUE(magnitudes.gaborParam() == jet.gaborParam());
  egc_AbsCue shorter;
  EXPECT_TOOLKIT_ERROR(shorter.sim(jet), "*this (0) and cueA (8) differ in size");
  egc_APhCue target;
  EXPECT_TOOLKIT_ERROR(target = static_cast<const ebs_Object&>(magnitudes), "cannot convert");
  EXPECT_TOOLKIT_ERROR(jet.sim(egc_APhHomCueArr()),
                       "cannot compare egc_APhCue to egc_APhHomCueArr");
}

TEST(JetTest, StreamsItsBankAndEntries) {
  egc_initLib();
  std::mt19937 random(5);
  const egc_APhCue jet = RandomJet(SmallBank(), random);
  const egc_AbsCue magnitudes(jet);
  for (const auto& read : {Parse<egc_APhCue>(TextOf(jet)), Parse<egc_APhCue>(BinaryOf(jet))}) {
    ASSERT_EQ(read.size(), 8);
    EXPECT_TRUE(read.gaborParam() == jet.gaborParam());
    for (int32_t e = 0; e < 8; ++e) {
      EXPECT_NEAR(read[e].abs, jet[e].abs, 1e-5);
      EXPECT_NEAR(read[e].phase.angle, jet[e].phase.angle, 1);
    }
  }
  EXPECT_FLOAT_EQ(Parse<egc_AbsCue>(BinaryOf(magnitudes))[3], magnitudes[3]);

  // Stored entries beyond the bank's wavelets have no wave vectors to be displaced by.
  egc_APhCue longer = RandomJet(FaceBank(), random);
  longer.gaborParam(SmallBank());
  const auto stored = Parse<egc_APhCue>(TextOf(longer));
  ets_Float2DVec d;
  EXPECT_TOOLKIT_ERROR(stored.disp(stored, d), "*this has 40 entries, its gabor param 8 wavelets");
  EXPECT_TOOLKIT_ERROR(stored.dispRange(stored, 4, 8, d), "are outside [ 0, 8 )");
  EXPECT_NEAR(stored.sim(stored), 1, 1e-5);
}

TEST(HomCueArrTest, HandsOutJetsThroughOneWorkingJet) {
  egc_initLib();
  const egc_GaborParam bank = SmallBank();
  const egc_APhHomCueArr array =
      ArrayOf(JetOf(bank, {1}), JetOf(bank, {0, 1}), JetOf(bank, {0, 0, 1}));
  const egc_APhCue& first = array.jet(0);
  const egc_APhCue& second = array.jet(1);
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(first[1].abs, 1);

  egc_AbsHomCueArr magnitudes;
  magnitudes = array;
  EXPECT_EQ(magnitudes.size(), 3);
  EXPECT_EQ(magnitudes.jet(2)[2], 1);

  const auto read = Parse<egc_APhHomCueArr>(TextOf(array));
  EXPECT_EQ(read.size(), 3);
  EXPECT_EQ(read.jet(2)[2].abs, 1);
  EXPECT_TOOLKIT_ERROR(array.jet(3), "indexA = 3 is outside [ 0, 3 )");
}

// A stored count of jets that disagrees with the stored entries would let cue() read past them.
TEST(HomCueArrTest, RefusesJetDataOfTheWrongSize) {
  egc_initLib();
  const egc_GaborParam bank = SmallBank();
  std::string text = TextOf(ArrayOf(JetOf(bank, {1}), JetOf(bank, {1})));
  text.replace(text.find("number of cues = 2"), 18, "number of cues = 3");
  EXPECT_TOOLKIT_ERROR(Parse<egc_APhHomCueArr>(text), "3 jets of 8 entries, but 16 entries stored");
}

TEST(DispRelatorTest, AveragesNodeSimilaritiesAboveTheThreshold) {
  egc_initLib();
  const egc_GaborParam bank = SmallBank();
  const auto node = [&](float similarity) {
    return std::pair{JetOf(bank, {1}),
                     JetOf(bank, {similarity, std::sqrt(1 - similarity * similarity)})};
  };
  const auto [a1, b1] = node(0.9f);
  const auto [a2, b2] = node(0.7f);
  const auto [a3, b3] = node(0.85f);
  const egc_APhHomCueArr first = ArrayOf(a1, a2, a3);
  const egc_APhHomCueArr second = ArrayOf(b1, b2, b3);

  egc_DispCueArrThrRelator relator;
  relator.thresholdE = 0.8f;
  EXPECT_NEAR(relator.sim(first, second), (0.9 + 0.85) / 3, 1e-5);
  relator.thresholdE = 0.99f;
  EXPECT_NEAR(relator.sim(first, first), 1, 1e-5);

  egc_DispCueArrThrWgtRelator weighted;
  weighted.nodeWeightArrE = ebs_FloatArr{1, 0.5f};
  EXPECT_NEAR(weighted.sim(first, second), (0.9 + 0.35 + 0.85) / 3, 1e-5);

  egc_GaborParam other = bank;
  other.setKernel(3, ets_Float2DVec(0.1f, 0.2f), 2, 2);
  EXPECT_TOOLKIT_ERROR(
      relator.sim(first, ArrayOf(JetOf(other, {1}), JetOf(other, {1}), JetOf(other, {1}))),
      "cue1A and cue2A have different gabor parameters");
  EXPECT_TOOLKIT_ERROR(relator.sim(JetOf(bank, {1}), first),
                       "cue1A 'egc_APhCue' is incompatible with relator");
}

}  // namespace
}  // namespace pictor
