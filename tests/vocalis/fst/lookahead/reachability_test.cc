#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "platform/android/host_log.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/lookahead/label_reachable.h"

namespace nlp_fst {
namespace {

IndexIntervalSet SetOf(const std::vector<IndexInterval>& intervals) {
  IndexIntervalSet set;
  set.Intervals() = intervals;
  set.Canonicalize();
  return set;
}

TEST(IndexIntervalSetTest, CanonicalSetsMatchTheIndicesTheyCover) {
  const IndexIntervalSet set = SetOf({{5, 7}, {1, 3}, {3, 4}, {2, 2}, {6, 9}});
  EXPECT_EQ(set.Intervals(), (std::vector<IndexInterval>{{1, 4}, {5, 9}}));
  EXPECT_EQ(set.Count(), 7);
  EXPECT_EQ(SetOf({}).Count(), 0);
  for (const auto& [value, member] : std::vector<std::pair<int, bool>>{
           {0, false}, {1, true}, {4, false}, {8, true}, {9, false}}) {
    EXPECT_EQ(set.Contains(value), member) << value;
  }

  std::mt19937 random(7);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<IndexInterval> intervals;
    std::set<int> members;
    for (int n = random() % 6; n > 0; --n) {
      const int begin = random() % 20;
      const int end = begin + random() % 5;
      intervals.push_back({begin, end});
      for (int i = begin; i < end; ++i) members.insert(i);
    }
    const IndexIntervalSet canonical = SetOf(intervals);
    EXPECT_EQ(canonical.Count(), static_cast<int>(members.size()));
    for (int i = -1; i < 26; ++i) EXPECT_EQ(canonical.Contains(i), members.count(i) > 0);
    for (size_t i = 1; i < canonical.Intervals().size(); ++i) {
      EXPECT_LT(canonical.Intervals()[i - 1].end, canonical.Intervals()[i].begin);
    }
  }
}

// Whether `to` can be reached from `from`, by brute force.
std::vector<std::vector<bool>> Closure(const StdFst& fst, bool (*follow)(const StdArc&)) {
  const StateId n = CountStates(fst);
  std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
  for (StateId s = 0; s < n; ++s) {
    std::vector<StateId> stack = {s};
    reach[s][s] = true;
    while (!stack.empty()) {
      const StateId t = stack.back();
      stack.pop_back();
      for (const StdArc& arc : Arcs(fst, t)) {
        if (follow(arc) && !reach[s][arc.nextstate]) {
          reach[s][arc.nextstate] = true;
          stack.push_back(arc.nextstate);
        }
      }
    }
  }
  return reach;
}

bool AnyArc(const StdArc&) { return true; }
bool InputEpsilon(const StdArc& arc) { return arc.ilabel == kEpsilon; }

TEST(StateReachableTest, FindsTheFinalStatesThatTheClosureReaches) {
  std::mt19937 random(11);
  int cyclic = 0;
  int refused = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const StdVectorFst fst = RandomFst(random, {7, 3, 2, trial % 2 ? kAcyclic : 0});
    const auto reach = Closure(fst, AnyArc);
    const StateId n = fst.NumStates();
    const auto is_final = [&](StateId t) { return fst.Final(t) != TropicalWeight::Zero(); };
    bool final_on_cycle = false;
    for (StateId t = 0; t < n; ++t) {
      for (StateId u = 0; u < n; ++u)
        final_on_cycle |= is_final(t) && u != t && reach[t][u] && reach[u][t];
    }
    cyclic += !fst.Properties(kAcyclic, true);
    host::LogCapture log;
    const StateReachable<StdArc> reachable(fst);
    EXPECT_EQ(reachable.Error(), final_on_cycle);
    if (final_on_cycle) {
      ++refused;
      EXPECT_TRUE(log.Contains("StateReachable: Final state contained in a cycle"));
      continue;
    }
    std::set<int32_t> indices;
    for (StateId t = 0; t < n; ++t) {
      if (is_final(t)) {
        EXPECT_TRUE(indices.insert(reachable.GetState2Index()[t]).second);
      } else {
        EXPECT_EQ(reachable.GetState2Index()[t], -1);
      }
    }
    for (StateId s = 0; s < n; ++s) {
      for (StateId t = 0; t < n; ++t) {
        if (!is_final(t)) continue;
        EXPECT_EQ(reachable.GetIntervalSets()[s].Contains(reachable.GetState2Index()[t]),
                  reach[s][t])
            << Describe(fst) << s << " -> " << t;
      }
    }
  }
  EXPECT_GT(cyclic, 50);
  EXPECT_GT(refused, 10);
}

