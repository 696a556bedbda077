// The algorithms that change the form of a transducer and keep its meaning.
#include <gtest/gtest.h>

#include <set>

#include "platform/android/host_log.h"
#include "tests/support/fst/relation.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/algorithms/compose/compose.h"
#include "vocalis/fst/algorithms/optimize/determinize.h"
#include "vocalis/fst/algorithms/optimize/encode.h"
#include "vocalis/fst/algorithms/optimize/minimize.h"
#include "vocalis/fst/algorithms/optimize/push.h"
#include "vocalis/fst/algorithms/optimize/rm_epsilon.h"

namespace nlp_fst {
namespace {

// Cycles make the relation endless, so only its short pairs are compared.
constexpr size_t kMaxLength = 3;

// Gives some arcs the weight Zero, with which they are as good as absent.
void BlockSomeArcs(std::mt19937& random, StdVectorFst* fst) {
  for (StateId s = 0; s < fst->NumStates(); ++s) {
    EditArcs(fst, s, [&](StdArc& arc) { arc.weight = random() % 12 ? arc.weight : INFINITY; });
  }
}

// Moore's algorithm on a trimmed acceptor: tell states apart by where they lead, until stable.
size_t CountClassesNaively(const StdVectorFst& fst) {
  std::vector<int> class_of(fst.NumStates());
  std::map<std::set<std::pair<Label, int>>, int> classes;
  for (StateId round = 0; round <= fst.NumStates(); ++round) {
    classes.clear();
    std::vector<int> refined;
    for (const StateId s : States(fst)) {
      std::set<std::pair<Label, int>> moves = {{kNoLabel, fst.Final(s) == TropicalWeight::One()}};
      for (const StdArc& arc : Arcs(fst, s)) moves.emplace(arc.ilabel, class_of[arc.nextstate]);
      refined.push_back(classes.emplace(moves, classes.size()).first->second);
    }
    class_of = refined;
  }
  return classes.size();
}

// The same transducer with each state doubled, and each arc led to either twin.
StdVectorFst WithTwins(std::mt19937& random, const StdVectorFst& fst) {
  StdVectorFst doubled;
  const StateId n = fst.NumStates();
  for (StateId s = 0; s < 2 * n; ++s) {
    doubled.SetFinal(doubled.AddState(), fst.Final(s % n));
    for (StdArc arc : Arcs(fst, s % n)) {
      arc.nextstate += random() % 2 * n;
      doubled.AddArc(s, arc);
    }
  }
  doubled.SetStart(0);
  return doubled;
}

TEST(RmEpsilonTest, KeepsTheRelation) {
  std::mt19937 random(1);
  for (int trial = 0; trial < 600; ++trial) {
    StdVectorFst fst = RandomFst(random, {7, 3, 1, trial % 3 ? 0 : kAcyclic});
    BlockSomeArcs(random, &fst);
    if (trial % 4 == 0) fst.Properties(kFstProperties, true);
    const Relation relation = RelationOf(fst, kMaxLength);
    const bool connect = trial % 2;
    RmEpsilon(&fst, connect);
    ASSERT_EQ(RelationOf(fst, kMaxLength), relation);
    ASSERT_TRUE(PropertiesHold(fst));
    const uint64_t promised = connect ? kNoEpsilons | kAccessible | kCoAccessible : kNoEpsilons;
    ASSERT_EQ(fst.Properties(promised, true), promised);
  }
}

TEST(RmEpsilonTest, MergesParallelArcsPrunesAndReportsErrors) {
  StdVectorFst fst = MakeFst(
      {{0, 1, 0, 0, 1}, {0, 2, 0, 0, 2}, {1, 3, 5, 5}, {2, 3, 5, 5}, {2, 3, 6, 6, 4}}, {{3, 0}});
  RmEpsilon(&fst, true, 2);
  EXPECT_EQ(Describe(fst), Describe(MakeFst({{0, 1, 5, 5, 1}}, {{1, 0}})));

  StdVectorFst not_a_number = MakeFst({{0, 1, 0, 0, NAN}}, {{1, 0}});
  StdVectorFst falsely_acyclic = MakeFst({{0, 0, 0, 0}}, {{0, 0}});
  falsely_acyclic.SetProperties(kAcyclic, kAcyclic);
  for (StdVectorFst* bad : {&not_a_number, &falsely_acyclic}) {
    RmEpsilon(bad);
    EXPECT_TRUE(bad->Properties(kError, false));
  }
}

// Past an epsilon arc of weight Zero a closure meets states that its distances never reached:
// what they pass on weighs Zero, whatever distance an earlier closure left for them.
TEST(RmEpsilonTest, WhatLiesPastAnEpsilonOfWeightZeroWeighsZero) {
  StdVectorFst fst = MakeFst(
      {{0, 1, 0, 0, INFINITY}, {1, 3, 1, 1, 2}, {1, 2, 0, 0, 0.5}, {2, 3, 2, 2, 3}}, {{3, 0}});
  RmEpsilon(&fst, false);
  std::multiset<std::pair<Label, float>> from_start;
  for (const StdArc& arc : Arcs(fst, 0)) from_start.emplace(arc.ilabel, arc.weight.Value());
  EXPECT_EQ(from_start, (std::multiset<std::pair<Label, float>>{{1, INFINITY}, {2, INFINITY}}));
  std::multiset<std::pair<Label, float>> from_one;
  for (const StdArc& arc : Arcs(fst, 1)) from_one.emplace(arc.ilabel, arc.weight.Value());
  EXPECT_EQ(from_one, (std::multiset<std::pair<Label, float>>{{1, 2}, {2, 3.5}}));
}

TEST(DeterminizeTest, AnAcceptorKeepsItsWeightsAndBecomesDeterministic) {
  std::mt19937 random(2);
  for (int trial = 0; trial < 400; ++trial) {
    StdVectorFst fst =
        RandomFst(random, {7, 3, 2, kAcceptor | (trial % 2 ? kAcyclic : kUnweighted)});
    StdVectorFst result;
    Determinize(fst, &result);
    ASSERT_EQ(RelationOf(result, 5), RelationOf(fst, 5));
    ASSERT_TRUE(PropertiesHold(result));
    ASSERT_EQ(result.Properties(kIDeterministic | kILabelSorted, true),
              kIDeterministic | kILabelSorted);
  }
}

// A move of weight Zero stays in its subset with the residual Zero, so the subsets of labels 1
// and 2 differ; a label whose only moves weigh Zero gives no arc, and no error.
TEST(DeterminizeTest, MovesOfWeightZeroStayInTheirSubsets) {
  const StdVectorFst fst = MakeFst({{0, 1, 1, 1, 1},
                                    {0, 1, 2, 2, 1},
                                    {0, 2, 2, 2, INFINITY},
                                    {0, 1, 5, 5, INFINITY},
                                    {2, 1, 3, 3}},
                                   {{1, 0}});
  StdVectorFst result;
  Determinize(fst, &result);
  EXPECT_FALSE(result.Properties(kError, false));
  EXPECT_EQ(result.NumStates(), 3);
  EXPECT_EQ(result.NumArcs(result.Start()), 2);
  EXPECT_EQ(RelationOf(result), RelationOf(fst));
}

TEST(DeterminizeTest, ATransducerKeepsAllOutputsOrTheBest) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 400; ++trial) {
    StdVectorFst fst = RandomFst(random, {7, 3, 2, trial % 2 ? kAcyclic : kAcyclic | kNoIEpsilons});
    BlockSomeArcs(random, &fst);
    const Relation relation = RelationOf(fst);
    DeterminizeFstOptions<> options;
    options.type = DETERMINIZE_NONFUNCTIONAL;
    const DeterminizeFst<StdArc> all(fst, options);
    ASSERT_EQ(RelationOf(all), relation);
    ASSERT_EQ(RelationOf(StdVectorFst(*all.Copy(true))), relation);
    ASSERT_FALSE(all.Properties(kError, false));
    if (trial % 2) continue;

    std::map<LabelString, float> least;
    for (const auto& [strings, weight] : relation) {
      float& entry = least.emplace(strings.first, weight).first->second;
      entry = std::min(entry, weight);
    }
    options.type = DETERMINIZE_BEST_OUTPUT;
    const StdVectorFst best{DeterminizeFst<StdArc>(fst, options)};
    ASSERT_TRUE(PropertiesHold(best));
    ASSERT_EQ(AllPaths(best).size(), least.size());
    for (const auto& [strings, weight] : AllPaths(best)) {
      ASSERT_EQ(weight, least.at(strings.first));
      ASSERT_EQ(weight, relation.at(strings));
    }
  }
}

