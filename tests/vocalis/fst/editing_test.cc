// Edits to VectorFst and EditFst, and the property word that they keep.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/arc_sort.h"
#include "vocalis/fst/const_fst.h"
#include "vocalis/fst/edit_fst.h"
#include "vocalis/fst/project.h"

namespace nlp_fst {
namespace {

// reaches[a][b]: a path of at least one arc leads from a to b.
std::vector<std::vector<bool>> TransitiveClosure(const StdMutableFst& fst) {
  const StateId n = fst.NumStates();
  std::vector<std::vector<bool>> reaches(n, std::vector<bool>(n));
  for (StateId s = 0; s < n; ++s) {
    for (const StdArc& arc : Arcs(fst, s)) reaches[s][arc.nextstate] = true;
  }
  for (StateId via = 0; via < n; ++via) {
    for (StateId a = 0; a < n; ++a) {
      for (StateId b = 0; b < n; ++b) {
        if (reaches[a][via] && reaches[via][b]) reaches[a][b] = true;
      }
    }
  }
  return reaches;
}

// The properties by their definitions, for a transducer with a start state.
uint64_t BruteForceProperties(const StdMutableFst& fst) {
  const auto reaches = TransitiveClosure(fst);
  uint64_t props = kNullProperties | kExpanded | kMutable;
  const auto find = [&props](bool found, uint64_t bit) {
    if (found) props = WithProperties(props, bit);
  };
  const auto is_final = [&fst](StateId s) { return fst.Final(s) != TropicalWeight::Zero(); };
  for (StateId s = 0; s < fst.NumStates(); ++s) {
    const std::vector<StdArc> arcs = CopyArcs(fst, s);
    for (size_t i = 0; i < arcs.size(); ++i) {
      const StdArc& arc = arcs[i];
      find(arc.ilabel != arc.olabel, kNotAcceptor);
      find(arc.ilabel == 0, kIEpsilons);
      find(arc.olabel == 0, kOEpsilons);
      find(arc.ilabel == 0 && arc.olabel == 0, kEpsilons);
      find(IsWeighted(arc.weight), kWeighted);
      find(IsWeighted(arc.weight) && reaches[arc.nextstate][s], kWeightedCycles);
      find(arc.nextstate <= s, kNotTopSorted);
      find(arc.nextstate != s + 1, kNotString);
      for (size_t j = 0; j < i; ++j) {
        find(arcs[j].ilabel == arc.ilabel, kNonIDeterministic);
        find(arcs[j].olabel == arc.olabel, kNonODeterministic);
        find(arcs[j].ilabel > arc.ilabel, kNotILabelSorted);
        find(arcs[j].olabel > arc.olabel, kNotOLabelSorted);
      }
    }
    bool reaches_final = is_final(s);
    for (StateId t = 0; t < fst.NumStates(); ++t) reaches_final |= reaches[s][t] && is_final(t);
    find(!reaches_final, kNotCoAccessible);
    find(s != fst.Start() && !reaches[fst.Start()][s], kNotAccessible);
    find(reaches[s][s], s == fst.Start() ? kCyclic | kInitialCyclic : kCyclic);
    find(IsWeighted(fst.Final(s)), kWeighted);
    const bool is_last = s + 1 == fst.NumStates();
    find(fst.Start() != 0 || is_final(s) != is_last || arcs.size() != !is_last, kNotString);
  }
  return props;
}

// The same seed makes the same edit to equal transducers.
void EditAtRandom(StdMutableFst* fst, uint32_t seed, bool may_delete_states) {
  std::mt19937 random(seed);
  const auto below = [&random](int n) -> int { return random() % n; };
  if (fst->NumStates() == 0) fst->AddState();
  const StateId s = below(fst->NumStates());
  const StdArc arc{below(3), below(3), 0.5f * below(2), below(fst->NumStates())};
  switch (below(14)) {
    case 0:
      return fst->SetStart(s);
    case 1:
      return fst->SetFinal(s, arc.weight);
    case 2:
      return fst->SetFinal(s, TropicalWeight::Zero());
    case 3:
      return void(fst->AddState());
    case 4:
      return fst->DeleteArcs(s, below(fst->NumArcs(s) + 1));
    case 5:
      return EditArcs(fst, s, [&](StdArc& edited) { edited = below(2) ? arc : edited; });
    case 6:
      return SortArcsByLabel(fst, below(2) ? ArcOrder::kByInput : ArcOrder::kByOutput);
    case 7:
      return Project(fst, below(2) ? PROJECT_INPUT : PROJECT_OUTPUT);
    case 8:
      return may_delete_states ? fst->DeleteStates({s}) : fst->DeleteArcs(s);
    case 9:
      return below(8) == 0 ? fst->DeleteStates() : void();
    default:
      return fst->AddArc(s, arc);
  }
}

void ExpectTrueProperties(const StdMutableFst& fst, bool test) {
  const uint64_t props = fst.Properties(kFstProperties, test);
  if (fst.Start() == kNoStateId) return;
  const uint64_t truth = BruteForceProperties(fst);
  ASSERT_EQ(props, test ? truth : props & truth) << Describe(fst);
}

TEST(EditingTest, StoredAndComputedPropertiesAgreeWithBruteForce) {
  std::mt19937 random(1);
  for (int trial = 0; trial < 300; ++trial) {
    StdVectorFst fst = RandomFst(random, {4, 2, 2, trial % 2 ? kAcyclic : 0});
    for (int i = 0; i < 30; ++i) {
      EditAtRandom(&fst, random(), true);
      ASSERT_NO_FATAL_FAILURE(ExpectTrueProperties(fst, random() % 3 == 0));
    }
  }
}

TEST(EditingTest, AnOverlayFollowsAVectorThroughEditsCopiesAndFiles) {
  std::mt19937 random(2);
  for (int trial = 0; trial < 100; ++trial) {
    StdVectorFst vector = RandomFst(random);
    EditFst<StdArc> overlay{StdConstFst(vector)};
    std::vector<std::pair<std::unique_ptr<StdFst>, std::string>> copies;
    for (int i = 0; i < 20; ++i) {
      if (random() % 5 == 0) {
        copies.emplace_back(overlay.Copy(random() % 2), Describe(vector));
        copies.emplace_back(vector.Copy(), Describe(vector));
      }
      const uint32_t seed = random();
      EditAtRandom(&vector, seed, false);
      EditAtRandom(&overlay, seed, false);
      ASSERT_EQ(Describe(overlay), Describe(vector));
      ASSERT_NO_FATAL_FAILURE(ExpectTrueProperties(overlay, random() % 3 == 0));
    }
    EXPECT_EQ(Describe(*ReadImage(FileImage(overlay))), Describe(vector));
    for (const auto& [copy, description] : copies) EXPECT_EQ(Describe(*copy), description);
  }
}

TEST(EditingTest, DeletingStatesRenumbersTheRestAndDropsArcsIntoThem) {
  StdVectorFst fst = MakeFst({{0, 1, 0, 0}, {0, 2, 0, 7}, {2, 0, 3, 3}, {1, 2, 4, 4}}, {{2, 1.5}});
  fst.DeleteStates({1, 1});
  EXPECT_EQ(Describe(fst), Describe(MakeFst({{0, 1, 0, 7}, {1, 0, 3, 3}}, {{1, 1.5}})));
  fst.DeleteStates({0});
  EXPECT_EQ(fst.Start(), kNoStateId);

  EditFst<StdArc> overlay(fst);
  overlay.DeleteStates({0});
  EXPECT_EQ(overlay.NumStates(), 1);
  EXPECT_TRUE(overlay.Properties(kError, false));
}

TEST(EditingTest, ArcIteratorsOutliveAddedStatesAndArcs) {
  StdVectorFst fst;
  fst.AddState();
  fst.SetStart(0);
  fst.AddState();
  fst.AddArc(0, StdArc(1, 2, 0.5, 1));  // One arc, kept in the state's own record.
  ArcIterator<StdFst> reading(fst, 0);
  const StdArc& first = reading.Value();
  {
    MutableArcIterator<StdArc> editing(&fst, 0);
    // Adding states and arcs to other states moves no record.
    for (int i = 0; i < 2000; ++i) fst.AddArc(fst.AddState(), StdArc(3, 3, 0, 0));
    EXPECT_EQ(&reading.Value(), &first);
    EXPECT_EQ(first.ilabel, 1);
    EXPECT_EQ(editing.Value().olabel, 2);
    // A second arc on the same state moves the first into an array; the editor follows.
    fst.AddArc(0, StdArc(4, 4, 0, 1));
    editing.Next();
    ASSERT_FALSE(editing.Done());
    editing.SetValue(StdArc(0, 5, 0, 1));
    editing.Reset();
    EXPECT_EQ(editing.Value().ilabel, 1);
  }
  EXPECT_EQ(fst.NumInputEpsilons(0), 1u);
  fst.DeleteArcs(0, 1);  // Back to one arc, which stays in the array.
  fst.ReserveArcs(0, 8);
  ASSERT_EQ(fst.NumArcs(0), 1u);
  EXPECT_EQ(ArcIterator<StdFst>(fst, 0).Value().olabel, 2);
  EXPECT_EQ(fst.NumInputEpsilons(0), 0u);
  // Copies share the records until one is changed.
  StdVectorFst copy = fst;
  ArcIterator<StdFst> in_copy(copy, 0);
  fst.AddArc(0, StdArc(6, 6, 0, 0));
  EXPECT_EQ(copy.NumArcs(0), 1u);
  EXPECT_EQ(in_copy.Value().ilabel, 1);
  StdVectorFst moved = std::move(fst);
  EXPECT_EQ(moved.NumArcs(0), 2u);
  copy = *&copy;
  EXPECT_EQ(copy.NumStates(), 2002);
  EXPECT_EQ(copy.NumArcs(0), 1u);
  // Deleting states in the middle renumbers the rest, whatever the arcs' storage.
  std::vector<StateId> doomed;
  for (StateId s = 1; s < 2000; ++s) doomed.push_back(s);
  moved.DeleteStates(doomed);
  ASSERT_EQ(moved.NumStates(), 3);
  EXPECT_EQ(moved.NumArcs(0), 1u);  // Its arc into state 1 is gone, the loop stays.
  EXPECT_EQ(ArcIterator<StdFst>(moved, 0).Value().ilabel, 6);
  EXPECT_EQ(moved.NumArcs(1), 1u);
  EXPECT_EQ(ArcIterator<StdFst>(moved, 1).Value().nextstate, 0);
}

// A source of arcs that hands out either an iterator object or a counted array.
struct ArcSource {
  using Arc = StdArc;