TEST(StateReachableTest, NumbersTheFinalsOfAChainAndOfAForkInVisitOrder) {
  const StateReachable<StdArc> chain(MakeFst({{0, 1, 1, 1}, {1, 2, 1, 1}}, {{2, 0}}));
  EXPECT_EQ(chain.GetState2Index(), (std::vector<int32_t>{-1, -1, 1}));
  for (const IndexIntervalSet& set : chain.GetIntervalSets()) {
    EXPECT_EQ(set.Intervals(), (std::vector<IndexInterval>{{1, 2}}));
  }
  const StateReachable<StdArc> fork(
      MakeFst({{0, 1, 1, 1}, {0, 2, 2, 2}, {2, 1, 3, 3}}, {{1, 0}, {2, 0}}));
  EXPECT_EQ(fork.GetState2Index(), (std::vector<int32_t>{-1, 1, 2}));
  EXPECT_EQ(fork.GetIntervalSets()[0].Intervals(), (std::vector<IndexInterval>{{1, 3}}));
  const StateReachable<StdArc> empty{StdVectorFst()};
  EXPECT_FALSE(empty.Error());
  EXPECT_TRUE(empty.GetIntervalSets().empty());
}

using Reachable = LabelReachable<StdArc>;

// The labels other than epsilon that `s` can read next, and whether it ends over epsilons.
struct NextLabels {
  std::set<Label> labels;
  bool final = false;
};

NextLabels NextInputLabels(const StdFst& fst, StateId s,
                           const std::vector<std::vector<bool>>& epsilon_reach) {
  NextLabels next;
  for (StateId t = 0; t < CountStates(fst); ++t) {
    if (!epsilon_reach[s][t]) continue;
    next.final |= fst.Final(t) != TropicalWeight::Zero();
    for (const StdArc& arc : Arcs(fst, t)) {
      if (arc.ilabel != kEpsilon) next.labels.insert(arc.ilabel);
    }
  }
  return next;
}

TEST(LabelReachableTest, ReachesTheLabelsThatEpsilonPathsLeadTo) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 300; ++trial) {
    const StdVectorFst fst = RandomFst(random, {7, 3, 4});
    const auto epsilon_reach = Closure(fst, InputEpsilon);
    Reachable reachable(fst, true);
    ASSERT_FALSE(reachable.Error());
    std::set<Label> numbers;
    for (Label label = 1; label <= 4; ++label) numbers.insert(reachable.MapLabel(label));
    EXPECT_EQ(numbers.size(), 4u);
    for (StateId s = 0; s < fst.NumStates(); ++s) {
      const NextLabels next = NextInputLabels(fst, s, epsilon_reach);
      reachable.SelectState(s);
      for (Label label = 1; label <= 5; ++label) {
        EXPECT_EQ(reachable.ReachLabel(reachable.MapLabel(label)), next.labels.count(label) > 0)
            << Describe(fst) << s << " " << label;
      }
      EXPECT_EQ(reachable.ReachesFinal(), next.final);
      EXPECT_FALSE(reachable.ReachLabel(kEpsilon));
    }
  }
}

TEST(LabelReachableTest, GivesUnknownLabelsNumbersOfItsOwn) {
  const StdVectorFst fst = MakeFst({{0, 1, 3, 3}, {0, 0, 5, 5}}, {{1, 0}});
  const Reachable built(fst, true);
  auto data = built.SharedData();
  EXPECT_EQ(data->LabelToIndex().size(), 3u);  // 3, 5 and finality.
  Reachable first(data);
  Reachable second(data);
  EXPECT_EQ(first.MapLabel(kEpsilon), kEpsilon);
  EXPECT_EQ(first.MapLabel(9), 5);
  EXPECT_EQ(first.MapLabel(9), 5);
  EXPECT_EQ(first.MapLabel(11), 6);
  EXPECT_EQ(second.MapLabel(11), 5);
  EXPECT_EQ(data->LabelToIndex().size(), 3u);
  EXPECT_EQ(first.MapLabel(3), second.MapLabel(3));
}

