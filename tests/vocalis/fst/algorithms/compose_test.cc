#include "vocalis/fst/algorithms/compose/compose.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/android/host_log.h"
#include "tests/support/fst/relation.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/algorithms/compose/compose_impl.h"
#include "vocalis/fst/algorithms/compose/multi_eps_matcher.h"
#include "vocalis/fst/algorithms/compose/paren_matcher.h"
#include "vocalis/fst/arc_sort.h"

namespace nlp_fst {
namespace {

// One path for each pair of paths that agree in the middle, in sorted order.
std::vector<std::pair<StringPair, float>> Join(const StdFst& fst1, const StdFst& fst2) {
  std::vector<std::pair<StringPair, float>> joined;
  for (const auto& [strings1, weight1] : AllPaths(fst1)) {
    for (const auto& [strings2, weight2] : AllPaths(fst2)) {
      if (strings1.second != strings2.first) continue;
      joined.push_back({{strings1.first, strings2.second}, weight1 + weight2});
    }
  }
  std::sort(joined.begin(), joined.end());
  return joined;
}

StdVectorFst SortedRandomFst(std::mt19937& random, ArcOrder order, uint64_t shape = kAcyclic) {
  StdVectorFst fst = RandomFst(random, {5, 3, 2, shape});
  SortArcsByLabel(&fst, order);
  return fst;
}

std::vector<StdArc> Matches(Matcher& matcher, StateId s, Label label) {
  std::vector<StdArc> found;
  matcher.SetState(s);
  for (matcher.Find(label); !matcher.Done(); matcher.Next()) found.push_back(matcher.Value());
  return found;
}

std::vector<Label> MatchedLabels(Matcher& matcher, Label label) {
  std::vector<Label> labels;
  for (const StdArc& arc : Matches(matcher, 0, label)) labels.push_back(arc.ilabel);
  return labels;
}

TEST(ComposeTest, GivesEachPairOfMatchingPathsExactlyOnce) {
  std::mt19937 random(1);
  for (int trial = 0; trial < 600; ++trial) {
    // The first, the second or both can be matched.
    const int sorted = trial % 3;
    const uint64_t shape = trial % 5 == 0 ? kAcyclic | kAcceptor : kAcyclic;
    const StdVectorFst fst1 =
        SortedRandomFst(random, sorted == 1 ? ArcOrder::kByInput : ArcOrder::kByOutput, shape);
    const StdVectorFst fst2 =
        SortedRandomFst(random, sorted == 0 ? ArcOrder::kByOutput : ArcOrder::kByInput, shape);
    const CacheOptions cache(true, trial % 4 ? 0 : 1 << 20);
    const ComposeFst composed =
        trial % 2 ? ComposeFst(fst1, fst2, ComposeOptions<>(cache))
                  : ComposeFst(fst1, fst2, ComposeOptions<AltSequenceComposeFilter<>>(cache));
    auto paths = AllPaths(composed);
    std::sort(paths.begin(), paths.end());
    ASSERT_EQ(paths, Join(fst1, fst2));
    ASSERT_TRUE(PropertiesHold(composed));
    ASSERT_EQ(Describe(*composed.Copy(true)), Describe(composed));
  }
}

TEST(ComposeTest, NestsWithoutBeingExpandedFirst) {
  std::mt19937 random(2);
  for (int trial = 0; trial < 100; ++trial) {
    const StdVectorFst a = RandomFst(random, {4, 3, 2});
    const StdVectorFst b = SortedRandomFst(random, ArcOrder::kByInput, 0);
    const StdVectorFst c = SortedRandomFst(random, ArcOrder::kByInput, 0);
    StdVectorFst stepwise;
    Compose(a, b, &stepwise);
    Compose(stepwise, c, &stepwise);
    ASSERT_EQ(RelationOf(ComposeFst(ComposeFst(a, b), c), 2), RelationOf(stepwise, 2));
  }
}

TEST(ComposeTest, ItsOwnMatcherFindsTheArcsThatExpansionGives) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 100; ++trial) {
    const MatchType side = trial % 2 ? kMatchInput : kMatchOutput;
    const ArcOrder order = trial % 2 ? ArcOrder::kByInput : ArcOrder::kByOutput;
    const DelayedFst<StdArc> composed(MakeComposeImpl<SequenceComposeFilter<>>(
        CacheOptions(), MakeMatcher(SortedRandomFst(random, order, 0), side),
        MakeMatcher(SortedRandomFst(random, order, 0), side)));
    const std::unique_ptr<Matcher> own = composed.InitMatcher(side);
    ASSERT_NE(own, nullptr);
    StdVectorFst expanded(composed);
    SortArcsByLabel(&expanded, order);
    const std::unique_ptr<Matcher> plain = MakeMatcher(expanded, side);
    for (const StateId s : States(expanded)) {
      for (Label label = kNoLabel; label <= 2; ++label) {
        const std::vector<StdArc> found = Matches(*own, s, label);
        const std::vector<StdArc> expected = Matches(*plain, s, label);
        ASSERT_TRUE(
            std::is_permutation(found.begin(), found.end(), expected.begin(), expected.end()));
      }
    }
  }
}

