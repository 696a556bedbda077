#include "vocalis/fst/sorted_matcher.h"

#include <gtest/gtest.h>

#include "platform/android/host_log.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/arc_sort.h"
#include "vocalis/fst/compact/compact_fst.h"
#include "vocalis/fst/const_fst.h"

namespace nlp_fst {
namespace {

std::vector<StdArc> LinearScan(const StdFst& fst, StateId s, MatchType side, Label label) {
  std::vector<StdArc> found;
  if (label == 0) {
    found.push_back(side == kMatchInput ? StdArc(kNoLabel, 0, 0, s) : StdArc(0, kNoLabel, 0, s));
  }
  for (const StdArc& arc : Arcs(fst, s)) {
    if ((side == kMatchInput ? arc.ilabel : arc.olabel) == std::max(label, 0)) found.push_back(arc);
  }
  return found;
}

void ExpectMatchesLikeAScan(MatcherBase<StdArc>& matcher, MatchType side) {
  EXPECT_EQ(matcher.Type(false), side);
  for (const StateId s : States(matcher.GetFst())) {
    matcher.SetState(s);
    for (Label label = kNoLabel; label <= 9; ++label) {
      const bool any = matcher.Find(label);
      std::vector<StdArc> found;
      for (; !matcher.Done(); matcher.Next()) found.push_back(matcher.Value());
      EXPECT_EQ(found, LinearScan(matcher.GetFst(), s, side, label));
      EXPECT_EQ(any, !found.empty());
    }
  }
}

TEST(SortedMatcherTest, FindsWhatALinearScanFinds) {
  std::mt19937 random(1);
  for (int trial = 0; trial < 60; ++trial) {
    const MatchType side = trial % 2 ? kMatchInput : kMatchOutput;
    StdVectorFst fst = RandomFst(random, {4, 20, 8, kUnweighted});
    SortArcsByLabel(&fst, side == kMatchInput ? ArcOrder::kByInput : ArcOrder::kByOutput);
    const CompactFst<StdArc, UnweightedCompactor<StdArc>> compact(fst);
    ExpectMatchesLikeAScan(*MakeMatcher<StdArc>(fst, side), side);
    ExpectMatchesLikeAScan(*MakeMatcher<StdArc>(compact, side)->Copy(true), side);
    ExpectMatchesLikeAScan(*SortedMatcher<StdConstFst>(StdConstFst(fst), side, 4).Copy(), side);
  }
}

TEST(SortedMatcherTest, TellsWhetherItCanServe) {
  StdVectorFst fst = MakeFst({{0, 0, 2, 1}, {0, 0, 1, 2}}, {});
  fst.SetProperties(0, kTrinaryProperties);
  EXPECT_EQ(SortedMatcher<StdFst>(fst, kMatchInput).Type(false), kMatchUnknown);
  EXPECT_EQ(SortedMatcher<StdFst>(fst, kMatchInput).Type(true), kMatchNone);
  EXPECT_EQ(SortedMatcher<StdFst>(fst, kMatchOutput).Type(true), kMatchOutput);

  // The type is reported when the matcher is made and again when it is first put on a state.
  host::LogCapture log;
  SortedMatcher<StdFst> bad(fst, kMatchBoth);
  bad.SetState(0);
  bad.SetState(0);
  ASSERT_EQ(log.entries().size(), 2u);
  for (const host::LogEntry& entry : log.entries()) {
    EXPECT_NE(entry.text.find("SortedMatcher: Bad match type"), std::string::npos) << entry.text;
  }
  EXPECT_TRUE(bad.Done());
  EXPECT_FALSE(bad.Find(0));
  EXPECT_TRUE(bad.Done());
  EXPECT_FALSE(bad.LowerBound(0));
  EXPECT_TRUE(bad.Done());
  EXPECT_EQ(bad.Properties(0), kError);
}

TEST(SortedMatcherTest, ALowerBoundTellsWhetherItLandedOnTheLabel) {
  const StdVectorFst fst =
      MakeFst({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 3, 3, 0}, {0, 3, 3, 0}, {0, 7, 7, 0}}, {});
  SortedMatcher<StdFst> matcher(fst, kMatchInput);
  matcher.SetState(0);
  struct Case {
    Label label;
    bool found;
    int offered;  // Arcs left from the bound on, all of them offered.
  };
  for (const Case& c : {Case{0, true, 5}, Case{3, true, 3}, Case{5, false, 1}, Case{8, false, 0}}) {
    EXPECT_EQ(matcher.LowerBound(c.label), c.found) << c.label;
    int offered = 0;
    for (; !matcher.Done(); matcher.Next()) ++offered;
    EXPECT_EQ(offered, c.offered) << c.label;
  }
}

}  // namespace
}  // namespace nlp_fst