// A label that a stored map holds at index 0 is numbered as a new one, but adds no entry: the first
// such gets the map's size plus one; later ones, and the new labels after them, take the next
// number no earlier label holds. A map whose indices go beyond its size gives new labels numbers
// above its largest index.
TEST(LabelReachableTest, NumbersALabelHeldAtZeroWithoutSharingANumber) {
  const struct {
    LabelReachableData::LabelMap map;
    std::vector<std::pair<Label, Label>> expected;
  } kCases[] = {
      {{{5, 1}, {7, 0}, {8, 0}, {kNoLabel, 2}}, {{7, 5}, {9, 6}, {8, 7}, {11, 8}, {7, 5}, {5, 1}}},
      {{{5, 4}, {kNoLabel, 1}}, {{9, 6}, {11, 7}, {5, 4}}},
      {{{5, 4}, {7, 0}, {kNoLabel, 1}}, {{7, 5}, {9, 6}, {5, 4}}},
  };
  for (const auto& c : kCases) {
    auto data = std::make_shared<LabelReachableData>(true, false);
    *data->MutableLabelToIndex() = c.map;
    data->SetFinalIndex(c.map.at(kNoLabel));
    Reachable reachable(data);
    for (const auto& [label, number] : c.expected) {
      EXPECT_EQ(reachable.MapLabel(label), number) << label;
    }
    EXPECT_EQ(data->LabelToIndex().size(), c.map.size());
  }
}

TEST(LabelReachableTest, ListsItsRenumberingAndTheLabelsItWouldCollideWith) {
  auto data = std::make_shared<LabelReachableData>(true, false);
  *data->MutableLabelToIndex() = {{5, 1}, {7, 2}, {kNoLabel, 3}};
  data->SetFinalIndex(3);
  std::vector<std::pair<Label, Label>> pairs;
  Reachable(data).RelabelingPairs(&pairs, true);
  std::sort(pairs.begin(), pairs.begin() + 2);
  EXPECT_EQ(pairs, (std::vector<std::pair<Label, Label>>{{5, 1}, {7, 2}, {1, 4}, {2, 4}, {3, 4}}));
}

TEST(LabelReachableTest, RelabelsOneSideSortsByItAndDropsItsSymbols) {
  StdVectorFst fst = MakeFst({{0, 1, 5, 1}, {1, 2, 9, 0}, {2, 3, 7, 2}}, {{3, 0}});
  SymbolTable symbols("x");
  fst.SetInputSymbols(&symbols);
  fst.SetOutputSymbols(&symbols);
  Reachable reachable(fst, true);
  reachable.RelabelFst(&fst, true);
  EXPECT_EQ(Describe(fst), Describe(MakeFst({{0, 1, 1, 1}, {1, 2, 2, 0}, {2, 3, 3, 2}}, {{3, 0}})));
  EXPECT_EQ(fst.InputSymbols(), nullptr);
  EXPECT_NE(fst.OutputSymbols(), nullptr);
  EXPECT_TRUE(fst.Properties(kILabelSorted, false));
}

double ExactLogSum(const std::vector<float>& weights) {
  double sum = 0;
  for (const float w : weights) sum += std::exp(-static_cast<double>(w));
  return -std::log(sum);
}

