#include "vocalis/synthesis/unit_selection/audio/synthesis_state.h"

#include <gtest/gtest.h>

namespace speech::fenra {
namespace {

TEST(SynthesisStateTest, ReleasesOnlyOwnedQueues) {
  UnitSelectionSynthesisState state;
  state.unprocessed_audio_queue.push_back(std::make_unique<UnitAudio>());
  state.ReleaseQueuedAudio();
  EXPECT_EQ(state.unprocessed_audio_queue.size(), 1u);  // Not owned: unchanged.
  state.owns_queued_audio = true;
  state.unprocessed_audio_queue.push_back(std::make_unique<UnitAudio>());
  state.ReleaseQueuedAudio();
  ASSERT_EQ(state.unprocessed_audio_queue.size(), 3u);
  for (const auto& entry : state.unprocessed_audio_queue) EXPECT_EQ(entry, nullptr);
  state.ResetQueue();
  EXPECT_TRUE(state.unprocessed_audio_queue.empty());
  EXPECT_FALSE(state.owns_queued_audio);
}

TEST(SynthesisStateTest, SlidingWindowKeepsItsSize) {
  std::vector<int> list = {1, 2, 3};
  SlidingWindowPush(4, 1, &list);
  EXPECT_EQ(list, (std::vector<int>{2, 3, 4}));
  SlidingWindowPush(5, 2, 4, &list);
  EXPECT_EQ(list, (std::vector<int>{3, 4, 5, 5}));

  std::vector<std::unique_ptr<UnitAudio>> queue(3);
  auto unit = std::make_unique<UnitAudio>();
  UnitAudio* pushed = unit.get();
  SlidingWindowPush(std::move(unit), &queue);
  ASSERT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue[2].get(), pushed);
}

TEST(SynthesisStateTest, TheLimiterKeepsTheMiddleAndFoldsTheDoubledRange) {
  UnitSelectionSynthesisState state;
  ASSERT_TRUE(state.compressor.Initialize(DynamicRangeCompressor::kLinear, 1.0f, 16000));
  EXPECT_FLOAT_EQ(state.compressor.Process(16384), 16384);
  EXPECT_FLOAT_EQ(state.compressor.Process(29490), 26214);
  EXPECT_FLOAT_EQ(state.compressor.Process(65534), 32767);
  EXPECT_FLOAT_EQ(state.compressor.Process(0), 0);
  EXPECT_NEAR(state.compressor.Process(20000), 16384 + (20000 - 16384) * 9830.0f / 13106, 0.01);
}

}  // namespace
}  // namespace speech::fenra