// Counts the states that the matcher it wraps is asked about.
class CountingMatcher : public Matcher {
 public:
  CountingMatcher(std::unique_ptr<Matcher> matcher, int* uses)
      : matcher_(std::move(matcher)), uses_(uses) {}

  std::unique_ptr<Matcher> Copy(bool safe) const override {
    return std::make_unique<CountingMatcher>(matcher_->Copy(safe), uses_);
  }
  MatchType Type(bool test) const override { return matcher_->Type(test); }
  const StdFst& GetFst() const override { return matcher_->GetFst(); }
  uint64_t Properties(uint64_t props) const override { return matcher_->Properties(props); }
  void SetState(StateId s) override {
    ++*uses_;
    matcher_->SetState(s);
  }
  bool Find(Label label) override { return matcher_->Find(label); }
  bool Done() const override { return matcher_->Done(); }
  const StdArc& Value() const override { return matcher_->Value(); }
  void Next() override { matcher_->Next(); }
  TropicalWeight Final(StateId s) const override {
    ++*uses_;
    return matcher_->Final(s);
  }

 private:
  std::unique_ptr<Matcher> matcher_;
  int* uses_;
};

TEST(ComposeTest, TakesTheMatchersFilterAndStateTableItIsGiven) {
  const StdVectorFst fst1 = MakeFst({{0, 1, 1, 2}, {1, 2, 0, 3}}, {{2, 0}});
  const StdVectorFst fst2 = MakeFst({{0, 1, 2, 4}, {1, 2, 3, 5}}, {{2, 0}});
  const Relation relation = RelationOf(ComposeFst(fst1, fst2));
  using Table = ComposeStateTable<SequenceComposeFilter<>::FilterState>;

  // Matchers handed in serve the composition; a missing one is made.
  for (const bool first : {true, false}) {
    int uses = 0;
    ComposeOptions<> options;
    auto counted = std::make_unique<CountingMatcher>(
        MakeMatcher(first ? fst1 : fst2, first ? kMatchOutput : kMatchInput), &uses);
    (first ? options.matcher1 : options.matcher2) = std::move(counted);
    EXPECT_EQ(RelationOf(ComposeFst(fst1, fst2, std::move(options))), relation) << first;
    EXPECT_GT(uses, 0) << first;
  }

  // A filter handed in comes with its own matchers.
  int uses = 0;
  ComposeOptions<AltSequenceComposeFilter<>> alternate;
  alternate.filter = std::make_unique<AltSequenceComposeFilter<>>(
      std::make_unique<CountingMatcher>(MakeMatcher(fst1, kMatchOutput), &uses),
      std::make_unique<CountingMatcher>(MakeMatcher(fst2, kMatchInput), &uses));
  EXPECT_EQ(RelationOf(ComposeFst(fst1, fst2, std::move(alternate))), relation);
  EXPECT_GT(uses, 0);

  // A state table handed in numbers the states, after the tuples it holds already, and outlives
  // the composition unless it is handed over.
  Table table;
  table.FindState({1, 1, {0}});
  {
    ComposeOptions<> options;
    options.state_table = &table;
    const StdVectorFst copied(ComposeFst(fst1, fst2, std::move(options)));
    EXPECT_EQ(RelationOf(copied), relation);
  }
  ASSERT_EQ(table.Size(), 3);
  EXPECT_EQ(table[1].s1, 0);
  EXPECT_EQ(table[1].s2, 0);
  ComposeOptions<> handed;
  handed.state_table = new Table;
  handed.own_state_table = true;
  const ComposeFst owner(fst1, fst2, std::move(handed));
  EXPECT_EQ(owner.Start(), 0);
}

