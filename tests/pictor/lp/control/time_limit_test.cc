#include "pictor/lp/control/time_limit.h"

#include <gtest/gtest.h>

#include <atomic>

#include "pictor/lp/control/status.h"

namespace optimization {
namespace {

TEST(TimeLimit, StopsAtTheDeadlineTheWorkBudgetOrAnInterrupt) {
  EXPECT_TRUE(TimeLimit(0.0).IsOverLimit());
  TimeLimit unlimited;
  EXPECT_FALSE(unlimited.IsOverLimit());

  TimeLimit budget(TimeLimit::kUnlimited, 10.0);
  budget.AddWork(6.0);
  EXPECT_FALSE(budget.IsOverLimit());
  budget.AddWork(6.0);
  EXPECT_TRUE(budget.IsOverLimit());

  std::atomic<bool> interrupt{false};
  TimeLimit interruptible(TimeLimit::kUnlimited, TimeLimit::kUnlimited, &interrupt);
  EXPECT_FALSE(interruptible.IsOverLimit());
  interrupt = true;
  EXPECT_TRUE(interruptible.IsOverLimit());
  interrupt = false;
  EXPECT_TRUE(interruptible.IsOverLimit());
}

// A deadline counts as reached once the next check would likely come after it.
TEST(TimeLimit, LooksAheadByTheLongestRecentInterval) {
  TimeLimit limit(0.5);
  EXPECT_FALSE(limit.IsOverLimit());
  while (limit.ElapsedSeconds() < 0.3) {
  }
  // Another 0.3 s would pass the deadline.
  EXPECT_TRUE(limit.IsOverLimit());
  EXPECT_LT(limit.ElapsedSeconds(), 0.5);
}

TEST(Status, KeepsAMessageOnlyWithAnError) {
  EXPECT_EQ(trelp::Status(trelp::Status::NO_ERROR, "ignored").message(), "");
  EXPECT_EQ(trelp::Status(trelp::Status::ERROR_LU, "singular").message(), "singular");
  EXPECT_EQ(trelp::ErrorCodeName(trelp::Status::ERROR_CHOLESKY), "ERROR_CHOLESKY");
  EXPECT_EQ(trelp::ErrorCodeName(static_cast<trelp::Status::ErrorCode>(9)),
            "UNKNOWN Status::ErrorCode");
}

}  // namespace
}  // namespace optimization