TEST(DeterminizeTest, AnOutputEpsilonOfTheInputIsClaimedForTheResult) {
  // Output is delayed, not dropped: the epsilons move to other arcs but do not all go.
  const StdVectorFst fst =
      MakeFst({{0, 1, 1, 7}, {1, 2, 2, 0}, {0, 3, 1, 8}, {3, 2, 3, 0}}, {{2, 0}});
  ASSERT_TRUE(fst.Properties(kOEpsilons | kAccessible, true));
  const DeterminizeFst<StdArc> result(fst);
  EXPECT_TRUE(result.Properties(kOEpsilons, false));
  EXPECT_TRUE(PropertiesHold(StdVectorFst(result)));
}

TEST(DeterminizeTest, AFunctionDelaysItsOutputAndAnythingElseIsAnError) {
  const StdVectorFst function =
      MakeFst({{0, 1, 1, 7}, {0, 2, 1, 8}, {1, 3, 2, 5}, {2, 3, 3, 6}}, {{3, 0}});
  DeterminizeOptions options;
  options.final_label = 99;
  StdVectorFst result;
  Determinize(function, &result, options);
  EXPECT_EQ(RelationOf(result), (Relation{{{{1, 2, 99}, {7, 5}}, 0}, {{{1, 3, 99}, {8, 6}}, 0}}));
  EXPECT_TRUE(PropertiesHold(result));

  host::LogCapture log;
  Determinize(MakeFst({{0, 1, 1, 7}, {0, 1, 1, 8}}, {{1, 0}}), &result);
  EXPECT_TRUE(result.Properties(kError, false));
  EXPECT_TRUE(log.Contains("StringWeight::Plus: Unequal arguments (non-functional FST?) w1 = 8"));
  Determinize(MakeFst({{0, 0, 1, 1, NAN}}, {{0, 0}}), &result);
  EXPECT_TRUE(result.Properties(kError, false));
}

