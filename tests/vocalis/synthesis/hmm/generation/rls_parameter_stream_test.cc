#include "vocalis/synthesis/hmm/generation/rls_parameter_stream.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/vocalis/synthesis/hmm/generation/dense_reference.h"

namespace speech::fenra::hmm {
namespace {

using ::testing::HasSubstr;

DynamicWindowSet Windows(const char* text) {
  DynamicWindowSet windows;
  EXPECT_TRUE(windows.Parse(text));
  return windows;
}

// One frame's pairs: window-major, then dimension.
std::vector<std::pair<float, float>> Pdf(const std::vector<Observations>& per_dim, int frame) {
  std::vector<std::pair<float, float>> pdf;
  const int windows = static_cast<int>(per_dim[0][frame].size());
  for (int j = 0; j < windows; ++j) {
    for (const Observations& obs : per_dim) {
      pdf.emplace_back(obs[frame][j].mean, obs[frame][j].precision);
    }
  }
  return pdf;
}

TEST(RlsParameterStreamTest, EmitsTheDenseSolutionOfTheFramesSeenSoFar) {
  struct Case {
    const char* windows;
    int range;
  };
  for (const Case& c : {Case{"1 1\n3 -0.5 0 0.5\n3 1 -2 1\n", 2}, Case{"1 1\n3 -0.5 0 0.5\n", 1},
                        Case{"1 1\n2 -1 1\n", 3}}) {
    SCOPED_TRACE(c.windows);
    const DynamicWindowSet windows = Windows(c.windows);
    constexpr int kDims = 2;
    constexpr int kFrames = 600;  // Well past the ring of 256 slots.
    std::vector<Observations> obs;
    for (int d = 0; d < kDims; ++d) {
      obs.push_back(RandomObservations(kFrames, windows.size(), 7 + d));
    }
    RlsParameterStream stream;
    ASSERT_TRUE(stream.Init(windows, kDims * windows.size(), kDims, c.range, nullptr));
    EXPECT_EQ(stream.ring_size(), 256);
    const int lag = stream.delay();
    for (int n = 0; n < kFrames; ++n) {
      ASSERT_TRUE(stream.SetPdf(Pdf(obs, n)));
      stream.Step(false, false, nullptr);
      ASSERT_EQ(stream.emitted_frame(), n - lag);
      if (n != 40 && n != 300 && n != kFrames - 1) continue;
      // Known: the priors of frames 0 .. n, and the windows of frames up to n - W whose frames
      // all lie in 0 .. n.
      for (int d = 0; d < kDims; ++d) {
        const std::vector<double> expected =
            DenseTrajectory(windows, obs[d], n + 1, [&](int s, int j) {
              const DynamicWindow& w = windows.window(j);
              return j == 0 || (s + w.left >= 0 && s <= n - windows.max_right_width());
            });
        EXPECT_NEAR(stream.output()[d], expected[n - lag], 2e-4) << n;
      }
    }
  }
}

TEST(RlsParameterStreamTest, WithoutDynamicWindowsEmitsTheMeansAfterTheDelay) {
  const DynamicWindowSet windows = Windows("1 1\n");
  RlsParameterStream stream;
  ASSERT_TRUE(stream.Init(windows, 1, 1, 2, nullptr));
  ASSERT_EQ(stream.delay(), 2);
  for (int n = 0; n < 6; ++n) {
    ASSERT_TRUE(stream.SetPdf({{float(n), 1.0f}}));
    stream.Step(false, false, nullptr);
    if (n >= 2) {
      EXPECT_EQ(stream.output()[0], n - 2);
    }
  }
}

TEST(RlsParameterStreamTest, AFrameWithoutPrecisionBlocksTheWindowsThatReadIt) {
  const DynamicWindowSet windows = Windows("1 1\n3 -0.5 0 0.5\n");
  RlsParameterStream stream;
  ASSERT_TRUE(stream.Init(windows, 2, 1, 1, nullptr));
  // Frame 2's free prior blocks the deltas of frames 1 to 3, the only ones that read it, so it
  // keeps its mean although every delta asks for a slope of 10.
  for (int n = 0; n < 6; ++n) {
    ASSERT_TRUE(stream.SetPdf({{float(n), n == 2 ? 0.0f : 1.0f}, {10, 1}}));
    stream.Step(false, false, nullptr);
    if (stream.emitted_frame() == 2) {
      EXPECT_EQ(stream.output()[0], 2);
    }
    if (stream.emitted_frame() == 1) {
      EXPECT_EQ(stream.output()[0], 1);  // Frame 0's delta reads the unknown frame -1.
    }
    if (stream.emitted_frame() == 3) {
      EXPECT_FLOAT_EQ(stream.output()[0], 0);  // Frame 4's delta pulls frames 3 and 5 apart.
    }
  }
}

TEST(RlsParameterStreamTest, RefusesWhatItCannotRun) {
  const DynamicWindowSet windows = Windows("1 1\n5 0.1 0.2 0 -0.2 -0.1\n");
  RlsParameterStream stream;
  EngineLogCapture log;
  EXPECT_FALSE(stream.Init(windows, 2, 1, 0, nullptr));
  EXPECT_THAT(log.Take(), HasSubstr("condition failed: range (0) > 0 (0)."));
  EXPECT_FALSE(stream.Init(windows, 2, 1, 1, nullptr));  // The window reaches two frames.
  EXPECT_THAT(log.Take(), HasSubstr("reaches further"));
  EXPECT_FALSE(stream.Init(windows, 3, 1, 2, nullptr));
  ASSERT_TRUE(stream.Init(windows, 2, 1, 2, nullptr));
  EXPECT_FALSE(stream.SetPdf({{1, 1}}));
  EXPECT_THAT(log.Take(), HasSubstr("Mismatching stream/PDF dimensions: 1 != 2"));
}

TEST(RlsParameterStreamTest, TheRingGrowsPastTheLookAhead) {
  // Range 255 and the right width 1 need 257 slots.
  const DynamicWindowSet windows = Windows("1 1\n3 -0.5 0 0.5\n");
  RlsParameterStream stream;
  ASSERT_TRUE(stream.Init(windows, 2, 1, 255, nullptr));
  EXPECT_EQ(stream.ring_size(), 512);
  ASSERT_TRUE(stream.Init(windows, 2, 1, 254, nullptr));
  EXPECT_EQ(stream.ring_size(), 256);
}

TEST(RlsParameterStreamTest, PullsOnlyMaskedFramesTowardsTheTargetVariance) {
  const DynamicWindowSet windows = Windows("1 1\n");
  const GvModel gv{{4.0, 4.0}, {1.0, 1.0}};
  BitVector mask(10, false);
  mask.Set(3);
  BitVector short_mask(4, false);  // The frames after 3 lie past its end and read as clear.
  short_mask.Set(3);
  struct Case {
    bool use_gv;
    const BitVector* mask;
    float variance;
    float frame3_dim1;  // Emitted value of dimension 1 for frame 3, whose mean is 2.
  };
  // Mean 1 and variance 1 scale to 1 + (2 - 1) * 2 = 3; half of the way is 2.5.
  for (const Case& c :
       {Case{false, &mask, 1, 2}, Case{true, nullptr, 1, 2}, Case{true, &mask, 1, 2.5f},
        Case{true, &short_mask, 1, 2.5f}, Case{true, &mask, 0, 2}}) {
    RlsParameterStream stream;
    ASSERT_TRUE(stream.Init(windows, 2, 2, 1, &gv));
    stream.gv_weight = 0.5f;
    stream.trajectory_stats = {{1, c.variance}, {1, c.variance}};
    for (int n = 0; n < 9; ++n) {
      ASSERT_TRUE(stream.SetPdf({{2, 1}, {2, 1}}));
      stream.Step(c.use_gv, false, c.mask);
      const int frame = stream.emitted_frame();
      if (frame < 0) continue;
      EXPECT_EQ(stream.output()[0], 2) << frame;  // Dimension 0 is left alone.
      EXPECT_FLOAT_EQ(stream.output()[1], frame == 3 ? c.frame3_dim1 : 2) << frame;
    }
  }
}

}  // namespace
}  // namespace speech::fenra::hmm
