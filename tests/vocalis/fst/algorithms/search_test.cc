// Queues, shortest distance, shortest paths and pruning.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <set>

#include "tests/support/fst/relation.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/algorithms/compose/compose.h"
#include "vocalis/fst/algorithms/search/prune.h"
#include "vocalis/fst/algorithms/search/shortest_distance.h"
#include "vocalis/fst/algorithms/search/shortest_path.h"

namespace nlp_fst {
namespace {

using Distances = std::vector<TropicalWeight>;

Distances BellmanFord(const StdVectorFst& fst, bool to_final) {
  Distances distance(fst.NumStates(), TropicalWeight::Zero());
  for (const StateId s : States(fst)) {
    if (to_final || s == fst.Start()) distance[s] = to_final ? fst.Final(s) : 0;
  }
  for (StateId round = 0; round < fst.NumStates(); ++round) {
    for (const StateId s : States(fst)) {
      for (const StdArc& arc : Arcs(fst, s)) {
        const auto [from, to] =
            to_final ? std::pair(arc.nextstate, s) : std::pair(s, arc.nextstate);
        distance[to] = std::min(distance[to].Value(), distance[from].Value() + arc.weight.Value());
      }
    }
  }
  return distance;
}

// Makes some arcs negative without changing the weight of any cycle.
void Tilt(StdVectorFst* fst) {
  for (StateId s = 0; s < fst->NumStates(); ++s) {
    EditArcs(fst, s,
             [s](StdArc& arc) { arc.weight = Times(arc.weight, arc.nextstate % 3 - s % 3); });
  }
}

template <class Paths>
std::vector<float> SortedWeights(const Paths& paths, size_t most = 1000000) {
  std::vector<float> weights;
  for (const auto& [strings, weight] : paths) weights.push_back(weight);
  std::sort(weights.begin(), weights.end());
  weights.resize(std::min(most, weights.size()));
  return weights;
}

TEST(QueueTest, TheAutomaticChoiceFollowsTheShape) {
  const auto known = [](StdVectorFst fst) {
    fst.Properties(kFstProperties, true);
    return fst;
  };
  const std::pair<StdVectorFst, QueueType> cases[] = {
      {StdVectorFst(), kStateOrderQueue},
      {MakeFst({{0, 1, 1, 1, 0.5}}, {}), kStateOrderQueue},
      {known(MakeFst({{0, 2, 1, 1}, {2, 1, 1, 1}}, {})), kTopOrderQueue},
      {MakeFst({{0, 2, 1, 1, 0.5}, {2, 1, 1, 1}}, {}), kTopOrderQueue},
      {MakeFst({{0, 0, 1, 1}}, {{0, 0.5}}), kLifoQueue},
      {MakeFst({{0, 0, 1, 1, 0.5}}, {}), kSccQueue},
  };
  const Distances distance;
  for (const auto& [fst, type] : cases) EXPECT_EQ(AutoQueue(fst, &distance).ChosenType(), type);

  const StdVectorFst loops = MakeFst({{0, 1, 1, 1},
                                      {1, 2, 1, 1},
                                      {2, 3, 1, 1},
                                      {1, 1, 1, 1},
                                      {2, 2, 1, 1, 0.5},
                                      {3, 3, 1, 1, -0.5}},
                                     {});
  EXPECT_EQ(ChooseComponentQueues(loops, FindComponents(loops), true, AnyArcFilter()).types,
            std::vector({kTrivialQueue, kLifoQueue, kShortestFirstQueue, kFifoQueue}));
}

TEST(QueueTest, ShortestFirstFollowsChangingDistances) {
  std::mt19937 random(1);
  Distances distance(200);
  NaturalShortestFirstQueue queue(distance);
  for (int i = 0; i < 1000; ++i) {
    const StateId s = random() % distance.size();
    distance[s] = random() % 500;
    queue.Update(s);
    if (i % 7 == 0) queue.Dequeue();
  }
  std::vector<float> served;
  while (!queue.Empty()) served.push_back(distance[queue.Pop()].Value());
  EXPECT_GT(served.size(), 100u);
  EXPECT_TRUE(std::is_sorted(served.begin(), served.end()));
}

TEST(QueueTest, TheStateOrderQueuesServeTheLowestEnqueuedStateOnce) {
  std::mt19937 random(5);
  StateOrderQueue queue;
  std::vector<StateId> order(300);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  TopOrderQueue top(order);
  std::set<StateId> expected, by_position;  // By state, and by position in `order`.
  for (int i = 0; i < 5000; ++i) {
    if (random() % 3 != 0) {
      const StateId s = random() % order.size();
      queue.Enqueue(s);
      top.Enqueue(s);
      expected.insert(s);
      by_position.insert(order[s]);
    } else {
      // The two queues serve different states, so each may empty before the other.
      if (!expected.empty()) {
        ASSERT_EQ(queue.Pop(), *expected.begin());
        expected.erase(expected.begin());
      }
      if (!by_position.empty()) {
        ASSERT_EQ(order[top.Pop()], *by_position.begin());
        by_position.erase(by_position.begin());
      }
    }
    ASSERT_EQ(queue.Empty(), expected.empty());
    ASSERT_EQ(top.Empty(), by_position.empty());
    if (i % 1000 == 999) {
      queue.Clear();
      top.Clear();
      expected.clear();
      by_position.clear();
    }
  }
}

TEST(QueueTest, AStateFarAheadIsNotScannedForAgainAsEachStateIsServed) {
  // A search in state order that finds the last state at once and then walks towards it, one
  // state at a time, as a long chain with a way round it does. Scanning towards the far state at
  // each step would take some 10^12 steps, which no run of the tests sees the end of; once in all,
  // a blink.
  constexpr StateId kStates = 2'000'000;
  StateOrderQueue queue;
  queue.Enqueue(0);
  queue.Enqueue(kStates - 1);
  for (StateId s = 0; s + 1 < kStates; ++s) {
    ASSERT_EQ(queue.Pop(), s);
    if (s + 2 < kStates) queue.Enqueue(s + 1);
  }
  EXPECT_EQ(queue.Pop(), kStates - 1);
  EXPECT_TRUE(queue.Empty());
}

TEST(ShortestDistanceTest, AgreesWithBellmanFordAndSoDoesTheBestPath) {
  std::mt19937 random(2);
  for (int trial = 0; trial < 500; ++trial) {
    const uint64_t shapes[] = {0, 0, kAcyclic, kUnweighted};
    StdVectorFst fst = RandomFst(random, {12, 2, 3, shapes[trial % 4]});
    if (trial % 3 == 0) Tilt(&fst);
    if (trial % 5 == 0) fst.Properties(kFstProperties, true);
    for (const bool reverse : {false, true}) {
      Distances distance;
      ShortestDistance(fst, &distance, reverse);
      distance.resize(fst.NumStates(), TropicalWeight::Zero());
      ASSERT_EQ(distance, BellmanFord(fst, reverse));
    }
    StdVectorFst path;
    ShortestPath(fst, &path);
    const float best = BellmanFord(fst, true)[0].Value();
    ASSERT_EQ(SortedWeights(AllPaths(path)), std::vector<float>(!std::isinf(best), best));
    ASSERT_EQ(path.Start(), path.NumStates() - 1);
    ASSERT_TRUE(PropertiesHold(path));
  }
}

TEST(ShortestPathTest, TheNBestAreTheHeadOfTheSortedList) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 300; ++trial) {
    const bool unique = trial % 2;
    const int n = 1 + trial % 7;
    const StdVectorFst fst =
        RandomFst(random, {7, 3, 2, unique ? kAcyclic | kAcceptor | kNoIEpsilons : kAcyclic});
    StdVectorFst best;
    ShortestPath(fst, &best, n, unique);
    const auto all = AllPaths(fst);
    const auto found = AllPaths(best);
    ASSERT_EQ(SortedWeights(found),
              unique ? SortedWeights(RelationOf(fst), n) : SortedWeights(all, n));
    for (const auto& path : found) ASSERT_NE(std::find(all.begin(), all.end(), path), all.end());
    ASSERT_TRUE(!unique || RelationOf(best).size() == found.size());
    ASSERT_TRUE(PropertiesHold(best));
  }
}