// The messages of the lines that `log` caught, in order, without their source and line break.
std::vector<std::string> LoggedTexts(const host::LogCapture& log) {
  std::vector<std::string> texts;
  for (const host::LogEntry& entry : log.entries()) {
    const std::string_view text = entry.text;
    const size_t start = text.find(' ') + 1;
    texts.emplace_back(text.substr(start, text.find_last_not_of('\n') + 1 - start));
  }
  return texts;
}

// A transducer given where an acceptor is needed is reported once, when it is given: a copy
// keeps the error without a word, and says only what it cannot copy.
TEST(DeterminizeTest, ATransducerGivenAsAnAcceptorIsReportedOnce) {
  const StdVectorFst transducer = MakeFst({{0, 1, 1, 7}}, {{1, 0}});
  std::vector<TropicalWeight> in_dist = {0, 0};
  std::vector<TropicalWeight> out_dist;
  {
    host::LogCapture log;
    const DeterminizeFst<StdArc> with_distances(transducer, &in_dist, &out_dist);
    EXPECT_TRUE(with_distances.Properties(kError, false));
    EXPECT_EQ(LoggedTexts(log),
              (std::vector<std::string>{
                  "DeterminizeFst: Argument not an acceptor",
                  "DeterminizeFst: Distance to final states computed for acceptors only"}));
    host::LogCapture copy_log;
    const std::unique_ptr<const StdFst> unsafe(with_distances.Copy(false));
    EXPECT_TRUE(LoggedTexts(copy_log).empty());
    const std::unique_ptr<const StdFst> safe(with_distances.Copy(true));
    EXPECT_TRUE(safe->Properties(kError, false));
    EXPECT_EQ(LoggedTexts(copy_log),
              (std::vector<std::string>{"DeterminizeFsaImpl: Cannot copy with out_dist vector"}));
  }

  VectorFst<ReverseArc<StdArc>> reversed;
  reversed.SetStart(reversed.AddState());
  reversed.AddArc(0, ReverseArc<StdArc>(1, 7, 0, reversed.AddState()));
  host::LogCapture log;
  const DeterminizeFst<ReverseArc<StdArc>> determinised(reversed);
  const std::unique_ptr<const Fst<ReverseArc<StdArc>>> safe(determinised.Copy(true));
  EXPECT_TRUE(safe->Properties(kError, false));
  EXPECT_EQ(LoggedTexts(log),
            (std::vector<std::string>{"DeterminizeFst: Argument not an acceptor"}));
}