TEST(LabelReachableTest, RangesHoldTheReachableArcsAndTheirLogSum) {
  std::mt19937 random(3);
  int ranges = 0;
  for (int trial = 0; trial < 200; ++trial) {
    const StdVectorFst fst = RandomFst(random, {6, 3, 6});
    Reachable reachable(fst, true);
    StdVectorFst other = RandomFst(random, {5, 8, 6});
    Reachable(reachable.SharedData()).RelabelFst(&other, false);
    reachable.ReachInit(other, false);
    ASSERT_FALSE(reachable.Error());
    for (StateId s = 0; s < fst.NumStates(); ++s) {
      for (StateId t = 0; t < other.NumStates(); ++t) {
        reachable.SelectState(s, t);
        std::vector<float> weights;
        ptrdiff_t begin = -1;
        ptrdiff_t end = -1;
        ptrdiff_t position = 0;
        for (const StdArc& arc : Arcs(other, t)) {
          if (reachable.ReachLabel(arc.olabel)) {
            if (begin < 0) begin = position;
            end = position + 1;
            weights.push_back(arc.weight.Value());
          }
          ++position;
        }
        ArcIterator<StdFst> arcs(other, t);
        EXPECT_EQ(reachable.ReachRange(&arcs, 0, other.NumArcs(t), true), begin >= 0);
        EXPECT_EQ(reachable.RangeBegin(), begin);
        EXPECT_EQ(reachable.RangeEnd(), end);
        if (begin < 0) {
          EXPECT_EQ(reachable.RangeWeight(), TropicalWeight::Zero());
        } else {
          EXPECT_NEAR(reachable.RangeWeight().Value(), ExactLogSum(weights), 1e-3);
          ++ranges;
        }
      }
    }
  }
  EXPECT_GT(ranges, 500);
}

TEST(LabelReachableTest, AnUnsortedTransducerMakesEveryQueryFail) {
  const StdVectorFst fst = MakeFst({{0, 1, 1, 1}, {0, 1, 2, 2}}, {{1, 0}});
  Reachable reachable(fst, true);
  const StdVectorFst unsorted = MakeFst({{0, 1, 2, 2}, {0, 1, 1, 1}}, {{1, 0}});
  host::LogCapture log;
  reachable.ReachInit(unsorted, false);
  EXPECT_TRUE(log.Contains("LabelReachable::ReachInit: Fst is not sorted"));
  EXPECT_TRUE(log.Contains("label-reachable-inl:"));  // The line names the reachability code.
  reachable.SelectState(0, 0);
  EXPECT_FALSE(reachable.ReachLabel(reachable.MapLabel(1)));
  EXPECT_EQ(reachable.MapLabel(77), 77);
  ArcIterator<StdFst> arcs(unsorted, 0);
  EXPECT_FALSE(reachable.ReachRange(&arcs, 0, 2, true));
  EXPECT_TRUE(reachable.Error());
}

TEST(FastLogAccumulatorTest, RangeSumsMatchExactLogSumExp) {
  std::mt19937 random(9);
  StdVectorFst fst;
  fst.SetStart(fst.AddState());
  fst.AddState();
  std::vector<float> weights;
  for (int i = 0; i < 47; ++i) {
    weights.push_back(i % 9 == 4 ? TropicalWeight::Zero().Value() : 0.125f * (random() % 40));
    fst.AddArc(0, StdArc(i + 1, i + 1, weights.back(), 1));
    if (i < 19) fst.AddArc(1, StdArc(i + 1, i + 1, weights.back(), 1));
  }
  FastLogAccumulator<StdArc> accumulator;
  accumulator.Init(fst);
  for (StateId s : {0, 1}) {
    accumulator.SetState(s);
    ArcIterator<StdFst> arcs(fst, s);
    const auto narcs = static_cast<ptrdiff_t>(fst.NumArcs(s));
    for (ptrdiff_t begin = 0; begin <= narcs; ++begin) {
      for (ptrdiff_t end = begin; end <= narcs; ++end) {
        const std::vector<float> range(weights.begin() + begin, weights.begin() + end);
        const TropicalWeight sum = accumulator.Sum(TropicalWeight::Zero(), &arcs, begin, end);
        if (std::isinf(ExactLogSum(range))) {
          EXPECT_EQ(sum, TropicalWeight::Zero());
        } else {
          EXPECT_NEAR(sum.Value(), ExactLogSum(range), 2e-3) << begin << " " << end;
        }
      }
    }
  }
}

TEST(FastLogAccumulatorTest, AddsTwoWeightsWithTheRoundedConstants) {
  const FastLogAccumulator<StdArc> accumulator;
  const float infinity = TropicalWeight::Zero().Value();
  EXPECT_EQ(accumulator.Sum(1.0f, 1.0f).Value(), static_cast<float>(1.0 - fast_log::kLn2));
  EXPECT_EQ(fast_log::LogOnePlusExpNeg(0), 0.6931471824645996);
  EXPECT_EQ(accumulator.Sum(infinity, infinity).Value(), infinity);
  EXPECT_EQ(accumulator.Sum(2.5f, infinity).Value(), 2.5f);
  EXPECT_EQ(accumulator.Sum(3.0f, 800.0f).Value(), 3.0f);
}

