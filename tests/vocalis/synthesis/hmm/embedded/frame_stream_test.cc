#include "vocalis/synthesis/hmm/embedded/frame_stream.h"

#include <gmock/gmock.h>

#include <random>

namespace speech::fenra::hmm {
namespace {

constexpr int kStatics = 2;
constexpr int kLength = 3 * kStatics;  // Static, delta and delta-delta values.

DynamicWindowSet Windows() {
  DynamicWindowSet windows;
  EXPECT_TRUE(windows.Parse("1 1\n3 -0.5 0 0.5\n3 1 -2 1\n"));
  return windows;
}

Pdf RandomPdf(std::mt19937& random) {
  std::uniform_real_distribution<float> mean(-2, 2), variance(0.05f, 3);
  Pdf pdf(kLength);
  for (MeanVariance& pair : pdf) pair = {mean(random), variance(random)};
  return pdf;
}

// A stream of states, each with its density, its frames and whether it lies at an edge.
struct State {
  Pdf pdf;
  uint32_t frames;
  bool edge;
};

std::vector<std::vector<float>> Outputs(FrameStream& stream, int frames) {
  std::vector<std::vector<float>> outputs;
  stream.Prime();
  outputs.push_back(stream.output());
  for (int f = 1; f < frames; ++f) {
    stream.Advance();
    outputs.push_back(stream.output());
  }
  return outputs;
}

TEST(FrameStreamTest, RunsOfAStateEmitTheFramesOfOneEntryPerFrame) {
  std::mt19937 random(7);
  std::vector<State> states;
  for (uint32_t i = 0; i < 12; ++i) states.push_back({RandomPdf(random), 1 + i % 5, false});
  states.front().edge = states.back().edge = true;

  const DynamicWindowSet windows = Windows();  // The streams keep a reference.
  FrameStream per_frame, runs;
  ASSERT_TRUE(per_frame.Init(windows, kLength, kStatics, 2, nullptr));
  ASSERT_TRUE(runs.Init(windows, kLength, kStatics, 2, nullptr));
  for (const State& state : states) {
    FramePdf entry;
    FrameDensity(state.pdf, kStatics, state.edge, &entry);
    per_frame.pdfs.insert(per_frame.pdfs.end(), state.frames, entry);
    runs.AppendRun(state.pdf, state.frames, state.edge);
  }
  runs.AppendRun(states[0].pdf, 0, false);  // A state without frames adds nothing.
  ASSERT_EQ(runs.num_frames(), per_frame.num_frames());
  for (int f = 0; f < runs.num_frames(); ++f) {
    ASSERT_EQ(runs.Entry(f), per_frame.pdfs[f]) << f;
  }
  // The same frames, bit for bit, and again after priming once more.
  const int frames = runs.num_frames();
  EXPECT_EQ(Outputs(runs, frames), Outputs(per_frame, frames));
  EXPECT_EQ(Outputs(runs, frames), Outputs(per_frame, frames));

  runs.Clear();
  EXPECT_EQ(runs.num_frames(), 0);
}

// An utterance no longer than the look-ahead is primed over the frames it has: the steps past its
// end keep its last frame's density, as if that frame went on, and the free frame is never given.
// A longer one gets the free frame once, exactly one past its end.
TEST(FrameStreamTest, PrimingLoadsOnlyTheFramesThatExist) {
  std::mt19937 random(11);
  const DynamicWindowSet windows = Windows();
  FrameStream probe;
  ASSERT_TRUE(probe.Init(windows, kLength, kStatics, 2, nullptr));
  const int delay = probe.delay();
  ASSERT_GT(delay, 2);
  for (const int frames : {1, delay - 1, delay, delay + 1}) {
    FrameStream stream, held;
    ASSERT_TRUE(stream.Init(windows, kLength, kStatics, 2, nullptr));
    ASSERT_TRUE(held.Init(windows, kLength, kStatics, 2, nullptr));
    for (int f = 0; f < frames; ++f) {
      FramePdf entry;
      FrameDensity(RandomPdf(random), kStatics, false, &entry);
      stream.pdfs.push_back(entry);
    }
    held.pdfs = stream.pdfs;
    if (frames <= delay) {
      held.pdfs.insert(held.pdfs.end(), 4 * delay, stream.pdfs.back());
    } else {
      held.pdfs.push_back(FramePdf(kLength, {0.0f, 0.0f}));
    }
    EXPECT_EQ(Outputs(stream, frames + delay), Outputs(held, frames + delay)) << frames;
  }
}

TEST(FrameStreamTest, AnEdgeFrameLeavesItsDynamicsFree) {
  std::mt19937 random(3);
  const Pdf pdf = RandomPdf(random);
  FramePdf inner, edge;
  FrameDensity(pdf, kStatics, false, &inner);
  FrameDensity(pdf, kStatics, true, &edge);
  for (int i = 0; i < kLength; ++i) {
    EXPECT_EQ(inner[i], std::make_pair(pdf[i].mean, 1 / pdf[i].variance)) << i;
    EXPECT_EQ(edge[i].second, i < kStatics ? inner[i].second : 0) << i;
    EXPECT_EQ(edge[i].first, pdf[i].mean) << i;
  }
}

}  // namespace
}  // namespace speech::fenra::hmm