TEST(ShortestPathTest, ThresholdsBoundTheNBestOfACycle) {
  const StdVectorFst loop = MakeFst({{0, 0, 1, 1, 1}}, {{0, 0.5}});
  StdVectorFst best;
  ShortestPath(loop, &best, 3);
  EXPECT_EQ(SortedWeights(AllPaths(best)), std::vector<float>({0.5, 1.5, 2.5}));
  ShortestPath(loop, &best, 3, false, false, 1.25);
  EXPECT_EQ(SortedWeights(AllPaths(best)), std::vector<float>({0.5, 1.5}));
  ShortestPath(loop, &best, 3, false, false, TropicalWeight::Zero(), 1);
  EXPECT_EQ(best.NumStates(), 0);
  ShortestPath(loop, &best, 1, false, false, 1.25);
  EXPECT_TRUE(best.Properties(kError, false));
}

TEST(ShortestPathTest, TheFirstPathLeavesADelayedTransducerUnexpanded) {
  std::vector<ArcRow> arcs = {{0, 1, 1, 1, 1}, {0, 2, 2, 2, 5}};
  for (StateId s = 2; s < 50; ++s) arcs.push_back({s, s + 1, 2, 2});
  const ComposeFst delayed(MakeFst(arcs, {{1, 0}, {50, 0}}),
                           MakeFst({{0, 0, 1, 1}, {0, 0, 2, 2}}, {{0, 0}}));
  Distances distance;
  NaturalShortestFirstQueue queue(distance);
  ShortestPathOptions options(&queue);
  options.first_path = true;
  StdVectorFst path;
  ShortestPath(delayed, &path, &distance, options);
  EXPECT_EQ(RelationOf(path), (Relation{{{{1}, {1}}, 1}}));
  EXPECT_EQ(delayed.impl().cache_store().num_cached_states(), 2u);
}

