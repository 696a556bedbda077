#include "vocalis/synthesis/hmm/generation/rls_parameter_stream.h"

#include <cmath>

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

TEST(RlsMlParameterStreamTest, EmitsTheDenseSolutionOfTheFramesSeenSoFar) {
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
    RlsMlParameterStream stream;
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

// The update in its reference form, over plain arrays indexed by frame: frame n enters at step n
// and the windows of frame n - W are applied; every sum is taken in the order written.
class ReferenceRls {
 public:
  ReferenceRls(const DynamicWindowSet& windows, int dims, int range, int frames)
      : w_(windows),
        dims_(dims),
        range_(range),
        right_(windows.max_right_width()),
        offset_(range + right_ + 1),
        frames_(frames + 2 * offset_) {
    p_.assign(static_cast<size_t>(4 * range + 1) * frames_ * dims, 0.0f);
    for (int f = -offset_; f < frames_ - offset_; ++f) {
      for (int m = 0; m < dims; ++m) P(0, f, m) = 1.0e37f;
    }
    estimate_.assign(static_cast<size_t>(frames_) * dims, 0.0f);
    mean_.assign(static_cast<size_t>(frames_) * dims * windows.size(), 0.0f);
    precision_.assign(mean_.size(), 0.0f);
  }

  // The output of frame n - W - L.
  std::vector<float> Step(int n, const std::vector<std::pair<float, float>>& pdf) {
    const int values = dims_ * w_.size();
    for (int d = -2 * range_; d <= 2 * range_; ++d) {
      for (int m = 0; m < dims_; ++m) P(d, n, m) = 0;
    }
    for (int v = 0; v < values; ++v) {
      Mean(n, v) = pdf[v].first;
      Precision(n, v) = pdf[v].second;
    }
    for (int m = 0; m < dims_; ++m) {
      E(m, n) = pdf[m].first;
      const float x = pdf[m].second;
      P(0, n, m) = std::fabs(x) >= 1.0e19f     ? 0.0f
                   : (x >= 0 && x <= 1.0e-19f) ? 1.0e37f
                   : (x < 0 && x >= -1.0e-19f) ? -1.0e37f
                                               : 1 / x;
    }
    const int t = n - right_;
    for (int i = 1; i < w_.size(); ++i) Apply(i, t);
    std::vector<float> output(dims_);
    for (int m = 0; m < dims_; ++m) output[m] = E(m, t - range_);
    return output;
  }

 private:
  void Apply(int i, int t) {
    const DynamicWindow& window = w_.window(i);
    const int lo = window.left, hi = window.right, L = range_;
    if (Precision(t, i * dims_) == 0) return;
    for (int j = lo; j <= hi; ++j) {
      if (P(0, t + j, 0) == 1.0e37f) return;
    }
    std::vector<std::vector<float>> work(hi + L + 1, std::vector<float>(dims_, 0.0f));
    std::vector<std::vector<float>> gain = work;
    for (int k = -L; k <= hi; ++k) {
      for (int l = lo; l <= hi; ++l) {
        for (int m = 0; m < dims_; ++m) work[k + L][m] += P(k - l, t + l, m) * window.at(l);
      }
    }
    for (int m = 0; m < dims_; ++m) {
      float q = 0;
      for (int l = lo; l <= hi; ++l) q += work[l + L][m] * window.at(l);
      const float p = Precision(t, i * dims_ + m);
      const float qp = q * p;
      const double factor = p / (double{qp} + 1);
      for (int r = 0; r <= hi + L; ++r) gain[r][m] = static_cast<float>(work[r][m] * factor);
    }
    for (int l = -L; l <= hi; ++l) {
      for (int m = 0; m < dims_; ++m) {
        P(0, t + l, m) -= work[l + L][m] * gain[l + L][m];
        for (int k = l + 1; k <= hi; ++k) {
          const float v = P(k - l, t + l, m) - work[l + L][m] * gain[k + L][m];
          P(k - l, t + l, m) = v;
          P(l - k, t + k, m) = v;
        }
      }
    }
    for (int m = 0; m < dims_; ++m) {
      float sum = 0;
      for (int l = lo; l <= hi; ++l) sum += E(m, t + l) * window.at(l);
      const float innovation = Mean(t, i * dims_ + m) - sum;
      for (int l = -L; l <= hi; ++l) E(m, t + l) += innovation * gain[l + L][m];
    }
  }

  float& P(int d, int f, int m) {
    return p_[(static_cast<size_t>(d + 2 * range_) * frames_ + f + offset_) * dims_ + m];
  }
  float& E(int m, int f) { return estimate_[static_cast<size_t>(f + offset_) * dims_ + m]; }
  float& Mean(int f, int v) {
    return mean_[static_cast<size_t>(f + offset_) * dims_ * w_.size() + v];
  }
  float& Precision(int f, int v) {
    return precision_[static_cast<size_t>(f + offset_) * dims_ * w_.size() + v];
  }

  const DynamicWindowSet& w_;
  int dims_, range_, right_, offset_, frames_;
  std::vector<float> p_, estimate_, mean_, precision_;
};

TEST(RlsMlParameterStreamTest, UpdatesInTheWrittenOrderOfItsSums) {
  const DynamicWindowSet windows = Windows("1 1\n3 -0.5 0 0.5\n3 1 -2 1\n");
  constexpr int kDims = 2, kRange = 2, kFrames = 120;
  std::vector<Observations> obs;
  for (int d = 0; d < kDims; ++d) obs.push_back(RandomObservations(kFrames, windows.size(), 3 + d));
  RlsMlParameterStream stream;
  ASSERT_TRUE(stream.Init(windows, kDims * windows.size(), kDims, kRange, nullptr));
  ReferenceRls reference(windows, kDims, kRange, kFrames);
  for (int n = 0; n < kFrames; ++n) {
    const auto pdf = Pdf(obs, n);
    ASSERT_TRUE(stream.SetPdf(pdf));
    stream.Step(false, false, nullptr);
    const std::vector<float> expected = reference.Step(n, pdf);
    if (stream.emitted_frame() < 0) continue;
    for (int m = 0; m < kDims; ++m) {
      ASSERT_EQ(stream.output()[m], expected[m]) << "frame " << stream.emitted_frame() << ", " << m;
    }
  }
}

TEST(RlsMlParameterStreamTest, WithoutDynamicWindowsEmitsTheMeansAfterTheDelay) {
  const DynamicWindowSet windows = Windows("1 1\n");
  RlsMlParameterStream stream;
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

TEST(RlsMlParameterStreamTest, AFrameWithoutPrecisionBlocksTheWindowsThatReadIt) {
  const DynamicWindowSet windows = Windows("1 1\n3 -0.5 0 0.5\n");
  RlsMlParameterStream stream;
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

TEST(RlsMlParameterStreamTest, RefusesWhatItCannotRun) {
  const DynamicWindowSet windows = Windows("1 1\n5 0.1 0.2 0 -0.2 -0.1\n");
  RlsMlParameterStream stream;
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

TEST(RlsMlParameterStreamTest, TheRingGrowsPastTheLookAhead) {
  // Range 255 and the right width 1 need 257 slots.
  const DynamicWindowSet windows = Windows("1 1\n3 -0.5 0 0.5\n");
  RlsMlParameterStream stream;
  ASSERT_TRUE(stream.Init(windows, 2, 1, 255, nullptr));
  EXPECT_EQ(stream.ring_size(), 512);
  ASSERT_TRUE(stream.Init(windows, 2, 1, 254, nullptr));
  EXPECT_EQ(stream.ring_size(), 256);
}

TEST(RlsMlParameterStreamTest, PullsOnlyMaskedFramesTowardsTheTargetVariance) {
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
    RlsMlParameterStream stream;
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