// A matcher of one's own that refuses to say how it matches.
class RefusingMatcher final : public CountingMatcher {
 public:
  using CountingMatcher::CountingMatcher;
  MatchType Type(bool /*test*/) const override { throw std::runtime_error("refused"); }
};

// A composition that throws while it is built still deletes the state table handed over to it.
TEST(ComposeTest, DeletesAHandedOverStateTableWhenItsBuildThrows) {
  const StdVectorFst fst = MakeFst({{0, 1, 1, 1}}, {{1, 0}});
  for (const bool own_filter : {false, true}) {
    int uses = 0;
    ComposeOptions<> options;
    auto refusing = std::make_unique<RefusingMatcher>(MakeMatcher(fst, kMatchOutput), &uses);
    if (own_filter) {
      options.filter = std::make_unique<SequenceComposeFilter<>>(std::move(refusing),
                                                                 MakeMatcher(fst, kMatchInput));
    } else {
      options.matcher1 = std::move(refusing);
    }
    options.state_table = new ComposeStateTable<SequenceComposeFilter<>::FilterState>;
    options.own_state_table = true;
    EXPECT_THROW(ComposeFst(fst, fst, std::move(options)), std::runtime_error) << own_filter;
  }
}

TEST(ComposeTest, RefusesUnsortedOperandsAndDisagreeingSymbols) {
  StdVectorFst unsorted = MakeFst({{0, 0, 2, 2}, {0, 0, 1, 1}}, {{0, 0}});
  StdVectorFst labelled = MakeFst({}, {{0, 0}});
  const SymbolTable empty("empty");
  SymbolTable other("other");
  other.AddSymbol("x");
  labelled.SetInputSymbols(&empty);
  labelled.SetOutputSymbols(&other);

  host::LogCapture log;
  for (const StdVectorFst& operand : {unsorted, labelled}) {
    const ComposeFst composed(operand, operand);
    EXPECT_TRUE(composed.Properties(kError, false));
    EXPECT_EQ(composed.Start(), kNoStateId);
  }
  EXPECT_TRUE(log.Contains("cannot match on input labels (sort?)."));
  EXPECT_TRUE(log.Contains("Output symbol table of 1st argument does not match"));

  // Failing both, the tables are reported first.
  StdVectorFst both = unsorted;
  both.SetInputSymbols(&empty);
  both.SetOutputSymbols(&other);
  host::LogCapture both_log;
  EXPECT_TRUE(ComposeFst(both, both).Properties(kError, false));
  const std::vector<host::LogEntry> lines = both_log.entries();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines.end()[-2].text.find("Output symbol table of 1st argument"), std::string::npos);
  EXPECT_NE(lines.end()[-1].text.find("(sort?)."), std::string::npos);

  const StdVectorFst nothing(ComposeFst(StdVectorFst(), unsorted));
  EXPECT_EQ(nothing.NumStates(), 0);
  EXPECT_FALSE(nothing.Properties(kError, false));
}

TEST(SpecialMatcherTest, ListOrLoopOnTheirOwnLabels) {
  const StdVectorFst fst =
      MakeFst({{0, 0, 0, 0}, {0, 0, 3, 0}, {0, 0, 3, 1}, {0, 0, 5, 0}, {0, 0, 9, 0}}, {});
  for (const bool list : {true, false}) {
    ParenMatcher parens(fst, kMatchInput, list ? kParenList : kParenLoop);
    MultiEpsMatcher epsilons(fst, kMatchInput, list ? kMultiEpsList : kMultiEpsLoop);
    for (const Label label : {0, 3, 7}) parens.AddOpenParen(label);
    parens.AddCloseParen(9);
    for (const Label label : {0, 3, 7, 9}) epsilons.AddMultiEpsLabel(label);
    for (const auto& matcher : {parens.Copy(), epsilons.Copy()}) {
      EXPECT_EQ(MatchedLabels(*matcher, kNoLabel),
                list ? LabelString({3, 3, 9, 0}) : LabelString{0});
      EXPECT_EQ(MatchedLabels(*matcher, 3), list ? LabelString({3, 3}) : LabelString{kNoLabel});
      EXPECT_EQ(MatchedLabels(*matcher, 5), LabelString{5});
      EXPECT_EQ(MatchedLabels(*matcher, 0), LabelString({kNoLabel, 0}));
    }
  }
}

}  // namespace
}  // namespace nlp_fst
