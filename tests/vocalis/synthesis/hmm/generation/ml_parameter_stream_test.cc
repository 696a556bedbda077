#include "vocalis/synthesis/hmm/generation/ml_parameter_stream.h"

#include <cmath>
#include <memory>

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/vocalis/synthesis/hmm/generation/dense_reference.h"

namespace speech::fenra::hmm {
namespace {

using ::testing::HasSubstr;

constexpr char kStandardWindows[] = "1 1\n3 -0.5 0 0.5\n3 1 -2 1\n";

DynamicWindowSet Windows(const char* text) {
  DynamicWindowSet windows;
  EXPECT_TRUE(windows.Parse(text));
  return windows;
}

// A stream over all of `windows`, its buffer, and observations per static dimension.
class Generation {
 public:
  Generation(const DynamicWindowSet& windows, int frames, int dims, const GvModel* gv = nullptr,
             unsigned seed = 1) {
    stream.vector_length = dims * windows.size();
    stream.static_dim = dims;
    stream.frames = frames;
    stream.windows = &windows;
    buffer_.assign(stream.WorkspaceSize(gv), 0);
    stream.BindWorkspace(buffer_.data(), gv);
    for (int d = 0; d < dims; ++d) {
      observations.push_back(RandomObservations(frames, windows.size(), seed + d));
      for (int t = 0; t < frames; ++t) {
        for (int j = 0; j < windows.size(); ++j) {
          stream.mean_at(t, j, d) = observations[d][t][j].mean;
          stream.ivar_at(t, j, d) = observations[d][t][j].precision;
        }
      }
    }
  }

  MlParameterStream stream;
  std::vector<Observations> observations;  // Per static dimension.

