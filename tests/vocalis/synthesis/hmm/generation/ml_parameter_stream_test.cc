#include "vocalis/synthesis/hmm/generation/ml_parameter_stream.h"

#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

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

// One static dimension generated in the reference form, all in float: the normal equations summed
// window by window in ascending frame order, the band LDL' solve, and the GV steps. Each sum is
// taken in ascending order first and then subtracted from, or added to, the term before it.
class ReferenceGeneration {
 public:
  ReferenceGeneration(const DynamicWindowSet& windows, const Observations& obs, int frames)
      : windows_(windows), obs_(obs), frames_(frames), band_(2 * windows.max_right_width() + 1) {}

  std::vector<float> Trajectory() {
    BuildNormalEquations();
    for (int t = 0; t < frames_; ++t) {
      float sum = 0;
      for (int i = 1; i < band_ && i <= t; ++i) sum += w_[t - i][i] * w_[t - i][i] * w_[t - i][0];
      w_[t][0] -= sum;
      for (int i = 1; i < band_ && t + i < frames_; ++i) {
        sum = 0;
        for (int j = 1; i + j < band_ && j <= t; ++j)
          sum += w_[t - j][j] * w_[t - j][i + j] * w_[t - j][0];
        w_[t][i] -= sum;
        w_[t][i] /= w_[t][0];
      }
    }
    std::vector<float> x(frames_);
    for (int t = 0; t < frames_; ++t) {
      float sum = 0;
      for (int j = 1; j < band_ && j <= t; ++j) sum += w_[t - j][j] * x[t - j];
      x[t] = wum_[t] - sum;
    }
    for (int t = frames_ - 1; t >= 0; --t) {
      float sum = 0;
      for (int j = 1; j < band_ && t + j < frames_; ++j) sum += w_[t][j] * x[t + j];
      x[t] = x[t] / w_[t][0] - sum;
    }
    return x;
  }

  // The trajectory scaled to the target variance vg, moved by at most `iterations` gradient steps
  // with the variance weight pg, and blended into `par` with `weight`.
  std::vector<float> WithGlobalVariance(std::vector<float> par, float vg, float pg, int iterations,
                                        float weight) {
    const int T = frames_;
    std::vector<float> c = par;
    auto [mu, v] = Moments(c);
    for (float& value : c) value = mu + (value - mu) * std::sqrt(vg / v);
    if (iterations > 0) BuildNormalEquations();
    float step = 0.1f;
    double previous = 1.0e10;
    std::vector<float> x(T);
    for (int iteration = 0; iteration < iterations; ++iteration) {
      const float w = static_cast<float>(1.0 / (double(windows_.size()) * T));
      std::tie(mu, v) = Moments(c);
      const double gv_objective = -0.5 * v * double{pg} * (v - 2 * double{vg});
      const float dv = static_cast<float>(-2 * double{pg} * (v - double{vg}) / T);
      for (int t = 0; t < T; ++t) {
        float sum = 0;
        for (int i = 1; i < band_; ++i) {
          const float right = t + i < T ? w_[t][i] * c[t + i] : 0.0f;
          const float above = i <= t ? w_[t - i][i] * c[t - i] : 0.0f;
          if (t + i < T || i <= t) sum += right + above;
        }
        x[t] = w_[t][0] * c[t] + sum;
      }
      float hmm_objective = 0;
      for (int t = 0; t < T; ++t) {
        const float h =
            -w * w_[t][0] - 2.0f / (float(T) * T) *
                                ((T - 1) * pg * (v - vg) + 2 * pg * ((c[t] - mu) * (c[t] - mu)));
        hmm_objective =
            static_cast<float>(hmm_objective + double{w} * c[t] * (wum_[t] - 0.5f * x[t]));
        x[t] = (w * (wum_[t] - x[t]) + dv * (c[t] - mu)) / h;
      }
      const double objective = -(hmm_objective + gv_objective);
      if (objective > previous) step *= 0.5f;
      if (objective < previous) step *= 1.2f;
      for (int t = 0; t < T; ++t) c[t] += step * x[t];
      if (std::fabs(objective - previous) < 0.01) break;
      previous = objective;
    }
    for (int t = 0; t < T; ++t) par[t] += (c[t] - par[t]) * weight;
    return par;
  }

 private:
  void BuildNormalEquations() {
    wum_.assign(frames_, 0);
    w_.assign(frames_, std::vector<float>(band_, 0));
    for (int t = 0; t < frames_; ++t) {
      for (int j = 0; j < windows_.size(); ++j) {
        const DynamicWindow& window = windows_.window(j);
        for (int k = window.left; k <= window.right; ++k) {
          const int s = t + k;
          const float c = window.CoefficientOrZero(-k);
          if (s < 0 || s >= frames_ || c == 0) continue;
          const float u = c * obs_[s][j].precision;
          wum_[t] += u * obs_[s][j].mean;
          for (int l = 0; l < band_ && t + l < frames_; ++l) {
            const float other = window.CoefficientOrZero(l - k);
            if (other != 0) w_[t][l] += other * u;
          }
        }
      }
    }
  }

  static std::pair<float, float> Moments(const std::vector<float>& c) {
    float sum = 0;
    for (const float value : c) sum += value;
    const float mu = sum / c.size();
    float squares = 0;
    for (const float value : c) squares += (value - mu) * (value - mu);
    return {mu, squares / c.size()};
  }

  const DynamicWindowSet& windows_;
  const Observations& obs_;
  const int frames_;
  const int band_;
  std::vector<float> wum_;
  std::vector<std::vector<float>> w_;
};

TEST(MlParameterStreamTest, GeneratesInTheWrittenOrderOfItsSums) {
  const DynamicWindowSet windows = Windows(kStandardWindows);
  GvModel gv{{0.5}, {1.3}};
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Generation plain(windows, 41, 1, nullptr, seed);
    ASSERT_TRUE(plain.stream.GenerateParameters(false, false));
    ReferenceGeneration reference(windows, plain.observations[0], 41);
    const std::vector<float> expected = reference.Trajectory();
    for (int t = 0; t < 41; ++t) ASSERT_EQ(plain.stream.par_at(t, 0), expected[t]) << t;

    for (const int iterations : {0, 3, 40}) {
      Generation pulled(windows, 41, 1, &gv, seed);
      pulled.stream.gv_weight = 0.8f;
      pulled.stream.gv_iterations = iterations;
      ASSERT_TRUE(pulled.stream.GenerateParameters(true, true));
      const std::vector<float> moved =
          reference.WithGlobalVariance(expected, 0.5f, 1.3f, iterations, 0.8f);
      for (int t = 0; t < 41; ++t) {
        ASSERT_EQ(pulled.stream.par_at(t, 0), moved[t]) << iterations << " steps, frame " << t;
      }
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

TEST(MlParameterStreamTest, RefusesABandWithoutDiagonal) {
  const DynamicWindowSet windows = Windows("1 1\n");
  Generation generation(windows, 4, 1);
  generation.stream.band = 0;  // As a stream that was bound without being sized.
  EngineLogCapture log;
  EXPECT_FALSE(generation.stream.GenerateParameters(false, false));
  EXPECT_THAT(log.Take(), HasSubstr("bad band diagonal width (0)"));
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