TEST(ShortestPathTest, TheSingleSearchKeepsAnEntryForEveryTargetItMeets) {
  // State 2 is met only along an arc of weight Zero; state 3 is not met at all.
  const StdVectorFst fst =
      MakeFst({{0, 1, 1, 1, 1}, {0, 2, 2, 2, TropicalWeight::Zero().Value()}}, {{1, 0}});
  Distances distance = {7, 7, 7, 7, 7};
  NaturalShortestFirstQueue queue(distance);
  StdVectorFst path;
  ShortestPath(fst, &path, &distance, ShortestPathOptions(&queue));
  EXPECT_EQ(distance, Distances({0, 1, TropicalWeight::Zero()}));
  // Without a start state there is nothing to search and the vector is left as it was.
  distance = {7};
  ShortestPath(StdVectorFst(), &path, &distance, ShortestPathOptions(&queue));
  EXPECT_EQ(distance, Distances(1, 7));
  EXPECT_EQ(path.NumStates(), 0);
}

TEST(ShortestPathTest, APathOfWeightZeroIsNoneOfTheNBest) {
  const StdVectorFst fst =
      MakeFst({{0, 1, 1, 1, 1}, {0, 1, 2, 2, TropicalWeight::Zero().Value()}}, {{1, 0}});
  StdVectorFst best;
  ShortestPath(fst, &best, 2);
  EXPECT_EQ(RelationOf(best), (Relation{{{{1}, {1}}, 1}}));
}

TEST(SearchTest, BadWeightsAndFalseClaimsEndInAnError) {
  const StdVectorFst not_a_number = MakeFst({{0, 1, 1, 1, NAN}}, {{1, 0}});
  StdVectorFst falsely_acyclic = MakeFst({{0, 1, 1, 1}, {1, 0, 1, 1}}, {{1, 0}});
  falsely_acyclic.SetProperties(kAcyclic, kAcyclic);
  for (const StdVectorFst& fst : {not_a_number, falsely_acyclic}) {
    Distances distance;
    ShortestDistance(fst, &distance);
    EXPECT_TRUE(IsFailedDistance(distance));
    StdVectorFst results[4] = {{}, {}, {}, fst};
    ShortestPath(fst, &results[0]);
    ShortestPath(fst, &results[1], 2);
    Prune(fst, &results[2], {1});
    Prune(&results[3], 1);
    for (const StdVectorFst& result : results) EXPECT_TRUE(result.Properties(kError, false));
  }
  // A cycle of negative weight has no shortest path; the search notices it instead of descending
  // until rounding stops it, which a grammar with a cycle of -32 took minutes to reach.
  for (float weight : {-1.0f, -32.0f}) {
    for (const StdVectorFst& fst :
         {MakeFst({{0, 1, 1, 1, -1e7}, {1, 1, 1, 1, weight}}, {{1, 0}}),
          MakeFst({{0, 1, 1, 1, 0}, {1, 2, 1, 1, weight}, {2, 1, 1, 1, weight}}, {{1, 0}})}) {
      StdVectorFst path;
      ShortestPath(fst, &path);
      EXPECT_TRUE(path.Properties(kError, false)) << weight;
    }
  }
}

