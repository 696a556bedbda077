#include "pictor/stabilize/motion/support/measure_time.h"

#include <gmock/gmock.h>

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

}  // namespace
}  // namespace video::stabilization
