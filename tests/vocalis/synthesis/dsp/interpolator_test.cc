#include "vocalis/synthesis/dsp/interpolator.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/support/engine_log/engine_log_capture.h"
#include "vocalis/synthesis/dsp/piecewise_linear_regression.h"

namespace speech::fenra {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Floats = std::vector<float>;

TEST(InterpolatorLinear, FindsTheSegmentWhereverTheLastQueryWas) {
  std::mt19937 random(1);
  for (int size = 1; size < 12; ++size) {
    std::vector<double> x, y;
    for (int i = 0; i < size; ++i) {
      x.push_back(i);
      y.push_back(i * i);
    }
    BasicInterpolatorLinear<double> lines;
    ASSERT_TRUE(lines.Initialize(x, y));
    for (int query = 0; query < 500; ++query) {
      const double at = random() % (4 * size + 8) / 4.0 - 1;
      const double inside = std::clamp(at, 0.0, size - 1.0);
      const double left = std::floor(inside);
      ASSERT_EQ(lines.Interpolate(at), left * left + (inside - left) * (2 * left + 1)) << at;
    }
  }

  // An empty table is accepted, and gives 0 rather than reading a first point it does not have.
  InterpolatorLinear empty;
  ASSERT_TRUE(empty.Initialize(Floats{}, Floats{}));
  EXPECT_EQ(empty.Interpolate(1), 0);
}

TEST(InterpolatorSplines, IsTheNaturalSplineThroughThePoints) {
  const Floats x = {0, 1, 2}, y = {0, 1, 0};
  InterpolatorSplines spline;
  ASSERT_TRUE(spline.Initialize(x, y));
  EXPECT_FLOAT_EQ(spline.Interpolate(0.5), 0.6875);
  EXPECT_FLOAT_EQ(spline.Interpolate(1), 1);
  EXPECT_EQ(spline.Interpolate(9), 0);

  // Half a sine has no curvature at its ends, so the spline follows it on an uneven grid too.
  const Floats angles = {0, 0.3, 0.5, 0.9, 1.2, 1.6, 1.8, 2.2, 2.5, 2.9, M_PI};
  Floats sines;
  for (const float angle : angles) sines.push_back(std::sin(angle));
  ASSERT_TRUE(spline.Initialize(angles, sines));
  for (float at = 0; at < M_PI; at += 0.01f)
    ASSERT_NEAR(spline.Interpolate(at), std::sin(at), 2e-4);
}

TEST(Interpolators, RefuseBadTables) {
  EngineLogCapture log;
  EXPECT_FALSE(InterpolatorLinear().Initialize({0, 1, 1, 2}, {0, 0, 0, 0}));
  EXPECT_THAT(log.Take(), HasSubstr("(X[2] <= X[1]) (1.00000e+00 <= 1.00000e+00)"));
  EXPECT_FALSE(InterpolatorSplines().Initialize({0, 1}, {0, 2}));
  EXPECT_THAT(log.Take(), HasSubstr("x_data = { 0.000000 1.000000 }, y_data = { 0.000000 2.0"));
  EXPECT_FALSE(InterpolatorSplines().Initialize({0, 1, 2}, {0, 2}));
}

TEST(FixDuplicateXAxisEntries, AveragesRuns) {
  Floats x = {0, 100, 100, 200, 200, 200}, y = {0, 1, 3, 4, 5, 9};
  ASSERT_TRUE(sigmod::FixDuplicateXAxisEntries(&x, &y));
  EXPECT_THAT(x, ElementsAre(0, 100, 200));
  EXPECT_THAT(y, ElementsAre(0, 2, 6));
  y.pop_back();
  EXPECT_FALSE(sigmod::FixDuplicateXAxisEntries(&x, &y));
}

TEST(PiecewiseLinearRegression, ReportsThatItIsNotSupported) {
  EngineLogCapture log;
  Floats output = {7};
  const auto estimate = [&](const Floats& y) {
    return sigmod::PiecewiseLinearRegressionEstimationSecure({0, 1}, y, {0}, nullptr, &output);
  };
  EXPECT_FALSE(estimate({0}));
  EXPECT_EQ(log.Take(), "");
  EXPECT_FALSE(estimate({0, NAN}));
  EXPECT_THAT(log.Take(), HasSubstr("piecewise linear regression is not supported"));
  EXPECT_THAT(output, ElementsAre(7));
}

}  // namespace
}  // namespace speech::fenra