// An acceptor's determiniser numbers its states in the table it is given; a transducer's turns
// into other acceptors, so a table given for it is an error and it builds nothing.
TEST(DeterminizeTest, AGivenStateTableServesAcceptorsOnly) {
  const StdVectorFst acceptor = MakeFst({{0, 1, 1, 1, 1}, {0, 2, 1, 1, 2}, {1, 3, 2, 2}}, {{3, 0}});
  DeterminizeFstOptions<> options;
  options.state_table = std::make_shared<DefaultDeterminizeStateTable<StdArc>>(100);
  options.filter = std::make_shared<DefaultDeterminizeFilter<StdArc>>(acceptor);
  const std::shared_ptr<DefaultDeterminizeStateTable<StdArc>> table = options.state_table;
  const StdVectorFst result{DeterminizeFst<StdArc>(acceptor, options)};
  EXPECT_EQ(RelationOf(result), RelationOf(acceptor));
  EXPECT_FALSE(result.Properties(kError, false));
  EXPECT_EQ(table->Size(), result.NumStates());
  EXPECT_EQ(table->table_size(), 100);
  // A safe copy numbers its states in a table of its own.
  options.state_table = std::make_shared<DefaultDeterminizeStateTable<StdArc>>(5);
  const DeterminizeFst<StdArc> delayed(acceptor, options);
  EXPECT_EQ(RelationOf(StdVectorFst(*delayed.Copy(true))), RelationOf(acceptor));
  EXPECT_EQ(options.state_table->Size(), 0);

  const StdVectorFst transducer = MakeFst({{0, 1, 1, 7}}, {{1, 0}});
  host::LogCapture log;
  const DeterminizeFst<StdArc> refused(transducer, options);
  EXPECT_TRUE(refused.Properties(kError, false));
  EXPECT_EQ(refused.Start(), kNoStateId);
  EXPECT_EQ(LoggedTexts(log),
            (std::vector<std::string>{
                "DeterminizeFst: A state table can not be passed with transducer input"}));
  // With a filter alone, the transducer is determinised as ever.
  options.state_table = nullptr;
  EXPECT_EQ(RelationOf(DeterminizeFst<StdArc>(transducer, options)), RelationOf(transducer));
}

// Options used twice hand one table to two determinisers: the second numbers its states in a
// table of its own, so neither has gaps between its ids.
TEST(DeterminizeTest, ATableGivenTwiceNumbersTheStatesOfOneDeterminiser) {
  const StdVectorFst first = MakeFst({{0, 1, 1, 1, 1}, {0, 2, 1, 1, 2}, {1, 3, 2, 2}}, {{3, 0}});
  const StdVectorFst second = MakeFst({{0, 1, 5, 5}, {1, 2, 6, 6}, {2, 3, 7, 7}}, {{3, 0}});
  DeterminizeFstOptions<> options;
  options.state_table = std::make_shared<DefaultDeterminizeStateTable<StdArc>>(4);
  const DeterminizeFst<StdArc> one(first, options);
  const DeterminizeFst<StdArc> other(second, options);
  const StdVectorFst one_result{one};
  const StdVectorFst other_result{other};
  EXPECT_EQ(RelationOf(one_result), RelationOf(first));
  EXPECT_EQ(RelationOf(other_result), RelationOf(second));
  EXPECT_EQ(options.state_table->Size(), one_result.NumStates());
  EXPECT_EQ(other_result.NumStates(), 4);
}

TEST(DeterminizeTest, PruningEndsWhatWouldOtherwiseBeEndless) {
  // The two loops drift apart, so every further label makes a new subset.
  const StdVectorFst fst =
      MakeFst({{0, 1, 1, 1}, {0, 2, 1, 1}, {1, 1, 1, 1, 1}, {2, 2, 1, 1, 2}}, {{1, 0}, {2, 0}});
  DeterminizeOptions options;
  options.weight_threshold = 1.5;
  StdVectorFst result;
  Determinize(fst, &result, options);
  EXPECT_EQ(RelationOf(result), (Relation{{{{1}, {1}}, 0}, {{{1, 1}, {1, 1}}, 1}}));
}

