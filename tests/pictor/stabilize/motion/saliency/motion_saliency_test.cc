#include "pictor/stabilize/motion/saliency/motion_saliency.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "pictor/stabilize/motion/features/region_flow.h"
#include "pictor/stabilize/motion/saliency/mode_finding.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatEq;

// One frame per entry, with a point at that x unless it is negative.
class Sequence {
 public:
  explicit Sequence(std::vector<float> xs) : frames(xs.size()) {
    for (size_t i = 0; i < xs.size(); ++i) {
      if (xs[i] >= 0) frames[i].add_point()->set_norm_point_x(xs[i]);
      pointers.push_back(&frames[i]);
    }
  }

  std::vector<SalientPointFrame> frames;
  std::vector<SalientPointFrame*> pointers;
};

TEST(MotionSaliency, ForegroundWeightsFallWithTheIrlsWeight) {
  RegionFlowFeatureList list;
  for (const float weight : {0.0, 0.125, 0.25, 9.0}) list.add_feature()->set_irls_weight(weight);
  std::vector<float> weights;
  ComputeForegroundWeights(list, 0.5, 2, nullptr, &weights);
  EXPECT_THAT(weights, ElementsAre(0, 0.5625, 0.25, 1e-4f));

  CameraMotion half_covered;
  half_covered.add_mixture_inlier_coverage(0.5);
  ComputeForegroundWeights(list, 0.5, 1, &half_covered, &weights);
  EXPECT_THAT(weights, ElementsAre(0, 0.5, 1e-4f, 1e-4f));
}

TEST(MotionSaliency, DescribesTheHeaviestClusters) {
  const RegionFlowFeatureList list = GridFeatures({800, 400}, 10, AsPointMap(Homography()));
  const cv::Rect2f tall(580, 140, 40, 120), small(130, 80, 40, 40), tiny(130, 350, 30, 30);
  std::vector<float> weights;
  for (const RegionFlowFeature& feature : list.feature()) {
    const cv::Point2f p(feature.x(), feature.y());
    weights.push_back(tall.contains(p) || small.contains(p) || tiny.contains(p) ? 1 : 1e-4);
  }
  SalientPointFrame frame;
  MotionSaliency({}, 800, 400).SaliencyFromFeatures(list, &weights, &frame);

  ASSERT_EQ(frame.point_size(), 2);  // Nine features are too few.
  const SalientPoint& first = frame.point(0);
  EXPECT_NEAR(first.norm_point_x(), 0.75, 1e-3);
  EXPECT_NEAR(first.norm_point_y(), 0.5, 1e-3);
  EXPECT_NEAR(first.weight(), 48 * 20, 1);
  EXPECT_NEAR(first.angle(), M_PI / 2, 1e-3);
  // The deviation of n evenly spaced points is their spacing times sqrt((n^2 - 1) / 12).
  EXPECT_NEAR(first.norm_major() * 400, 10 * std::sqrt(143 / 12.0), 0.1);
  EXPECT_NEAR(first.norm_minor() * 800, 10 * std::sqrt(15 / 12.0), 0.1);
  EXPECT_NEAR(frame.point(1).norm_point_x() * 800, 150, 0.5);
}

TEST(MotionSaliency, ModeSumsRunInListOrder) {
  // Locations closer together than one step of the kernel table, so that every kernel value is
  // 1: each mean shift lands on the weighted mean of all of them, summed in list order, and the
  // heaviest then absorbs the others in list order.
  const struct {
    std::vector<SalientLocation> locations;
    int heaviest;
  } cases[] = {
      {{{{100.01f, 50.02f}, 0.3f}, {{100.13f, 50.11f}, 0.9f}, {{100.2f, 50.05f}, 0.7f}}, 1},
      {{{{300.3f, 200.1f}, 0.11f}, {{300.1f, 200.2f}, 0.37f}, {{300.2f, 200.3f}, 0.93f}}, 2},
      {{{{17.7f, 9.9f}, 0.6f}, {{17.6f, 9.8f}, 0.1f}, {{17.5f, 9.7f}, 0.8f}}, 2},
  };
  for (const auto& c : cases) {
    Vector2f sum;
    float total = 0;
    for (const auto& [position, weight] : c.locations) {
      sum += position * weight;
      total += weight;
    }
    const Vector2f peak = sum / total;
    Vector2f peaks = peak * c.locations[c.heaviest].weight;
    float weight = c.locations[c.heaviest].weight;
    for (int i = 0; i < 3; ++i) {
      if (i == c.heaviest) continue;
      peaks += peak * c.locations[i].weight;
      weight += c.locations[i].weight;
    }
    const std::vector<SalientMode> modes = FindSaliencyModes(c.locations, {640, 480}, 80, 0.1f);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].position, peaks / weight) << c.heaviest;
    EXPECT_EQ(modes[0].weight, weight) << c.heaviest;
  }
}

