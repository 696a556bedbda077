#include <gtest/gtest.h>

#include <deque>

#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/cache/delayed_fst.h"

namespace nlp_fst {
namespace {

// A delayed copy of its source that counts its expansions.
class MirrorImpl : public DelayedFstImpl<StdArc> {
 public:
  MirrorImpl(const StdVectorFst& source, const CacheOptions& options)
      : DelayedFstImpl("mirror", options), source_(source) {}

  std::shared_ptr<DelayedFstImpl> SafeCopy() const override {
    return std::make_shared<MirrorImpl>(*this);
  }

  using DelayedFstImpl::HasStart;

  int expansions = 0;
  int start_computations = 0;

 private:
  bool InputHasError() const override { return false; }
  StateId ComputeStart() override {
    ++start_computations;
    return source_.Start();
  }
  TropicalWeight ComputeFinal(StateId s) override { return source_.Final(s); }
  void Expand(StateId s) override {
    ++expansions;
    for (const StdArc& arc : Arcs(source_, s)) PushArc(arc);
  }

  StdVectorFst source_;
};

constexpr StateId kNumStates = 500;

class CacheTest : public testing::Test {
 protected:
  // Every state is reachable, and the numbers of arcs cover all the size classes of the pools.
  CacheTest() {
    std::vector<ArcRow> arcs;
    for (StateId s = 0; s < kNumStates; ++s) {
      for (int i = 0; i <= s % 70; ++i) arcs.push_back({s, (s + 1 + i) % kNumStates, i, s % 3});
    }
    source_ = MakeFst(arcs, {{7, 0.5}});
  }

  std::shared_ptr<MirrorImpl> Mirror(bool gc, uint32_t limit) const {
    return std::make_shared<MirrorImpl>(source_, CacheOptions(gc, limit));
  }