TEST(EncodeTest, DecodingRestoresTheRelationAndTheSymbols) {
  std::mt19937 random(4);
  const SymbolTable symbols("kept");
  for (int trial = 0; trial < 300; ++trial) {
    StdVectorFst fst = RandomFst(random);
    fst.SetOutputSymbols(&symbols);
    fst.Properties(kFstProperties, true);
    const Relation relation = RelationOf(fst, kMaxLength);
    const uint32_t flags = 1 + trial % 3;
    EncodeMapper<StdArc> encoder(flags, kEncode);
    Encode(&fst, &encoder);
    ASSERT_TRUE(PropertiesHold(fst));
    ASSERT_TRUE(!(flags & kEncodeLabels) || fst.Properties(kAcceptor, true));
    ASSERT_TRUE(!(flags & kEncodeWeights) || fst.Properties(kUnweighted, true));
    ASSERT_EQ(fst.OutputSymbols(), nullptr);
    // The table tells which symbol tables it keeps: here the output one alone.
    ASSERT_EQ(encoder.table().Flags(), flags | kEncodeHasOutputSymbols);
    Decode(&fst, encoder);
    ASSERT_EQ(RelationOf(fst, kMaxLength), relation);
    ASSERT_TRUE(PropertiesHold(fst));
    ASSERT_EQ(fst.OutputSymbols()->Name(), "kept");
  }
  StdVectorFst foreign = MakeFst({{0, 1, 4, 4}}, {{1, 0}});
  Decode(&foreign, EncodeMapper<StdArc>(kEncodeLabels, kEncode));
  EXPECT_TRUE(foreign.Properties(kError, false));
}

TEST(MinimizeTest, AnAcceptorGetsAsFewStatesAsNaiveRefinementFinds) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 600; ++trial) {
    const uint64_t shape = kAcceptor | kUnweighted | kIDeterministic | (trial % 3 ? 0 : kAcyclic);
    StdVectorFst fst = WithTwins(random, RandomFst(random, {15, 4, 1 + trial % 2, shape}));
    StdVectorFst trimmed = fst;
    Connect(&trimmed);
    Minimize(&fst);
    ASSERT_EQ(fst.NumStates(), CountClassesNaively(trimmed));
    ASSERT_EQ(RelationOf(fst, 6), RelationOf(trimmed, 6));
    ASSERT_TRUE(PropertiesHold(fst));
  }
}

TEST(MinimizeTest, WeightsAndOutputsAreKeptAndTwinsMerge) {
  std::mt19937 random(6);
  for (int trial = 0; trial < 600; ++trial) {
    const uint64_t shape =
        kIDeterministic | (trial % 2 ? kAcceptor : 0) | (trial % 3 ? 0 : kAcyclic);
    StdVectorFst single = RandomFst(random, {6, 3, 2, shape});
    BlockSomeArcs(random, &single);
    StdVectorFst doubled = WithTwins(random, single);
    const Relation relation = RelationOf(single, kMaxLength);
    Minimize(&single);
    Minimize(&doubled);
    ASSERT_EQ(RelationOf(single, kMaxLength), relation);
    ASSERT_EQ(RelationOf(doubled, kMaxLength), relation);
    ASSERT_TRUE(PropertiesHold(doubled));
    // A start on a cycle costs one more state, which carries the pushed weight.
    ASSERT_NEAR(doubled.NumStates(), single.NumStates(), trial % 2 ? 1 : single.NumStates());
  }
}

TEST(MinimizeTest, PushingLetsStatesMergeThatDifferOnlyInTiming) {
  StdVectorFst weighted = MakeFst(
      {{0, 1, 1, 1, 0.5}, {1, 3, 2, 2, 0.5}, {0, 2, 3, 3, 1}, {2, 4, 2, 2}}, {{3, 0}, {4, 0}});
  StdVectorFst transducer =
      MakeFst({{0, 1, 1, 7}, {1, 3, 2, 0}, {0, 2, 3, 0}, {2, 4, 2, 7}}, {{3, 0}, {4, 0}});
  for (StdVectorFst* fst : {&weighted, &transducer}) {
    Minimize(fst);
    EXPECT_EQ(fst->NumStates(), 3);
  }
  StdVectorFst forked = MakeFst({{0, 1, 1, 1}, {0, 2, 1, 1}}, {{1, 0}, {2, 0}});
  Minimize(&forked);
  EXPECT_TRUE(forked.Properties(kError, false));
  EXPECT_EQ(forked.NumStates(), 3);
}

