#include "pictor/editor/render/stage_timers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace kelvra_editing_mobile {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The throughput counts whole megapixels of 2^20 pixels: 4 194 304 pixels are 4, 12 000 000 are 11.
TEST(StageTimers, ReportsEachStageAndTheTotalInWholeMegapixels) {
  const struct {
    int pixels;
    double seconds;
    const char* line;
  } cases[] = {
      {4194304, 0.5, "Auto Enhance filter look took 0.5s, 8 MPix/s\n"},
      {12000000, 0.5, "Auto Enhance filter look took 0.5s, 22 MPix/s\n"},
      {1048575, 0.25, "Auto Enhance filter look took 0.25s, 0 MPix/s\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    {
      StageTimerSet set("Auto Enhance", c.pixels);
      set.AddStage("filter", "look", c.seconds);
      set.Report();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_THAT(said, AllOf(HasSubstr(c.line), HasSubstr("Total time for Auto Enhance is "),
                            EndsWith(" MPix/s\n")))
        << c.pixels;
  }
}

TEST(StageTimers, ScopesAreStagesInTheOrderTheyEndAndNothingIsLoggedWithoutAReport) {
  testing::internal::CaptureStderr();
  {
    StageTimerSet set("Run", 1 << 20);
    {
      const ScopedStageTimer outer(&set, "filter", "outer");
      const ScopedStageTimer inner(&set, "filter", "inner");
    }
    const ScopedStageTimer without_set(nullptr, "filter", "none");
  }
  EXPECT_THAT(testing::internal::GetCapturedStderr(), IsEmpty());

  testing::internal::CaptureStderr();
  {
    StageTimerSet set("Run", 1 << 20);
    {
      const ScopedStageTimer outer(&set, "filter", "outer");
      const ScopedStageTimer inner(&set, "filter", "inner");
    }
    { const ScopedStageTimer without_set(nullptr, "filter", "none"); }
    set.Report();
  }
  const std::string said = testing::internal::GetCapturedStderr();
  const size_t inner = said.find("Run filter inner took ");
  const size_t outer = said.find("Run filter outer took ");
  ASSERT_NE(inner, std::string::npos) << said;
  ASSERT_NE(outer, std::string::npos) << said;
  EXPECT_LT(inner, outer) << said;
  EXPECT_THAT(said, Not(HasSubstr("none")));
}

TEST(StageTimers, AStopwatchCountsOnlyWhileItRuns) {
  Stopwatch stopped;
  EXPECT_EQ(stopped.Elapsed(), 0);
  stopped.Stop();
  EXPECT_EQ(stopped.seconds(), 0);

  Stopwatch running;
  running.Start();
  EXPECT_GE(running.Elapsed(), 0);
  running.Stop();
  EXPECT_EQ(running.Elapsed(), 0);
  EXPECT_GE(running.seconds(), 0);
}

}  // namespace
}  // namespace kelvra_editing_mobile
