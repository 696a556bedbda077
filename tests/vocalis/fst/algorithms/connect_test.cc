// Trimming to the states on a successful path.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/algorithms/connect.h"

namespace nlp_fst {
namespace {

// Dense graphs with cycles, states that the start cannot reach, dead ends and, now and then, no
// final state or no start at all.
StdVectorFst RandomGraph(std::mt19937& random, int trial) {
  StdVectorFst fst;
  const int num_states = 1 + static_cast<int>(random() % 40);
  for (int s = 0; s < num_states; ++s) fst.AddState();
  for (int s = 0; s < num_states; ++s) {
    const int num_arcs = static_cast<int>(random() % 4);
    for (int a = 0; a < num_arcs; ++a) {
      const auto target = static_cast<StateId>(random() % num_states);
      fst.AddArc(s, StdArc(1 + random() % 3, 1 + random() % 3, random() % 4 * 0.25f, target));
    }
    if (trial % 7 != 0 && random() % 5 == 0) fst.SetFinal(s, random() % 4 * 0.25f);
  }
  if (trial % 11 != 0) fst.SetStart(static_cast<StateId>(random() % num_states));
  return fst;
}

// The oracle: reachability forwards from the start and backwards from the final states, each to a
// fixed point, and the survivors copied in order with their arcs between survivors.
StdVectorFst TrimNaively(const StdVectorFst& fst) {
  const StateId n = fst.NumStates();
  std::vector<bool> access(n, false);
  std::vector<bool> coaccess(n, false);
  if (fst.Start() != kNoStateId) access[fst.Start()] = true;
  for (StateId s = 0; s < n; ++s) coaccess[s] = fst.Final(s) != TropicalWeight::Zero();
  for (StateId round = 0; round < n; ++round) {
    for (StateId s = 0; s < n; ++s) {
      for (const StdArc& arc : Arcs(fst, s)) {
        if (access[s]) access[arc.nextstate] = true;
        if (coaccess[arc.nextstate]) coaccess[s] = true;
      }
    }
  }
  std::vector<StateId> new_id(n, kNoStateId);
  StdVectorFst trimmed;
  for (StateId s = 0; s < n; ++s) {
    if (access[s] && coaccess[s]) new_id[s] = trimmed.AddState();
  }
  for (StateId s = 0; s < n; ++s) {
    if (new_id[s] == kNoStateId) continue;
    trimmed.SetFinal(new_id[s], fst.Final(s));
    for (StdArc arc : Arcs(fst, s)) {
      if (new_id[arc.nextstate] == kNoStateId) continue;
      arc.nextstate = new_id[arc.nextstate];
      trimmed.AddArc(new_id[s], arc);
    }
  }
  if (fst.Start() != kNoStateId && new_id[fst.Start()] != kNoStateId) {
    trimmed.SetStart(new_id[fst.Start()]);
  }
  return trimmed;
}

TEST(ConnectTest, KeepsExactlyTheStatesOnSuccessfulPathsInTheirOrder) {
  std::mt19937 random(57);
  for (int trial = 0; trial < 2000; ++trial) {
    StdVectorFst fst = RandomGraph(random, trial);
    const StdVectorFst expected = TrimNaively(fst);
    Connect(&fst);
    ASSERT_EQ(Describe(fst), Describe(expected)) << "trial " << trial;
    ASSERT_TRUE(fst.Properties(kAccessible | kCoAccessible, false) ==
                (kAccessible | kCoAccessible));
  }
}

TEST(ConnectTest, ALongChainIsSearchedWithoutDeepRecursion) {
  // A path of a million useful states on the even ids, with a dead end off each on the odd ones.
  constexpr StateId kLength = 1000000;
  StdVectorFst fst;
  fst.SetStart(fst.AddState());
  for (StateId i = 0; i < kLength; ++i) {
    const StateId dead = fst.AddState();
    const StateId next = fst.AddState();
    fst.AddArc(2 * i, StdArc(1, 1, 0, dead));
    fst.AddArc(2 * i, StdArc(2, 2, 0, next));
  }
  fst.SetFinal(2 * kLength, 0);
  Connect(&fst);
  ASSERT_EQ(fst.NumStates(), kLength + 1);
  EXPECT_EQ(fst.Start(), 0);
  EXPECT_EQ(fst.Final(kLength), TropicalWeight::One());
  for (StateId s = 0; s < kLength; ++s) {
    ASSERT_EQ(fst.NumArcs(s), 1u);
    ASSERT_EQ(Arcs(fst, s).Value().nextstate, s + 1);
  }
}

}  // namespace
}  // namespace nlp_fst
