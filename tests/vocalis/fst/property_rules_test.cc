#include <gtest/gtest.h>

#include "platform/android/host_log.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/properties/transfer_rules.h"

namespace nlp_fst {
namespace {

// Property words are stored in files, so the masks are part of the format.
TEST(PropertyRulesTest, MasksHaveTheirStoredValues) {
  EXPECT_EQ(kSetStartProperties, 0x0000CCCFFFFF0007u);
  EXPECT_EQ(kSetFinalProperties, 0x0000C3FFFFFF0007u);
  EXPECT_EQ(kAddStateProperties, 0x0000EAFFFFFF0007u);
  EXPECT_EQ(kAddArcProperties, 0x000045D7FFEB0007u);
  EXPECT_EQ(kSetArcProperties, 0x000000030FC30007u);
  EXPECT_EQ(kDeleteStatesProperties, 0x0000806A5A950007u);
  EXPECT_EQ(kDeleteArcsProperties, 0x00008A6A5A950007u);
  EXPECT_EQ(ReweightProperties(kFstProperties), 0x00003BFCFFFF0007u);
}

TEST(PropertyRulesTest, ErrorsSurviveEveryRule) {
  for (const uint64_t props :
       {ComposeProperties(0, kError), ConcatProperties(kError, 0, true),
        UnionProperties(0, kError, false), DeterminizeProperties(kError, false, true),
        FactorWeightProperties(kError), ProjectProperties(kError, true),
        ReverseProperties(kError, true), RmEpsilonProperties(kError, true)}) {
    EXPECT_TRUE(props & kError);
  }
}

TEST(PropertyRulesTest, VerificationReportsAFalseClaim) {
  StdVectorFst fst = MakeFst({{0, 1, 1, 2}}, {{1, 0}});
  fst.SetProperties(kAcceptor, kAcceptor | kNotAcceptor);
  EXPECT_TRUE(fst.Properties(kAcceptor, true));

  host::LogCapture log;
  Settings().fst_verify_properties = true;
  EXPECT_FALSE(fst.Properties(kAcceptor, true));
  Settings().fst_verify_properties = false;
  EXPECT_TRUE(log.Contains("Mismatch: not acceptor: props1 = false, props2 = true"));
  EXPECT_TRUE(log.Contains("TestProperties: stored Fst properties incorrect"));
}

// Determinism is looked at only when it is asked for, so only then is its pair known.
TEST(PropertyRulesTest, TheComputationSaysWhichBitsItKnows) {
  const StdVectorFst fst = MakeFst({{0, 1, 1, 1}, {0, 1, 1, 2}}, {{1, 0}});
  uint64_t known = 0;
  const uint64_t props = ComputeProperties(fst, kAcceptor, &known, false);
  EXPECT_EQ(known, KnownProperties(props));
  EXPECT_EQ(known & PropertyPairs(kAcceptor), PropertyPairs(kAcceptor));
  EXPECT_EQ(known & PropertyPairs(kIDeterministic), 0u);

  ComputeProperties(fst, kNonIDeterministic, &known, false);
  EXPECT_EQ(known & PropertyPairs(kIDeterministic), PropertyPairs(kIDeterministic));

  // A stored word that knows the mask is taken as it is, and so is what it knows.
  const uint64_t stored = fst.Properties(kFstProperties, false);
  EXPECT_EQ(ComputeProperties(fst, kExpanded, &known, true), stored);
  EXPECT_EQ(known, KnownProperties(stored));
}

// Without a start state nothing is searched, so the computed word claims an acyclic, coaccessible
// transducer. Those claims must not outlive the first start state.
TEST(PropertyRulesTest, TheFirstStartStateDropsWhatNoSearchHadShown) {
  StdVectorFst fst;
  for (int s = 0; s < 3; ++s) fst.AddState();
  fst.AddArc(0, StdArc(1, 1, 1, 1));
  fst.AddArc(1, StdArc(1, 1, 1, 0));
  fst.AddArc(1, StdArc(2, 2, 1, 2));
  fst.SetFinal(1);
  EXPECT_TRUE(fst.Properties(kAcyclic | kCoAccessible, true));

  fst.SetStart(0);
  EXPECT_FALSE(fst.Properties(kAcyclic | kCoAccessible, false));
  EXPECT_EQ(fst.Properties(kCyclic | kNotCoAccessible, true), kCyclic | kNotCoAccessible);
}

// Writes down each call of the visit, with the input label of the arc it is given.
struct RecordingVisitor : DepthFirstVisitor {
  bool OnDiscover(StateId s, StateId root) {
    calls.push_back("discover " + std::to_string(s) + " from " + std::to_string(root));
    return true;
  }
  bool OnTreeArc(StateId s, const StdArc& arc) { return Note("tree", s, arc); }
  bool OnBackArc(StateId s, const StdArc& arc) { return Note("back", s, arc); }
  bool OnForwardOrCrossArc(StateId s, const StdArc& arc) { return Note("cross", s, arc); }
  void OnFinish(StateId s, StateId parent, const StdArc* arc) {
    calls.push_back("finish " + std::to_string(s) + " to " + std::to_string(parent) + " by " +
                    (arc ? std::to_string(arc->ilabel) : "none"));
  }
  bool Note(const std::string& kind, StateId s, const StdArc& arc) {
    calls.push_back(kind + " " + std::to_string(s) + " " + std::to_string(arc.ilabel));
    return true;
  }

  std::vector<std::string> calls;
};

TEST(PropertyRulesTest, TheVisitHandsEachHandlerItsArc) {
  RecordingVisitor visitor;
  DepthFirstVisit(
      MakeFst({{0, 1, 1, 1}, {0, 2, 2, 2}, {1, 2, 3, 3}, {2, 0, 4, 4}, {3, 2, 5, 5}}, {{2, 0}}),
      &visitor);
  EXPECT_EQ(visitor.calls, std::vector<std::string>(
                               {"discover 0 from 0", "tree 0 1", "discover 1 from 0", "tree 1 3",
                                "discover 2 from 0", "back 2 4", "finish 2 to 1 by 3",
                                "finish 1 to 0 by 1", "cross 0 2", "finish 0 to -1 by none",
                                "discover 3 from 3", "cross 3 5", "finish 3 to -1 by none"}));
}

TEST(PropertyRulesTest, ALongChainDoesNotExhaustTheStack) {
  constexpr StateId kLength = 200000;
  std::vector<ArcRow> arcs;
  for (StateId s = 0; s < kLength; ++s) arcs.push_back({s, (s + 1) % kLength, 1, 1});
  EXPECT_EQ(FindComponents(MakeFst(arcs, {})).count, 1);
}

}  // namespace
}  // namespace nlp_fst
