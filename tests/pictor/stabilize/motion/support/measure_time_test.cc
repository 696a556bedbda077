#include "pictor/stabilize/motion/support/measure_time.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

void TimedStage() { MEASURE_TIME("Stage " << 7); }

TEST(MeasureTime, CountsOnlyTheRunsThatSwitchAndFilterAdmit) {
  EXPECT_EQ(Logged(TimedStage), "");
  SetTimeMeasurement(true);
  int calls = 0;
  for (const auto& [filter, timed] : {std::pair{"", true},
                                      {"cropper", false},
                                      {"cropper,measure_time_test", true},
                                      {"zz,,yy", true}}) {
    SetMeasureTimeFileFilter(filter);
    const std::string line =
        "Stage 7 TIMES: .Curr: .* ms, Avg: .* ms, " + std::to_string(calls += timed) + " calls";
    EXPECT_THAT(Logged(TimedStage), ::testing::ContainsRegex(timed ? line : "^$")) << filter;
  }
  SetTimeMeasurement(false);
}

#pragma push_macro("LOG_SOURCE")
#undef LOG_SOURCE
#define LOG_SOURCE "video/content_analysis/motion_stabilization/named_site"
void NamedStage() { MEASURE_TIME("Named"); }
#pragma pop_macro("LOG_SOURCE")

// A site is filtered and logged by its file's log source, not by the build's path of the file.
TEST(MeasureTime, KnowsASiteByItsLogSource) {
  SetTimeMeasurement(true);
  for (const auto& [filter, timed] : {std::pair{"motion_stabilization/named_site", true},
                                      {"named_site,", true},
                                      {"measure_time_test", false},
                                      {"tests/pictor", false}}) {
    SetMeasureTimeFileFilter(filter);
    EXPECT_THAT(Logged(NamedStage), ::testing::ContainsRegex(
                                        timed ? "^native : named_site:[0-9]+ Named TIMES: " : "^$"))
        << filter;
  }
  SetMeasureTimeFileFilter("");
  SetTimeMeasurement(false);
}

// Each line gives this run's time and the mean of all runs of the site so far, this one included.
TEST(MeasureTime, AveragesEachRunWithTheRunsBeforeIt) {
  SetTimeMeasurement(true);
  const auto stage = [](int milliseconds) {
    MEASURE_TIME("Sleep");
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  };
  double total = 0;
  for (int calls = 1; calls <= 3; ++calls) {
    const std::string line = Logged([&] { stage(10 * calls); });
    const size_t at = line.find("Sleep TIMES: ");
    ASSERT_NE(at, std::string::npos) << line;
    double current = 0;
    double average = 0;
    int count = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + at, "Sleep TIMES: [Curr: %lf ms, Avg: %lf ms, %d calls]",
                          &current, &average, &count),
              3)
        << line;
    EXPECT_GE(current, 10 * calls);
    total += current;
    EXPECT_EQ(count, calls);
    // Both are written with six significant digits.
    EXPECT_NEAR(average, total / calls, 1e-4 * average) << line;
  }
  SetTimeMeasurement(false);
}

}  // namespace
}  // namespace video::stabilization