TEST(MotionSaliency, ModeSpreadWeighsEachMomentAndDividesEachProductByTheWeight) {
  // As above, every peak is the weighted mean of all locations, so the cluster's sums and its
  // spread follow from the locations alone: each weight times the moment, and each product of
  // the mode with a sum divided by the total weight after it is formed.
  // A band width so wide that the kernel table's first step spans all of them.
  const std::vector<SalientLocation> cases[] = {
      {{{301.3f, 202.7f}, 0.3f},
       {{305.9f, 197.1f}, 0.9f},
       {{297.2f, 199.4f}, 0.7f},
       {{303.1f, 204.6f}, 0.45f}},
      {{{41.7f, 88.2f}, 0.11f},
       {{37.3f, 91.9f}, 0.37f},
       {{44.6f, 93.1f}, 0.93f},
       {{39.9f, 85.3f}, 0.6f}},
      {{{512.4f, 33.3f}, 0.6f},
       {{508.1f, 37.7f}, 0.13f},
       {{515.5f, 38.9f}, 0.8f},
       {{510.2f, 30.6f}, 0.52f}},
  };
  constexpr float kBandWidth = 4000;
  for (const auto& locations : cases) {
    Vector2f sum;
    float total = 0;
    for (const auto& [position, weight] : locations) {
      sum += position * weight;
      total += weight;
    }
    const Vector2f peak = sum / total;
    // The heaviest absorbs the others, in list order.
    const int heaviest =
        std::max_element(locations.begin(), locations.end(),
                         [](const auto& a, const auto& b) { return a.weight < b.weight; }) -
        locations.begin();
    std::vector<int> order = {heaviest};
    for (int i = 0; i < static_cast<int>(locations.size()); ++i) {
      if (i != heaviest) order.push_back(i);
    }
    Vector2f peaks, starts;
    float w = 0, uu = 0, uv = 0, vv = 0;
    for (const int i : order) {
      const auto& [start, weight] = locations[i];
      w += weight;
      peaks += peak * weight;
      starts += start * weight;
      uu += weight * (start.x * start.x);
      uv += weight * (start.x * start.y);
      vv += weight * (start.y * start.y);
    }
    const float x = peaks.x / w;
    const float y = peaks.y / w;
    const float xx = uu / w - 2 * x * starts.x / w + x * x;
    const float xy = uv / w - x * starts.y / w - y * starts.x / w + x * y;
    const float yy = vv / w - 2 * y * starts.y / w + y * y;
    Vector2f axes;
    float angle;
    ASSERT_TRUE(EllipseFromCovariance(xx, xy, yy, &axes, &angle));
    if (angle < 0) angle += float(M_PI);

    const std::vector<SalientMode> modes =
        FindSaliencyModes(locations, {640, 480}, kBandWidth, 0.1f);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].axes, axes) << locations[0].position.x;
    EXPECT_EQ(modes[0].angle, angle) << locations[0].position.x;
  }
}

TEST(MotionSaliency, KeepsOnlyPointsThatOtherFramesSupport) {
  Sequence sequence({0.5, 0.5, 0.9, 0.5, -1, 0.6, 0.5});
  MotionSaliency({}, 1, 1).FilterSalientPoints(&sequence.pointers, true);
  std::vector<int> counts;
  for (const SalientPointFrame& frame : sequence.frames) counts.push_back(frame.point_size());
  EXPECT_THAT(counts, ElementsAre(0, 1, 0, 1, 0, 1, 0));  // The two ends are six frames apart.
  EXPECT_THAT(sequence.frames[1].point(0).weight(), FloatEq(20));
}

TEST(MotionSaliency, SmoothsJitterButNotAcrossObjectsOrTheWrapOfTheAngle) {
  std::vector<float> xs;
  for (int i = 0; i < 20; ++i) xs.push_back(i % 2 ? 0.49 : 0.51);
  Sequence sequence(xs);
  for (int i = 0; i < 20; ++i) sequence.frames[i].mutable_point(0)->set_angle(i % 2 ? 0.2 : 3.1);
  sequence.frames[10].add_point()->set_norm_point_x(0.8);

  MotionSaliency({}, 1, 1).SmoothSalientPoints(&sequence.pointers);
  for (const SalientPointFrame& frame : sequence.frames) {
    EXPECT_NEAR(frame.point(0).norm_point_x(), 0.5, 0.002);
    EXPECT_NEAR(frame.point(0).angle(), (0.2 + 3.1 - M_PI) / 2, 0.02);
  }
  EXPECT_FLOAT_EQ(sequence.frames[10].point(1).norm_point_x(), 0.8);

  Sequence single({0.3});
  MotionSaliency({}, 1, 1).SmoothSalientPoints(&single.pointers);
  EXPECT_FLOAT_EQ(single.frames[0].point(0).norm_point_x(), 0.3);
}

}  // namespace
}  // namespace video::stabilization