TEST(PruneTest, TheCopyingFormKeepingNothingLooksForNoDistances) {
  // Distances of this input fail, but a copy that may keep nothing never asks for them.
  const StdVectorFst not_a_number = MakeFst({{0, 1, 1, 1, NAN}}, {{1, 0}});
  for (const PruneOptions& options : {PruneOptions{TropicalWeight::Zero(), 0}, PruneOptions{-1}}) {
    StdVectorFst copied = MakeFst({{0, 1, 1, 1}}, {{1, 0}});
    Prune(not_a_number, &copied, options);
    EXPECT_EQ(copied.NumStates(), 0);
    EXPECT_FALSE(copied.Properties(kError, false));
  }
  StdVectorFst copied;
  Prune(not_a_number, &copied, {1});
  EXPECT_TRUE(copied.Properties(kError, false));
}

TEST(PruneTest, InPlaceWithNoStateAllowedDeletesEveryStateWhateverTheDistances) {
  // The distances of the first input fail; that only matters where some state may be kept.
  const StdVectorFst not_a_number = MakeFst({{0, 1, 1, 1, NAN}}, {{1, 0}});
  const StdVectorFst plain = MakeFst({{0, 1, 1, 1, 1}}, {{1, 0}});
  for (const StdVectorFst& input : {not_a_number, plain}) {
    StdVectorFst fst = input;
    Prune(&fst, TropicalWeight::Zero(), 0);
    EXPECT_EQ(fst.NumStates(), 0);
    EXPECT_FALSE(fst.Properties(kError, false));
  }
}

TEST(PruneTest, KeepsExactlyTheArcsOnPathsWithinTheThreshold) {
  std::mt19937 random(4);
  for (int trial = 0; trial < 300; ++trial) {
    StdVectorFst fst = RandomFst(random, {8, 3, 3});
    if (trial % 2) Tilt(&fst);
    const Distances from_start = BellmanFord(fst, false);
    const Distances to_final = BellmanFord(fst, true);
    const float threshold = 0.5f * (trial % 4);
    const float limit = to_final[0].Value() + threshold;
    StdVectorFst expected = fst;
    for (const StateId s : States(fst)) {
      const auto prune = [&](TropicalWeight weight, TropicalWeight rest) {
        const bool too_heavy = Times(Times(from_start[s], weight), rest).Value() > limit;
        return too_heavy ? TropicalWeight::Zero() : weight;
      };
      EditArcs(&expected, s,
               [&](StdArc& arc) { arc.weight = prune(arc.weight, to_final[arc.nextstate]); });
      expected.SetFinal(s, prune(fst.Final(s), 0));
    }
    StdVectorFst copied;
    Prune(fst, &copied, {threshold});
    Prune(&fst, threshold);
    ASSERT_EQ(RelationOf(fst, 3), RelationOf(expected, 3));
    ASSERT_EQ(RelationOf(copied, 3), RelationOf(expected, 3));
    ASSERT_TRUE(PropertiesHold(fst));
  }
}

// States are taken nearest to the start first, so the limit is spent on state 1, the nearer, and
// its path survives although the path through state 2 would cost less.
TEST(PruneTest, AStateLimitKeepsTheStatesNearestTheStart) {
  const StdVectorFst fst = MakeFst(
      {{0, 1, 1, 1, 0}, {0, 2, 2, 2, 1}, {1, 3, 1, 1, 9}, {2, 4, 2, 2, 0}}, {{3, 0}, {4, 0}});
  StdVectorFst in_place = fst;
  Prune(&in_place, TropicalWeight::Zero(), 4);
  StdVectorFst copied;
  Prune(fst, &copied, {TropicalWeight::Zero(), 4});
  for (const StdVectorFst& pruned : {in_place, copied}) {
    EXPECT_EQ(pruned.NumStates(), 4);
    EXPECT_EQ(RelationOf(pruned), (Relation{{{{1, 1}, {1, 1}}, 9}}));
  }
}

}  // namespace
}  // namespace nlp_fst
