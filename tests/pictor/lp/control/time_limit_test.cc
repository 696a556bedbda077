#include "pictor/lp/control/time_limit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <optional>
#include <vector>

#include "pictor/lp/control/status.h"

namespace optimization {
namespace {

// One check of a limit: the interrupt flag is set to `interrupt` when given and `work` is added
// before the limit is asked.
struct Check {
  std::optional<bool> interrupt;
  double work;
  bool over_limit;
};

struct LimitCase {
  const char* name;
  double seconds;
  double work_limit;
  std::vector<Check> checks;
};

TEST(TimeLimit, StopsAtTheDeadlineTheWorkBudgetOrWhileInterrupted) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kUnlimited = TimeLimit::kUnlimited;
  const LimitCase cases[] = {
      {"no limit", kUnlimited, kUnlimited, {{{}, 0.0, false}, {{}, 1e300, false}}},
      {"interrupt set, then cleared",
       kUnlimited,
       kUnlimited,
       {{false, 0.0, false}, {true, 0.0, true}, {true, 0.0, true}, {false, 0.0, false}}},
      {"work budget spent", kUnlimited, 10.0, {{{}, 6.0, false}, {{}, 4.0, true}, {{}, 0.0, true}}},
      {"work budget spent while interrupted",
       kUnlimited,
       10.0,
       {{true, 12.0, true}, {false, 0.0, true}}},
      {"NaN work", kUnlimited, 10.0, {{{}, 1.0, false}, {{}, kNaN, true}, {{}, 1.0, true}}},
      {"NaN work limit", kUnlimited, kNaN, {{{}, 0.0, true}}},
      {"deadline passed",
       0.0,
       kUnlimited,
       {{{}, 0.0, true}, {true, 0.0, true}, {false, 0.0, true}}},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> interrupt{false};
    TimeLimit limit(c.seconds, c.work_limit, &interrupt);
    for (size_t i = 0; i < c.checks.size(); ++i) {
      SCOPED_TRACE(i);
      const Check& check = c.checks[i];
      if (check.interrupt.has_value()) interrupt = *check.interrupt;
      limit.AddWork(check.work);
      EXPECT_EQ(limit.IsOverLimit(), check.over_limit);
    }
  }
}

// A deadline counts as reached once the next check would likely come after it, and stays reached
// after quick checks have pushed the long interval out of the history. Only the clock tells when a
// check came, so a try that the machine held up past the times these checks need tells nothing
// and another is made; every check must still answer as a sound limit would at the time it came.
TEST(TimeLimit, LooksAheadByTheLongestRecentInterval) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    TimeLimit limit(0.5);
    const bool at_once = limit.IsOverLimit();
    // A first check this early looks ahead to before the deadline, and leaves the next one, at
    // 0.3 s or later, an interval that reaches past it.
    if (limit.ElapsedSeconds() >= 0.1) continue;
    EXPECT_FALSE(at_once);
    while (limit.ElapsedSeconds() < 0.3) {
    }
    // Another 0.3 s would pass the deadline, if it has not passed already.
    EXPECT_TRUE(limit.IsOverLimit());
    const bool looked_ahead = limit.ElapsedSeconds() < 0.5;
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(limit.IsOverLimit()) << i;
    if (looked_ahead) return;
  }
  // Every try was held up: none showed the look-ahead, so this run cannot pass for one.
  GTEST_SKIP() << "the machine held up every try past the times these checks need";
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