  // Counts the calls it gets, and keeps no position of its own.
  struct Object final : ArcIteratorBase<StdArc> {
    explicit Object(int* resets) : resets(resets) {}
    bool Done() const override { return true; }
    const StdArc& Value() const override { return arc; }
    void Next() override {}
    size_t Position() const override { return 0; }
    void Reset() override { ++*resets; }
    void Seek(size_t /*position*/) override {}

    int* resets;
    StdArc arc;
  };

  void InitArcIterator(StateId s, ArcIteratorData<StdArc>* data) const {
    if (s == 0) {
      data->base = std::make_unique<Object>(&resets);
      return;
    }
    data->arcs = arcs;
    data->narcs = 2;
    data->ref_count = &ref_count;
    ++ref_count;
  }

  StdArc arcs[2] = {StdArc(1, 1, 0, 0), StdArc(2, 2, 0, 0)};
  mutable int resets = 0;
  mutable int ref_count = 5;
};

TEST(EditingTest, AnArcIteratorForwardsToItsObjectOrWalksTheArray) {
  const ArcSource source;
  {
    ArcIterator<ArcSource> object(source, 0);
    object.Reset();
    EXPECT_EQ(source.resets, 1);
  }
  {
    ArcIterator<ArcSource> array(source, 1);
    EXPECT_EQ(source.ref_count, 6);
    array.Next();
    EXPECT_EQ(array.Value().ilabel, 2);
    array.Reset();
    EXPECT_EQ(array.Value().ilabel, 1);
  }
  EXPECT_EQ(source.ref_count, 5);
}

TEST(EditingTest, AnErrorSticksToItsOwnObject) {
  StdVectorFst fst = MakeFst({}, {{0, 0}});
  const StdVectorFst copy = fst;
  fst.SetError();
  fst.SetProperties(0, kFstProperties);
  fst.DeleteStates();
  EXPECT_TRUE(fst.Properties(kError, true));
  EXPECT_FALSE(copy.Properties(kError, true));
}

TEST(EditingTest, AssigningThroughTheInterfaceCopiesTheContents) {
  const StdVectorFst source = MakeFst({{0, 1, 1, 2}}, {{1, 0}});
  StdVectorFst target;
  static_cast<StdMutableFst&>(target) = static_cast<const StdMutableFst&>(source);
  EXPECT_EQ(Describe(target), Describe(source));
}

TEST(EditingTest, ThreadsMayTestThePropertiesOfSharedCopies) {
  std::mt19937 random(3);
  const StdVectorFst fst = RandomFst(random, {200});
  const uint64_t truth = BruteForceProperties(fst);
  std::vector<std::thread> threads;
  for (const uint64_t mask : {kCyclic, kIDeterministic, kODeterministic, kString}) {
    threads.emplace_back(
        [&, mask] { EXPECT_EQ(fst.Copy()->Properties(mask, true), truth & mask); });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace nlp_fst