TEST(FastLogAccumulatorTest, FillsOnceAndThenGivesNoWeight) {
  StdVectorFst fst;
  fst.SetStart(fst.AddState());
  for (int i = 0; i < 20; ++i) fst.AddArc(0, StdArc(1, 1, 1.0f, 0));
  FastLogAccumulator<StdArc> accumulator;
  FastLogAccumulator<StdArc> empty_source;
  empty_source.Init(StdVectorFst());
  empty_source.Init(StdVectorFst());
  EXPECT_FALSE(empty_source.Error());
  accumulator.Init(fst);
  FastLogAccumulator<StdArc> copy(accumulator);
  copy.Init(fst, true);
  EXPECT_FALSE(copy.Error());
  host::LogCapture log;
  accumulator.Init(fst);
  EXPECT_TRUE(log.Contains("FastLogAccumulator: Initialization error"));
  ArcIterator<StdFst> arcs(fst, 0);
  accumulator.SetState(0);
  EXPECT_TRUE(std::isnan(accumulator.Sum(TropicalWeight::One(), &arcs, 0, 20).Value()));
  copy.SetState(0);
  EXPECT_NEAR(copy.Sum(TropicalWeight::Zero(), &arcs, 0, 20).Value(), 1.0 - std::log(20.0), 1e-3);
  // No state selects no block: the sum is taken over the arcs themselves.
  copy.SetState(kNoStateId);
  EXPECT_NEAR(copy.Sum(TropicalWeight::Zero(), &arcs, 0, 20).Value(), 1.0 - std::log(20.0), 1e-3);
}

TEST(FastLogAccumulatorTest, DataTakesTheArraysAndHandsBackWhatItHeld) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  MutableFastLogAccumulatorData data(20, 10);
  EXPECT_TRUE(data.IsMutable());
  EXPECT_EQ(data.MinArcs(), 20);
  EXPECT_EQ(data.Period(), 10);
  EXPECT_EQ(data.Weights(), nullptr);
  EXPECT_EQ(data.NumPositions(), 0);
  std::vector<double> sums = {kInfinity, 2.0, 1.5};
  std::vector<int32_t> positions = {-1, 0};
  data.SetData(sums, positions);
  EXPECT_TRUE(sums.empty() && positions.empty());
  ASSERT_EQ(data.NumWeights(), 3);
  ASSERT_EQ(data.NumPositions(), 2);
  EXPECT_EQ(data.Weights()[2], 1.5);
  EXPECT_EQ(data.Positions()[0], -1);
  std::vector<double> more_sums = {kInfinity};
  std::vector<int32_t> more_positions = {0};
  data.SetData(more_sums, more_positions);
  EXPECT_EQ(more_sums, (std::vector<double>{kInfinity, 2.0, 1.5}));
  EXPECT_EQ(more_positions, (std::vector<int32_t>{-1, 0}));
  EXPECT_EQ(data.NumWeights(), 1);
}

}  // namespace
}  // namespace nlp_fst

namespace nlp_fst {
namespace {

template <class Data>
std::unique_ptr<Data> ReadData(const std::string& bytes) {
  std::istringstream stream(bytes);
  return Data::Read(stream);
}

TEST(LabelReachableDataTest, ReadsWhatItWritesAndRefusesClaimsBeyondTheStream) {
  using Compact = grm_utils::internal::CompactLabelReachableData<uint8_t>;
  const StdVectorFst fst = MakeFst({{0, 1, 3, 3}, {1, 2, 0, 0}, {2, 3, 7, 7}}, {{3, 0}});
  const LabelReachable<StdArc, FastLogAccumulator<StdArc>, Compact> reachable(fst, true, nullptr,
                                                                              true);
  std::ostringstream written;
  ASSERT_TRUE(reachable.SharedData()->Write(written));
  const auto read = ReadData<Compact>(written.str());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->LabelToIndex(), reachable.SharedData()->LabelToIndex());
  EXPECT_EQ(read->FinalIndex(), reachable.SharedData()->FinalIndex());
  ASSERT_EQ(read->GetIntervalSets().size(), 4u);
  for (size_t s = 0; s < 4; ++s) {
    EXPECT_EQ(read->GetIntervalSet(s).Intervals(),
              reachable.SharedData()->GetIntervalSet(s).Intervals());
    EXPECT_EQ(read->GetIntervalSet(s).Count(), -1);
  }
  for (size_t size = 0; size < written.str().size(); ++size) {
    EXPECT_EQ(ReadData<Compact>(written.str().substr(0, size)), nullptr) << size;
  }

