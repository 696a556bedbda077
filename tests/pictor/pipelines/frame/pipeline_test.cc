#include "pictor/pipelines/frame/pipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>

#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/runtime.h"
#include "pictor/pipelines/frame/stage.h"
#include "platform/android/host_log.h"
#include "tests/support/pipelines/allocation_watch.h"
#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// A pipeline whose argument order is the reverse of its name order.
struct Probe {
  int Run() {
    Input<uint8_t> in("zebra", has_input ? &input : nullptr);
    Output<float> out("apple", has_output ? &output : nullptr);
    in.Needs({out.range(0).WidenedTo(4), {0, 1}}).DenseRows().FixMin(0, 0);
    out.Needs({out.range(0).WidenedTo(4)}).DenseRows();
    return RunPipeline({&in, &out}, {{"count", count, 1, 9}, {"gain", gain, 0.0f, 2.0f}},
                       [] { return kProduced; });
  }

  static constexpr int kProduced = 77;
  uint8_t memory = 0;
  buffer_t input = {0, &memory, {8, 2}, {1, 8}, {}, 1};
  buffer_t output = {0, &memory, {8}, {1}, {}, 4};
  bool has_input = true;
  bool has_output = true;
  int count = 9;
  float gain = 0.0f;
};

TEST(PipelineFrame, ReportsOnlyTheFirstFaultInTheFixedOrder) {
  const struct {
    void (*spoil)(Probe&);
    int status;
    const char* named;
  } last_to_first[] = {
      {[](Probe& p) { p.count = 0; }, kParameterTooSmall, "count"},
      {[](Probe& p) { p.count = 10; }, kParameterTooLarge, "count"},
      {[](Probe& p) { p.gain = -1e-7f; }, kParameterTooSmall, "gain"},
      {[](Probe& p) { p.gain = NAN; }, kParameterTooLarge, "gain"},
      {[](Probe& p) { p.input.extent[0] = 1 << 30; }, kExtentsTooLarge, "zebra"},
      {[](Probe& p) { p.input.stride[1] = 1 << 30; }, kAllocationTooLarge, "zebra"},
      {[](Probe& p) { p.input.min[0] = -1; }, kConstraintViolated, "zebra.min.0"},
      {[](Probe& p) { p.input.stride[0] = 2; }, kConstraintViolated, "zebra.stride.0"},
      {[](Probe& p) { p.output.stride[0] = 2; }, kConstraintViolated, "apple.stride.0"},
      {[](Probe& p) { p.input.extent[1] = 1; }, kAccessOutOfBounds, "Input buffer zebra"},
      {[](Probe& p) { p.output.extent[0] = 3; }, kAccessOutOfBounds, "Output buffer apple"},
      {[](Probe& p) { p.input.elem_size = 3; }, kBadElementSize, "zebra has type uint8"},
      {[](Probe& p) { p.output.elem_size = 1; }, kBadElementSize, "apple has type float32"},
      {[](Probe& p) { p.input.host = nullptr; }, kConstraintsShrinkRegion, "Input buffer zebra"},
      {[](Probe& p) { p.has_output = false; }, kNullBuffer, "apple"},
      {[](Probe& p) { p.has_input = false; }, kNullBuffer, "zebra"},
  };
  Probe probe;
  EXPECT_EQ(probe.Run(), Probe::kProduced);
  for (const auto& fault : last_to_first) {
    const host::LogCapture log;
    fault.spoil(probe);
    EXPECT_EQ(probe.Run(), fault.status) << fault.named;
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].tag, "halide");
    EXPECT_THAT(log.entries()[0].text, MatchesRegex("Error: .*\n"));
    EXPECT_THAT(log.entries()[0].text, HasSubstr(fault.named));
  }
}

TEST(PipelineFrame, AcceptsTheLargestSpanAndNegativeStrides) {
  Probe probe;
  probe.input.stride[1] = INT32_MAX / 2;
  EXPECT_EQ(probe.Run(), Probe::kProduced);
  probe.input.stride[1] = INT32_MIN;
  EXPECT_EQ(probe.Run(), Probe::kProduced);
}

TEST(PipelineFrame, RefusesDeviceMemory) {
  Probe probe;
  probe.input.host = nullptr;
  probe.input.dev = 1;
  EXPECT_LT(probe.Run(), 0);
}

