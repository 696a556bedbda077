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

// The label of the one arc of `s` that is not an epsilon on the input side.
Label InputLabelAt(const StdFst& fst, StateId s) {
  for (const StdArc& arc : Arcs(fst, s)) {
    if (arc.ilabel != kEpsilon) return arc.ilabel;
  }
  return kNoLabel;
}

TEST(LookAheadComposeTest, PushesALabelAndOwesItUntilTheLookAheadSideReadsIt) {
  // 0 -eps-> 1 -eps-> 4 -a-> 2 (final), and 0 -b-> 3 (final); the rule looks ahead on its input.
  const StdVectorFst source =
      MakeFst({{0, 1, 0, 0}, {1, 4, 0, 0}, {4, 2, 1, 1}, {0, 3, 2, 2}}, {{2, 0}, {3, 0}});
  const StdILabelLookAheadFst rule(source);
  const Label a = InputLabelAt(rule, 4);
  const Label b = InputLabelAt(rule, 0);
  // Reads 9 and writes the rule's a.
  const StdVectorFst input = MakeFst({{0, 1, 9, a, 0.5f}}, {{1, 0}});
  using Filter = LookAheadFilter<true>;
  Filter filter(input, rule);
  const auto owing = [](Label label) {
    return Filter::FilterState{{{0}, {TropicalWeight::One()}}, {label}};
  };
  const StdArc stays(0, kNoLabel, TropicalWeight::One(), 0);  // The input's implicit loop.
  const auto filter_arc = [&](StdArc arc1, StdArc arc2, Label* rule_label = nullptr) {
    const Filter::FilterState state = filter.FilterArc(&arc1, &arc2);
    if (rule_label) *rule_label = arc2.ilabel;
    return state;
  };

  // The rule's epsilon from 0 leads only to a, which only the input's one arc writes: that arc
  // is taken now, and a is owed.
  filter.SetState(0, 0, filter.Start());
  StdArc taken = stays;
  StdArc epsilon(0, 0, 0, 1);
  const Filter::FilterState pushed = filter.FilterArc(&taken, &epsilon);
  EXPECT_EQ(pushed.second.value, a);
  EXPECT_EQ(epsilon.ilabel, a);
  EXPECT_EQ(taken, StdArc(9, a, 0.5f, 1));

  // At state 0, with two arcs, an epsilon may be taken only towards the owed label.
  filter.SetState(0, 0, owing(a));
  EXPECT_EQ(filter_arc(stays, StdArc(0, 0, 0, 1)), owing(a));
  filter.SetState(0, 0, owing(b));
  EXPECT_EQ(filter_arc(stays, StdArc(0, 0, 0, 1)), Filter::FilterState::NoState());
  // Reading the owed label pays it: the label becomes an epsilon and nothing is owed.
  Label paid = kNoLabel;
  EXPECT_EQ(filter_arc(stays, StdArc(b, b, 0, 3), &paid), filter.Start());
  EXPECT_EQ(paid, kEpsilon);
  // The input may not move while a label is owed, and no other label may be read.
  EXPECT_EQ(filter_arc(StdArc(1, 1, 0, 1), StdArc(b, b, 0, 3)), Filter::FilterState::NoState());
  filter.SetState(0, 4, owing(b));
  EXPECT_EQ(filter_arc(stays, StdArc(a, a, 0, 2)), Filter::FilterState::NoState());
  // A state with one arc keeps what it owes over an epsilon, unasked.
  filter.SetState(0, 1, owing(b));
  EXPECT_EQ(filter_arc(stays, StdArc(0, 0, 0, 4)), owing(b));
  // A state that still owes a label is not final.
  TropicalWeight final1 = TropicalWeight::One();
  TropicalWeight final2 = TropicalWeight::One();
  filter.SetState(1, 3, owing(b));
  filter.FilterFinal(&final1, &final2);
  EXPECT_EQ(final1, TropicalWeight::Zero());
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