// The distances to the final states do not depend on the start, so a transducer without one is
// pushed too; it only has no total to carry.
TEST(MinimizeTest, PushingNeedsNoStart) {
  StdVectorFst fst = MakeFst({{0, 1, 1, 1, 2}}, {{1, 3}});
  fst.SetStart(kNoStateId);
  PushWeights(&fst);
  EXPECT_EQ(fst.NumStates(), 2);
  EXPECT_EQ((*Arcs(fst, 0).begin()).weight, TropicalWeight::One());
  EXPECT_EQ(fst.Final(1), TropicalWeight::One());
  EXPECT_EQ(fst.Start(), kNoStateId);
}

// Each state's arcs as "input label > next state" and its final weight.
std::vector<std::string> Layout(const StdVectorFst& fst) {
  std::vector<std::string> layout;
  for (const StateId s : States(fst)) {
    std::string line = std::to_string(s) + ":";
    for (const StdArc& arc : Arcs(fst, s)) {
      line += " " + std::to_string(arc.ilabel) + ">" + std::to_string(arc.nextstate);
    }
    if (fst.Final(s) != TropicalWeight::Zero()) line += " final";
    layout.push_back(line);
  }
  return layout;
}

// Each class keeps the state that came to its head last, and the kept states keep their order.
// States 1 and 4 (label 5 onwards) and 2 and 3 (label 6) merge; by height, 4 heads its class and
// 3 becomes the head of the new one, until 2 moves in after it.
TEST(MinimizeTest, ClassesKeepTheirHeadStatesInTheirOrder) {
  StdVectorFst fst = MakeFst({{0, 1, 1, 1},
                              {0, 2, 2, 2},
                              {0, 3, 3, 3},
                              {0, 4, 4, 4},
                              {1, 5, 5, 5},
                              {2, 5, 6, 6},
                              {3, 5, 6, 6},
                              {4, 5, 5, 5}},
                             {{5, 0}});
  Minimize(&fst);
  EXPECT_EQ(Layout(fst),
            (std::vector<std::string>{"0: 1>2 2>1 3>1 4>2", "1: 6>3", "2: 5>3", "3: final"}));
}

// An arc of weight Zero is no transition: an acceptor whose weights are all One or Zero must not
// let a merged state take it for one, while a weighted acceptor keeps it as an arc of its own.
TEST(MinimizeTest, ArcsOfWeightZeroNeitherMergeNorGiveAPath) {
  StdVectorFst unweighted =
      MakeFst({{0, 1, 1, 1}, {0, 2, 2, 2}, {1, 3, 3, 3}, {2, 4, 3, 3, INFINITY}}, {{3, 0}, {4, 0}});
  Minimize(&unweighted);
  EXPECT_EQ(RelationOf(unweighted), (Relation{{{{1, 3}, {1, 3}}, 0}}));

  StdVectorFst weighted = MakeFst({{0, 1, 1, 1, 0.5}, {0, 2, 2, 2, INFINITY}}, {{1, 0}, {2, 0}});
  Minimize(&weighted);
  EXPECT_EQ(weighted.NumArcs(weighted.Start()), 2);
  EXPECT_EQ(RelationOf(weighted), (Relation{{{{1}, {1}}, 0.5}}));
}

TEST(MinimizeTest, ASecondTransducerSpellsOutTheNewOutputLabels) {
  SymbolTable symbols("out");
  for (const char* symbol : {"<eps>", "a", "b"}) symbols.AddSymbol(symbol);
  StdVectorFst fst = MakeFst({{0, 1, 5, 1}, {1, 2, 6, 2}}, {{2, 0.5}});
  fst.SetOutputSymbols(&symbols);
  const Relation relation = RelationOf(fst);
  StdVectorFst expansions;
  Minimize(&fst, &expansions);
  EXPECT_EQ(RelationOf(fst), (Relation{{{{5, 6}, {1}}, 0.5}}));
  EXPECT_EQ(fst.OutputSymbols()->Name(), "out_from_gallic");
  EXPECT_EQ(fst.OutputSymbols()->Find(1), "a_b");
  EXPECT_EQ(RelationOf(ComposeFst(fst, expansions)), relation);
}

}  // namespace
}  // namespace nlp_fst
