#include "pictor/stabilize/crop/push_pull_filtering.h"

#include <gmock/gmock.h>

#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

struct Field {
  explicit Field(int width, int height, int filter = PushPullFiltering::BINOMIAL_5X5)
      : filter(width, height, filter, false),
        result(height + 2 * this->filter.Border(), width + 2 * this->filter.Border(), CV_32FC3) {}

  Vector2f At(int x, int y) const {
    const float* value = result.ptr<float>(y + filter.Border(), x + filter.Border());
    return {value[0], value[1]};
  }

  void Interpolate(const std::vector<Vector2f>& locations, const std::vector<Vector2f>& values) {
    filter.InterpolateScatteredData(locations, values, 0.5f, 0, nullptr, &result);
  }

  PushPullFiltering filter;
  cvx::Mat result;
};

TEST(PushPullFiltering, SpreadsASingleDatumEverywhere) {
  for (int type : {PushPullFiltering::BINOMIAL_3X3, PushPullFiltering::BINOMIAL_5X5,
                   PushPullFiltering::GAUSSIAN_3X3, PushPullFiltering::GAUSSIAN_5X5}) {
    Field field(37, 21, type);
    field.Interpolate({{10, 5}}, {{2, -3}});
    for (int y = 0; y < 21; y += 4) {
      for (int x = 0; x < 37; x += 4) {
        EXPECT_NEAR(field.At(x, y).x, 2, 1e-4) << type << " " << x << " " << y;
        EXPECT_NEAR(field.At(x, y).y, -3, 1e-4) << type << " " << x << " " << y;
      }
    }
  }
}

TEST(PushPullFiltering, KeepsDenseDataAndBlendsBetweenThem) {
  Field field(64, 64);
  std::vector<Vector2f> locations;
  std::vector<Vector2f> values;
  for (int y = 0; y < 64; ++y) {
    locations.push_back({0, static_cast<float>(y)});
    values.push_back({0, 0});
    locations.push_back({63, static_cast<float>(y)});
    values.push_back({10, 0});
  }
  field.Interpolate(locations, values);
  EXPECT_NEAR(field.At(0, 30).x, 0, 0.5);
  EXPECT_NEAR(field.At(63, 30).x, 10, 0.5);
  float previous = -1;
  for (int x = 0; x < 64; x += 3) {
    const float value = field.At(x, 30).x;
    EXPECT_GE(value, previous - 1e-4) << x;
    previous = value;
  }
  EXPECT_GT(field.At(32, 30).x, 2);
  EXPECT_LT(field.At(32, 30).x, 8);
}

TEST(PushPullFiltering, WithoutDataEverythingStaysZero) {
  Field field(20, 20);
  field.result.setTo(cvx::Scalar::all(7));
  field.Interpolate({}, {});
  EXPECT_EQ(cv::countNonZero(field.result.reshape(1)), 0);
}

TEST(PushPullFiltering, ALaterDatumOnTheSamePixelWins) {
  Field field(9, 9);
  field.Interpolate({{4, 4}, {4.2f, 3.9f}}, {{1, 1}, {5, 6}});
  EXPECT_NEAR(field.At(0, 8).x, 5, 1e-4);
  EXPECT_NEAR(field.At(0, 8).y, 6, 1e-4);
}

TEST(PushPullFiltering, DropsDataOutsideItsDomain) {
  Field field(9, 9);
  field.Interpolate({{4, 4}, {-50, 4}, {4, 400}}, {{1, 1}, {5, 6}, {7, 8}});
  EXPECT_NEAR(field.At(8, 8).x, 1, 1e-4);
}

TEST(PushPullFiltering, ALineOfOnePixelHasOneLevel) {
  Field field(1, 12);
  EXPECT_EQ(field.filter.PyramidLevels(), 1);
  field.Interpolate({{0, 3}}, {{2, 2}});
  // Without a coarser level nothing is pushed: the datum stays as it was splatted.
  EXPECT_NEAR(field.At(0, 3).x, 1, 1e-6);
  EXPECT_EQ(field.At(0, 4).x, 0);
}

TEST(PushPullFiltering, EdgesOfTheGuideKeepRegionsApart) {
  // A guide with a vertical edge: data on either side spread on their own side.
  const int width = 32;
  const int height = 16;
  PushPullFiltering filter(width, height, PushPullFiltering::BINOMIAL_5X5, true);
  cvx::Mat guide(height, width, CV_8UC3, cvx::Scalar::all(0));
  guide.colRange(width / 2, width).setTo(cvx::Scalar::all(255));
  cvx::Mat result(height + 4, width + 4, CV_32FC3);
  filter.InterpolateScatteredData({{2, 8}, {29, 8}}, {{-5, 0}, {5, 0}}, 1, 0, &guide, &result);
  EXPECT_LT(result.ptr<float>(8 + 2, 12 + 2)[0], -3);
  EXPECT_GT(result.ptr<float>(8 + 2, 19 + 2)[0], 3);
}

TEST(PushPullFiltering, RefusesAnUnknownFilter) {
  EXPECT_DEATH(PushPullFiltering(8, 8, 4, false), "Unknown filter requested.");
}

}  // namespace
}  // namespace video::stabilization