TEST(PipelineFrame, AQueryFillsOnlyTheQueriedDescriptorAndChecksNothing) {
  Probe probe;
  probe.input = {0, nullptr, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, 7, true};
  probe.output.elem_size = 3;
  probe.count = 100;
  EXPECT_EQ(probe.Run(), kSuccess);
  EXPECT_THAT(probe.input.min, ElementsAre(0, 0, 0, 0));
  EXPECT_THAT(probe.input.extent, ElementsAre(8, 2, 0, 0));
  EXPECT_THAT(probe.input.stride, ElementsAre(1, 8, 0, 0));
  EXPECT_EQ(probe.input.elem_size, 1);
  EXPECT_TRUE(probe.input.host_dirty);
  EXPECT_EQ(probe.output.elem_size, 3);
}

TEST(PipelineFrame, StagesAreAlignedLimitedAndFreed) {
  const AllocationWatch watch;
  {
    Stage<float> stage;
    ASSERT_EQ(stage.Allocate("stage", {{-2, 2}, {3, 4}}), kSuccess);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stage.data()) % 32, 0u);
    EXPECT_EQ(stage.at(2, 4) - stage.data(), 9);
    EXPECT_EQ(stage.Allocate("stage", {Interval::FromZero(1 << 29)}), kAllocationTooLarge);
    EXPECT_EQ(stage.Allocate("stage", {Interval::FromZero(-1)}), kAllocationTooLarge);
  }
  EXPECT_EQ(watch.peak_bytes(), 11 * sizeof(float));
  EXPECT_EQ(watch.live_blocks(), 0u);
}

TEST(PipelineFrame, StripsCoverEachRowOnceAndPassOnAFailure) {
  std::atomic<int> visits[37] = {};
  EXPECT_EQ(ParallelStrips({-5, 31}, 16,
                           [&](Interval strip) {
                             return ParallelFor(strip, [&](int y) { ++visits[y + 5]; });
                           }),
            kSuccess);
  for (const auto& count : visits) EXPECT_EQ(count, 1);
  EXPECT_EQ(ParallelFor({0, 9}, [](int i) { return i == 7 ? -42 : 0; }), -42);
  EXPECT_EQ(ParallelStrips({0, -1}, 4, [](Interval) { return -42; }), kSuccess);
}

// A failing task leaves no other index unrun, and the loop reports the failure.
TEST(PipelineFrame, EveryIndexRunsThoughATaskFails) {
  std::atomic<int> ran{0};
  EXPECT_EQ(ParallelFor({0, 63},
                        [&](int i) {
                          ++ran;
                          return i % 16 == 3 ? -42 : 0;
                        }),
            -42);
  EXPECT_EQ(ran, 64);
  // The pool that the first loop sized: a caller may not resize it past its bounds.
  const int threads = halide_set_num_threads(1);
  halide_set_num_threads(threads);
  EXPECT_EQ(threads, PoolSize());
}

TEST(PipelineFrame, ThePoolHoldsOneTo64Threads) {
  const auto with = [](const char* name, const char* value) {
    const char* saved[] = {std::getenv("HL_NUM_THREADS"), std::getenv("HL_NUMTHREADS")};
    const std::string kept[] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : ""};
    unsetenv("HL_NUM_THREADS");
    unsetenv("HL_NUMTHREADS");
    if (name) setenv(name, value, 1);
    const int size = PoolSize();
    unsetenv("HL_NUM_THREADS");
    unsetenv("HL_NUMTHREADS");
    if (saved[0]) setenv("HL_NUM_THREADS", kept[0].c_str(), 1);
    if (saved[1]) setenv("HL_NUMTHREADS", kept[1].c_str(), 1);
    return size;
  };
  EXPECT_EQ(with("HL_NUM_THREADS", "200"), 64);
  EXPECT_EQ(with("HL_NUM_THREADS", "3"), 3);
  EXPECT_EQ(with("HL_NUMTHREADS", "5"), 5);
  EXPECT_EQ(with("HL_NUM_THREADS", "0"), 1);
  EXPECT_EQ(with(nullptr, nullptr), std::clamp<long>(sysconf(_SC_NPROCESSORS_ONLN), 1, 64));
}

}  // namespace
}  // namespace pictor::pipelines
