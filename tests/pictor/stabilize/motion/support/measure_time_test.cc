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

}  // namespace
}  // namespace video::stabilization
