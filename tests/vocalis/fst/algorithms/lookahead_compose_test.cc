#include <gtest/gtest.h>

#include "platform/android/host_log.h"
#include "tests/support/fst/relation.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/algorithms/compose/compose.h"
#include "vocalis/fst/algorithms/compose/compose_impl.h"
#include "vocalis/fst/algorithms/compose/lookahead_filter.h"
#include "vocalis/fst/lookahead/lookahead_fsts.h"

namespace nlp_fst {
namespace {

StdVectorFst Sorted(StdVectorFst fst, ArcOrder order) {
  SortArcsByLabel(&fst, order);
  return fst;
}

Relation RelationOfComposition(const StdFst& fst1, const StdFst& fst2) {
  StdVectorFst composed;
  Compose(fst1, fst2, &composed);
  EXPECT_FALSE(composed.Properties(kError, false));
  return RelationOf(composed);
}

void ExpectSameRelation(const Relation& expected, const Relation& found) {
  ASSERT_EQ(expected.size(), found.size());
  for (auto e = expected.begin(), f = found.begin(); e != expected.end(); ++e, ++f) {
    EXPECT_EQ(e->first, f->first);
    // Pushed weights are quantised, by half of 1/1024 at most on each arc.
    EXPECT_NEAR(e->second, f->second, 0.01);
  }
}

TEST(LookAheadComposeTest, GivesThePairsAndWeightsOfPlainComposition) {
  std::mt19937 random(4);
  for (int trial = 0; trial < 300; ++trial) {
    const RandomFstShape shape{6, 3, 3, kAcyclic};
    const StdVectorFst fst1 = Sorted(RandomFst(random, shape), ArcOrder::kByOutput);
    const StdVectorFst fst2 = Sorted(RandomFst(random, shape), ArcOrder::kByInput);
    const Relation plain = RelationOfComposition(fst1, fst2);
    switch (trial % 4) {
      case 0: {  // The second looks ahead on its input labels.
        const StdILabelLookAheadFst rule(fst2);
        StdVectorFst input = fst1;
        RelabelOtherFst(&input, rule, false);
        ExpectSameRelation(plain, RelationOfComposition(input, rule));
        break;
      }
      case 1: {  // The first looks ahead on its output labels.
        const StdOLabelLookAheadFst rule(fst1);
        StdVectorFst output = fst2;
        RelabelOtherFst(&output, rule, true);
        ExpectSameRelation(plain, RelationOfComposition(rule, output));
        break;
      }
      case 2:
        ExpectSameRelation(plain, RelationOfComposition(fst1, StdArcLookAheadFst(fst2)));
        break;
      default:
        ExpectSameRelation(plain, RelationOfComposition(StdArcLookAheadFst(fst1), fst2));
        break;
    }
  }
}

// A rule that reads any of `words` after an epsilon, and writes it back.
StdVectorFst WordRule(const std::vector<std::vector<Label>>& words) {
  StdVectorFst rule;
  const StateId start = rule.AddState();
  rule.SetStart(start);
  for (const auto& word : words) {
    StateId s = rule.AddState();
    rule.AddArc(start, StdArc(0, 0, 0.5f, s));
    for (const Label letter : word) {
      const StateId next = rule.AddState();
      rule.AddArc(s, StdArc(letter, letter, 0.25f, next));
      s = next;
    }
    rule.SetFinal(s, 0);
  }
  return rule;
}

StdVectorFst Text(const std::vector<Label>& labels) {
  std::vector<ArcRow> arcs;
  for (size_t i = 0; i < labels.size(); ++i) {
    arcs.push_back({static_cast<StateId>(i), static_cast<StateId>(i + 1), labels[i], labels[i]});
  }
  return MakeFst(arcs, {{static_cast<StateId>(labels.size()), 0}});
}

TEST(LookAheadComposeTest, ExpandsFewerStatesThanPlainComposition) {
  const StdVectorFst rule = WordRule({{1, 2, 4}, {1, 2, 3}, {1, 2, 5}, {2, 2, 3}, {1, 3, 3}});
  const StdVectorFst text = Text({1, 2, 3});
  const StdVectorFst plain(ComposeFst(text, rule));
  const StdILabelLookAheadFst lookahead_rule(rule);
  StdVectorFst relabeled = text;
  RelabelOtherFst(&relabeled, lookahead_rule, false);
  const StdVectorFst lookahead(ComposeFst(relabeled, lookahead_rule));
  EXPECT_LT(lookahead.NumStates(), plain.NumStates());
  EXPECT_EQ(RelationOf(lookahead), RelationOf(plain));
  EXPECT_EQ(RelationOf(plain).size(), 1u);
}

TEST(LookAheadComposeTest, ChoosesTheSideThatCanLookAhead) {
  const StdVectorFst fst = Sorted(MakeFst({{0, 1, 1, 2}}, {{1, 0}}), ArcOrder::kByInput);
  const StdOLabelLookAheadFst output_rule(fst);
  const StdILabelLookAheadFst input_rule(fst);
  const auto match_type = [](const StdFst& fst1, const StdFst& fst2) {
    return LookAheadMatchType(*MakeMatcher(fst1, kMatchOutput), *MakeMatcher(fst2, kMatchInput));
  };
  EXPECT_EQ(match_type(fst, fst), kMatchNone);
  EXPECT_EQ(match_type(output_rule, input_rule), kMatchOutput);
  EXPECT_EQ(match_type(fst, input_rule), kMatchInput);
  EXPECT_EQ(match_type(input_rule, fst), kMatchNone);
}

TEST(LookAheadComposeTest, HashesFilterStatesByRotatingAndMixing) {
  EXPECT_EQ((IntegerFilterState<int8_t>{-1}.Hash()), 0xFFFFFFFFu);
  using Pair = PairFilterState<IntegerFilterState<int8_t>, IntegerFilterState<int32_t>>;
  EXPECT_EQ((Pair{{1}, {5}}.Hash()), 5u ^ 32u);
  EXPECT_EQ((Pair{{-1}, {0}}.Hash()), 0xFFFFFFFFu);
}

TEST(LookAheadComposeTest, WithoutLookAheadTheFilterReportsAndLetsEverythingThrough) {
  const StdVectorFst fst = Sorted(MakeFst({{0, 1, 1, 1}}, {{1, 0}}), ArcOrder::kByInput);
  host::LogCapture log;
  const StdVectorFst composed(
      DelayedFst<StdArc>(MakeComposeImpl<LookAheadFilter<true>>(CacheOptions(), fst, fst)));
  EXPECT_TRUE(
      log.Contains("LookAheadComposeFilter: 1st argument cannot match/look-ahead on "
                   "output labels and 2nd argument cannot match/look-ahead on input "
                   "labels."));
  EXPECT_TRUE(log.Contains("LookAheadMatcher: No look-ahead matcher defined"));
  EXPECT_TRUE(composed.Properties(kError, false));
}

}  // namespace
}  // namespace nlp_fst