  StdVectorFst source_;
};

TEST_F(CacheTest, ATinyCacheAnswersLikeOneThatKeepsEverything) {
  const auto unbounded = Mirror(false, 1);
  const auto tiny = Mirror(true, 1);
  const auto single = Mirror(true, 0);
  for (const auto& impl : {unbounded, tiny, single}) {
    const DelayedFst<StdArc> fst(impl);
    EXPECT_EQ(CountStates(fst), kNumStates);
    EXPECT_EQ(Describe(fst), Describe(source_));
    EXPECT_EQ(Describe(*fst.Copy(true)), Describe(source_));
  }
  EXPECT_EQ(unbounded->expansions, kNumStates);
  EXPECT_GT(tiny->expansions, kNumStates);
  EXPECT_EQ(tiny->cache_store().cache_limit(), 8096u);
  EXPECT_LE(tiny->cache_store().cache_size(), 8096u);
  EXPECT_EQ(single->cache_store().num_cached_states(), 1u);
}

TEST_F(CacheTest, StatesUnderAnIteratorSurviveAndRaiseTheLimit) {
  const auto impl = Mirror(true, 0);
  const DelayedFst<StdArc> fst(impl);
  std::deque<ArcIterator<StdFst>> held;
  for (StateId s = 0; s < 60; ++s) held.emplace_back(fst, s);
  EXPECT_EQ(Describe(fst), Describe(source_));
  EXPECT_GT(impl->cache_store().cache_limit(), 8096u);
  for (StateId s = 0; s < 60; ++s) {
    std::vector<StdArc> arcs;
    for (const StdArc& arc : held[s]) arcs.push_back(arc);
    EXPECT_EQ(arcs, CopyArcs(source_, s));
  }
  held.clear();
  EXPECT_EQ(Describe(fst), Describe(source_));
}

TEST_F(CacheTest, TheSingleRecordCountsOnceAnIteratorHasEndedItsMode) {
  const auto impl = Mirror(true, 0);
  const DelayedFst<StdArc> fst(impl);
  const ArcIterator<StdFst> held(fst, 0);  // The single record, now in use.
  EXPECT_EQ(impl->cache_store().cache_size(), 0u);
  EXPECT_EQ(fst.NumArcs(1), 2u);  // So state 1 needs a record of its own.
  constexpr size_t kRecord = sizeof(CacheState<StdArc>);
  EXPECT_EQ(impl->cache_store().cache_size(), kRecord + 2 * sizeof(StdArc));
  EXPECT_EQ(fst.Final(0), TropicalWeight::Zero());
  EXPECT_EQ(impl->cache_store().cache_size(), 2 * kRecord + 3 * sizeof(StdArc));
}

// Without collection, a state whose final weight alone has been asked for is no expanded state:
// the state walk still expands it, and so finds the state that only its arc leads to.
TEST_F(CacheTest, TheWalkExpandsAStateWhoseFinalWeightAloneIsCached) {
  const StdVectorFst source = MakeFst({{0, 1, 1, 1}, {0, 2, 2, 2}, {1, 3, 3, 3}}, {{3, 0}});
  const auto impl = std::make_shared<MirrorImpl>(source, CacheOptions(false, 1));
  const DelayedFst<StdArc> fst(impl);
  EXPECT_EQ(fst.NumArcs(0), 2u);
  EXPECT_EQ(fst.Final(1), TropicalWeight::Zero());
  EXPECT_EQ(fst.NumArcs(2), 0u);
  EXPECT_EQ(CountStates(fst), 4);
  EXPECT_EQ(impl->expansions, 4);
}

TEST_F(CacheTest, ADelayedTransducerIsWrittenOnlyAsAVector) {
  const DelayedFst<StdArc> fst(Mirror(true, 0));
  EXPECT_EQ(FileImage(fst), "");
  for (const bool stream_write : {false, true}) {
    std::ostringstream stream;
    FstWriteOptions options;
    options.stream_write = stream_write;
    ASSERT_TRUE(StdVectorFst::WriteFst(fst, stream, options));
    EXPECT_EQ(Describe(*ReadImage(stream.str() + "trailing")), Describe(source_));
  }
}

TEST_F(CacheTest, AStartIsKnownOnceAskedForOrOnceInError) {
  const auto mirror = Mirror(true, 0);
  EXPECT_FALSE(mirror->HasStart());
  EXPECT_EQ(mirror->Start(), source_.Start());
  EXPECT_TRUE(mirror->HasStart());

  const auto broken = Mirror(true, 0);
  broken->SetError();
  EXPECT_TRUE(broken->HasStart());
  EXPECT_EQ(broken->Start(), kNoStateId);
  EXPECT_EQ(broken->start_computations, 0);
}

// The state walk knows the start before it is first asked whether it is done.
TEST_F(CacheTest, TheStateWalkComputesTheStartAsItIsMade) {
  const auto impl = Mirror(false, 1);
  const DelayedFst<StdArc> fst(impl);
  const StateIterator states(fst);
  EXPECT_EQ(impl->start_computations, 1);
  EXPECT_TRUE(impl->HasStart());
  EXPECT_EQ(CountStates(fst), kNumStates);
  EXPECT_EQ(impl->start_computations, 1);
}

// The header gets the state count first and is never sought back to, so a stream that only goes
// forward takes the same bytes as one that could seek, whether or not it reports its position.
TEST_F(CacheTest, ADelayedTransducerIsWrittenInOnePass) {
  struct ForwardOnly : std::stringbuf {
    explicit ForwardOnly(bool tells) : tells(tells) {}
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override {
      return tells && off == 0 && dir == std::ios::cur ? std::stringbuf::seekoff(off, dir, which)
                                                       : pos_type(-1);
    }
    pos_type seekpos(pos_type, std::ios::openmode) override { return -1; }
    bool tells;
  };
  std::ostringstream expected;
  ASSERT_TRUE(
      StdVectorFst::WriteFst(DelayedFst<StdArc>(Mirror(false, 1)), expected, FstWriteOptions()));
  for (const bool tells : {true, false}) {
    const auto impl = Mirror(false, 1);
    const DelayedFst<StdArc> fst(impl);
    ForwardOnly buffer(tells);
    std::ostream stream(&buffer);
    EXPECT_EQ(stream.tellp(), tells ? 0 : -1);
    EXPECT_TRUE(StdVectorFst::WriteFst(fst, stream, FstWriteOptions())) << tells;
    EXPECT_TRUE(buffer.str() == expected.str()) << tells;
    EXPECT_EQ(impl->expansions, kNumStates);
  }
}

TEST(PoolAllocatorTest, ReusesStorageWithinASizeClass) {
  MemoryPoolTable pools;
  PoolAllocator<StdArc> allocator(&pools);
  StdArc* three = allocator.allocate(3);
  allocator.deallocate(three, 3);
  EXPECT_NE(allocator.allocate(5), three);
  EXPECT_EQ(allocator.allocate(4), three);
}

}  // namespace
}  // namespace nlp_fst