  // Written by hand: both flags, two entries for label 5, final index 3, one set of one interval
  // [1, 4). A label that comes twice keeps its first index.
  std::string by_hand("\1\1", 2);
  by_hand += std::string("\2\0\0\0\0\0\0\0", 8);
  by_hand += std::string("\5\0\0\0\1\0\0\0\5\0\0\0\2\0\0\0", 16);
  by_hand += std::string("\3\0\0\0", 4);
  by_hand += std::string("\1\0\0\0\0\0\0\0", 8);
  by_hand += std::string("\1\1\4", 3);
  const auto hand_read = ReadData<Compact>(by_hand);
  ASSERT_NE(hand_read, nullptr);
  EXPECT_EQ(hand_read->LabelToIndex(), (Compact::LabelMap{{5, 1}}));
  EXPECT_EQ(hand_read->FinalIndex(), 3);
  EXPECT_EQ(hand_read->GetIntervalSet(0).Intervals(), (std::vector<IndexInterval>{{1, 4}}));

  // Two flags, a final index, then a claim of 2^40 sets.
  std::string huge("\1\0\1\0\0\0", 6);
  huge += std::string("\0\0\0\0\0\1\0\0", 8);
  EXPECT_EQ(ReadData<LabelReachableData>(huge), nullptr);
}

TEST(LabelReachableDataTest, RefusesToWriteSetsWiderThanTheirFields) {
  grm_utils::internal::CompactLabelReachableData<uint8_t> data(true, false);
  IndexIntervalSet set;
  for (int i = 0; i < 255; ++i) set.Intervals().push_back({i, i + 1});
  data.GetIntervalSets().push_back(set);
  std::ostringstream fits;
  EXPECT_TRUE(data.Write(fits));
  data.GetIntervalSets()[0].Intervals().push_back({255, 255});
  host::LogCapture log;
  std::ostringstream too_many;
  EXPECT_FALSE(data.Write(too_many));
  EXPECT_TRUE(log.Contains("Can't fit interval set into an AlphaType."));
  data.GetIntervalSets()[0].Intervals().resize(1);
  data.GetIntervalSets()[0].Intervals()[0] = {1, 300};
  std::ostringstream too_wide;
  EXPECT_FALSE(data.Write(too_wide));
}

// The compact kind's lines name the grammar relabeler, whatever file holds them.
TEST(LabelReachableDataTest, TheCompactKindsLinesNameTheRelabeler) {
  grm_utils::internal::CompactLabelReachableData<uint8_t> data(true, false);
  IndexIntervalSet set;
  set.Intervals().assign(256, {1, 2});
  data.GetIntervalSets().push_back(set);
  std::ostringstream written;
  std::ostringstream without_map;
  grm_utils::internal::CompactLabelReachableData<uint8_t>(true, false).Write(without_map);
  const auto read =
      ReadData<grm_utils::internal::CompactLabelReachableData<uint8_t>>(without_map.str());
  ASSERT_NE(read, nullptr);

  host::LogCapture log;
  EXPECT_FALSE(data.Write(written));
  EXPECT_TRUE(read->LabelToIndex().empty());
  const std::vector<host::LogEntry> lines = log.entries();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text.rfind("compact_label_lookahead_relabeler:", 0), 0u) << lines[0].text;
  EXPECT_NE(lines[0].text.find("Can't fit interval set into an AlphaType."), std::string::npos);
  EXPECT_EQ(lines[1].text.rfind("compact_label_lookahead_relabeler:", 0), 0u) << lines[1].text;
  EXPECT_NE(lines[1].text.find("CompactLabelReachableData: no relabeling data"), std::string::npos);
}

}  // namespace
}  // namespace nlp_fst
