#include "pictor/stabilize/motion/support/parallel_invoker.h"

#include <gmock/gmock.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

class ParallelLoops : public ::testing::TestWithParam<int> {
  void SetUp() override { FLAGS_parallel_invoker_mode = GetParam(); }
};

TEST_P(ParallelLoops, VisitEveryIndexOnceOnACopyPerThread) {
  std::vector<int> visits(103);
  struct Invoker {
    void operator()(const BlockedRange& range) const {
      if (owner == std::thread::id()) owner = std::this_thread::get_id();
      EXPECT_EQ(owner, std::this_thread::get_id());
      for (unsigned i = range.begin; i < range.end; ++i) ++(*visits)[i];
    }
    std::vector<int>* visits;
    mutable std::thread::id owner;
  };
  ParallelFor(0, 5, 4, Invoker{&visits});
  ParallelFor(5, 5, 4, Invoker{&visits});
  ParallelFor(5, 103, 4, Invoker{&visits});
  EXPECT_THAT(visits, ::testing::Each(1));
}

TEST_P(ParallelLoops, VisitEveryCellOfARectangleOnce) {
  int visits[9][4] = {};
  ParallelFor2D(2, 9, 1, 3, 1, [&](const BlockedRange2D& range) {
    for (unsigned row = range.rows.begin; row < range.rows.end; ++row) {
      for (unsigned col = range.cols.begin; col < range.cols.end; ++col) ++visits[row][col];
    }
  });
  for (int row = 0; row < 9; ++row) {
    EXPECT_THAT(visits[row], ::testing::ElementsAre(0, row >= 2, row >= 2, 0));
  }
}

TEST_P(ParallelLoops, HandExceptionsToTheCaller) {
  const auto fail_once = [](int i) {
    if (i == 7) throw std::runtime_error("seven");
  };
  EXPECT_THROW(ParallelForEach(20, fail_once), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(EachMode, ParallelLoops, ::testing::Range(0, 3));

TEST(ParallelInvokerMode, OnlyThePoolCutsBlocksByTheGrain) {
  for (const int mode : {PARALLEL_INVOKER_NONE, PARALLEL_INVOKER_OPENMP}) {
    FLAGS_parallel_invoker_mode = mode;
    std::vector<std::atomic<int>> visits(10);
    ParallelFor(0, 10, 0, [&](const BlockedRange& range) {
      for (unsigned i = range.begin; i < range.end; ++i) ++visits[i];
    });
    for (const auto& count : visits) EXPECT_EQ(count, 1) << mode;
  }
  FLAGS_parallel_invoker_mode = PARALLEL_INVOKER_THREAD_POOL;
  EXPECT_DEATH(ParallelFor(0, 10, 0, [](const BlockedRange&) {}),
               "Check failed: range.grain >= 1u");
  EXPECT_DEATH(ParallelFor(5, 4, 1, [](const BlockedRange&) {}),
               "Check failed: range.begin <= range.end");
}

TEST(ParallelInvokerMode, FallsBackOnceAndRefusesNegativeValues) {
  const auto loop = [] { ParallelForEach(1, [](int) {}); };
  FLAGS_parallel_invoker_mode = PARALLEL_INVOKER_UNSUPPORTED;
  EXPECT_THAT(Logged(loop), ::testing::HasSubstr("Falling back to OpenMP mode"));
  EXPECT_EQ(Logged(loop), "");
  EXPECT_DEATH((FLAGS_parallel_invoker_mode = -1, loop()), "Invalid invoker mode");
}

}  // namespace
}  // namespace video::stabilization