 private:
  std::vector<float> buffer_;
};

TEST(MlParameterStreamTest, SolvesTheNormalEquations) {
  // Centred windows, and windows that end before or after their frame.
  for (const char* text : {kStandardWindows, "1 1\n2 -1 1\n", "1 1\n4 0.1 -0.6 0.4 0.1\n"}) {
    SCOPED_TRACE(text);
    const DynamicWindowSet windows = Windows(text);
    Generation generation(windows, 37, 2);
    ASSERT_TRUE(generation.stream.GenerateParameters(false, false));
    for (int d = 0; d < 2; ++d) {
      const std::vector<double> expected =
          DenseTrajectory(windows, generation.observations[d], 37, [](int, int) { return true; });
      for (int t = 0; t < 37; ++t) EXPECT_NEAR(generation.stream.par_at(t, d), expected[t], 1e-4);
    }
  }
}

// The normal equations, summed frame by frame in ascending order and window by window, then the
// band LDL' solve, all in float in the order that they are written.
std::vector<float> StatedOrderTrajectory(const DynamicWindowSet& windows, const Observations& obs,
                                         int frames) {
  const int band = 2 * windows.max_right_width() + 1;
  std::vector<float> wum(frames, 0), x(frames);
  std::vector<std::vector<float>> w(frames, std::vector<float>(band, 0));
  for (int t = 0; t < frames; ++t) {
    for (int j = 0; j < windows.size(); ++j) {
      const DynamicWindow& window = windows.window(j);
      for (int k = window.left; k <= window.right; ++k) {
        const int s = t + k;
        const float c = window.CoefficientOrZero(-k);
        if (s < 0 || s >= frames || c == 0) continue;
        const float u = c * obs[s][j].precision;
        wum[t] += u * obs[s][j].mean;
        for (int l = 0; l < band && t + l < frames; ++l) {
          const float other = window.CoefficientOrZero(l - k);
          if (other != 0) w[t][l] += other * u;
        }
      }
    }
  }
  for (int t = 0; t < frames; ++t) {
    for (int i = 1; i < band && i <= t; ++i) w[t][0] -= w[t - i][i] * w[t - i][i] * w[t - i][0];
    for (int i = 1; i < band && t + i < frames; ++i) {
      for (int j = 1; i + j < band && j <= t; ++j)
        w[t][i] -= w[t - j][j] * w[t - j][i + j] * w[t - j][0];
      w[t][i] /= w[t][0];
    }
  }
  for (int t = 0; t < frames; ++t) {
    x[t] = wum[t];
    for (int j = 1; j < band && j <= t; ++j) x[t] -= w[t - j][j] * x[t - j];
  }
  for (int t = frames - 1; t >= 0; --t) {
    x[t] /= w[t][0];
    for (int j = 1; j < band && t + j < frames; ++j) x[t] -= w[t][j] * x[t + j];
  }
  return x;
}

TEST(MlParameterStreamTest, SumsTheNormalEquationsInAscendingFrameOrder) {
  const DynamicWindowSet windows = Windows(kStandardWindows);
  for (unsigned seed = 1; seed <= 8; ++seed) {
    Generation generation(windows, 41, 1, nullptr, seed);
    ASSERT_TRUE(generation.stream.GenerateParameters(false, false));
    const std::vector<float> expected =
        StatedOrderTrajectory(windows, generation.observations[0], 41);
    for (int t = 0; t < 41; ++t) {
      ASSERT_EQ(generation.stream.par_at(t, 0), expected[t]) << "seed " << seed << ", frame " << t;
    }
  }
}

TEST(MlParameterStreamTest, WithOnlyTheStaticWindowGivesTheMeansOverTheCoefficient) {
  const DynamicWindowSet windows = Windows("1 2\n");
  Generation generation(windows, 5, 3);
  EXPECT_EQ(generation.stream.band, 1);
  ASSERT_TRUE(generation.stream.GenerateParameters(false, false));
  for (int t = 0; t < 5; ++t) {
    EXPECT_FLOAT_EQ(generation.stream.par_at(t, 1), generation.observations[1][t][0].mean / 2);
  }
}

TEST(MlParameterStreamTest, RefusesAFrameWithoutPrecision) {
  const DynamicWindowSet windows = Windows("1 1\n");
  Generation generation(windows, 4, 2);
  generation.stream.ivar_at(2, 0, 1) = 0;
  EngineLogCapture log;
  EXPECT_FALSE(generation.stream.GenerateParameters(false, false));
  EXPECT_THAT(log.Take(), HasSubstr("Matrix not positive definite (0.000000 <= 0.0)"));
  EXPECT_FLOAT_EQ(generation.stream.par_at(2, 0), generation.observations[0][2][0].mean);
}

float Variance(MlParameterStream& stream, int d) {
  float sum = 0, squares = 0;
  for (int t = 0; t < stream.frames; ++t) sum += stream.par_at(t, d);
  const float mean = sum / stream.frames;
  for (int t = 0; t < stream.frames; ++t) {
    squares += (stream.par_at(t, d) - mean) * (stream.par_at(t, d) - mean);
  }
  return squares / stream.frames;
}

TEST(MlParameterStreamTest, PullsTheVarianceTowardsItsTarget) {
  const DynamicWindowSet windows = Windows(kStandardWindows);
  GvModel gv{{0.5, 0.5}, {1.0, 1.0}};
  for (int iterations : {0, 25}) {
    SCOPED_TRACE(iterations);
    Generation plain(windows, 60, 2);
    ASSERT_TRUE(plain.stream.GenerateParameters(false, false));
    Generation pulled(windows, 60, 2, &gv);
    pulled.stream.gv_weight = 1;
    pulled.stream.gv_iterations = iterations;
    ASSERT_TRUE(pulled.stream.GenerateParameters(true, false));
    // Dimension 0 stays the plain result; dimension 1 moves to the target variance.
    EXPECT_FLOAT_EQ(pulled.stream.par_at(7, 0), plain.stream.par_at(7, 0));
    EXPECT_LT(Variance(plain.stream, 1), 0.3f);
    EXPECT_NEAR(Variance(pulled.stream, 1), 0.5f, iterations == 0 ? 1e-4 : 0.1);
  }
}

TEST(MlParameterStreamTest, BlendsOnlyTheMaskedFrames) {
  const DynamicWindowSet windows = Windows(kStandardWindows);
  GvModel gv{{0.5}, {1.0}};
  Generation plain(windows, 20, 1);
  ASSERT_TRUE(plain.stream.GenerateParameters(false, false));
  Generation pulled(windows, 20, 1, &gv);
  pulled.stream.gv_weight = 0.5f;
  BitVector mask(20, false);
  mask.Set(3);
  ASSERT_TRUE(pulled.stream.GenerateParameters(true, true, &mask));
  for (int t = 0; t < 20; ++t) {
    if (t == 3) {
      EXPECT_NE(pulled.stream.par_at(t, 0), plain.stream.par_at(t, 0));
    } else {
      EXPECT_EQ(pulled.stream.par_at(t, 0), plain.stream.par_at(t, 0)) << t;
    }
  }
}

TEST(MlParameterStreamTest, AFlatTrajectoryKeepsItsPlainResult) {
  const DynamicWindowSet windows = Windows("1 1\n");
  GvModel gv{{0.5}, {1.0}};
  Generation generation(windows, 10, 1, &gv);
  for (int t = 0; t < 10; ++t) generation.stream.mean_at(t, 0, 0) = 2;
  generation.stream.gv_weight = 1;
  generation.stream.gv_iterations = 5;
  ASSERT_TRUE(generation.stream.GenerateParameters(true, true));
  for (int t = 0; t < 10; ++t) EXPECT_EQ(generation.stream.par_at(t, 0), 2);
}

}  // namespace
}  // namespace speech::fenra::hmm
