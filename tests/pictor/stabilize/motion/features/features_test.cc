#include <gmock/gmock.h>

#include "pictor/stabilize/motion/features/feature_grid.h"
#include "pictor/stabilize/motion/features/patch_descriptor.h"
#include "pictor/stabilize/motion/features/region_flow_visualization.h"
#include "tests/support/stabilize/logged.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

using ::testing::ElementsAre;

// One feature per track id, each at (x, 10 * id) and pointing at (x - 10, 10 * id).
RegionFlowFeatureList Tracks(std::vector<int> ids, float x) {
  RegionFlowFeatureList list;
  list.set_long_tracks(true);
  list.set_match_frame(-1);
  for (const int id : ids) {
    RegionFlowFeature* feature = list.add_feature();
    feature->set_track_id(id);
    SetFeatureMotion({x, 10.0f * id}, {-10, 0}, feature);
  }
  return list;
}

TEST(PatchDescriptor, MatchesOpenCvsMeanAndCovariance) {
  const cvx::Mat frame = cvx::Mat::ViewOf(MakeCanvas({64, 48}));
  for (const int radius : {3, 20}) {
    const int side = 2 * radius + 1;
    cv::Mat covariance, mean;
    cv::calcCovarMatrix(
        frame(cv::Rect(30 - radius, 22 - radius, side, side)).clone().reshape(1, side * side),
        covariance, mean, cv::COVAR_NORMAL | cv::COVAR_ROWS | cv::COVAR_SCALE, CV_64F);
    std::vector<float> expected(mean.begin<double>(), mean.end<double>());
    for (const int i : {0, 1, 2, 4, 5, 8}) expected.push_back(covariance.ptr<double>()[i]);

    PatchDescriptor descriptor;
    ComputePatchDescriptor(frame, {30, 22}, radius, &descriptor);
    EXPECT_THAT(descriptor.data(), ::testing::Pointwise(::testing::FloatNear(0.03), expected));
  }
}

TEST(PatchDescriptor, FlatPatchesLiftOutliersAndBoostInliers) {
  RegionFlowFeatureList list = Tracks({1, 2, 3}, 20);
  list.set_distance_from_border(3);
  const cvx::Mat flat(40, 40, CV_8UC3, cvx::Scalar(201, 7, 255));
  ComputeRegionFlowFeatureDescriptors(flat, &flat, 3, &list);
  EXPECT_THAT(list.feature(0).feature_match_descriptor().data(),
              ElementsAre(201, 7, 255, 0, 0, 0, 0, 0, 0));

  std::vector<float> weights = {0, 0.5, 2};
  SetRegionFlowFeatureIRLSWeights(weights, &list);
  TextureFilteredRegionFlowFeatureIRLSWeights(0.5, 1, &list);
  GetRegionFlowFeatureIRLSWeights(list, &weights);
  EXPECT_THAT(weights, ElementsAre(0, 1, ::testing::FloatEq(2e6)));
  EXPECT_DEATH(ComputeRegionFlowFeatureDescriptors(flat, nullptr, 4, &list), "from_border");
}

TEST(RegionFlow, InvertsTransformsAndIntersectsLists) {
  RegionFlowFeatureList list;
  InvertRegionFlowFeatureList(Tracks({1}, 30), &list);
  TransformRegionFlowFeatureList(LinearSimilarityAdapter::FromParameters(1, 0, 0, 2), &list);
  EXPECT_EQ(FeatureLocation(list.feature(0)), (Vector2f{-19, 40}));
  EXPECT_EQ(FeatureFlow(list.feature(0)), (Vector2f{0, 20}));

  const RegionFlowFeatureList from = Tracks({1, 2, 3}, 50);
  std::vector<int> indices;
  IntersectRegionFlowFeatureLists(Tracks({3, 2, 7}, 20), FeatureMatchLocation, &from, &list,
                                  &indices);
  EXPECT_THAT(indices, ElementsAre(1, 2));
  EXPECT_EQ(FeatureFlow(list.feature(1)), (Vector2f{-40, 0}));
  EXPECT_DEATH(IntersectRegionFlowFeatureLists({}, FeatureLocation, &from, &list), "long features");
}

TEST(RegionFlow, EllipsesFollowTheCovariance) {
  const struct {
    float xx, xy, yy, major, minor, angle;
    bool usable;
  } cases[] = {{4, 0, 1, 2, 1, 0, false},
               {1, 0, 1, 1, 1, 0, false},
               {4, 0, 9, 3, 2, M_PI / 2, true},
               {10, 6, 10, 4, 2, M_PI / 4, true},
               {10, -6, 10, 4, 2, -M_PI / 4, true},
               // Both eigenvalues negative: axes from their magnitudes, never usable.
               {-4, 0, -3, 2, std::sqrt(3.0f), 0, false}};
  for (const auto& c : cases) {
    Vector2f axes;
    float angle;
    EXPECT_EQ(EllipseFromCovariance(c.xx, c.xy, c.yy, &axes, &angle), c.usable);
    EXPECT_EQ(axes, (Vector2f{c.major, c.minor}));
    EXPECT_FLOAT_EQ(angle, c.angle);
  }
}

TEST(RegionFlow, SalientPointAxesScaleAsCosineTimesAxisTimesScale) {
  const struct {
    float angle, major, minor, scale_x, scale_y;
  } cases[] = {{0.7f, 37.3f, 11.9f, 1 / 640.0f, 1 / 480.0f},
               {2.3f, 123.4f, 45.6f, 1 / 800.0f, 1 / 400.0f},
               {1.1f, 9.87f, 3.21f, 1 / 1280.0f, 1 / 720.0f}};
  for (const auto& c : cases) {
    SalientPoint point;
    point.set_angle(c.angle);
    point.set_norm_major(c.major);
    point.set_norm_minor(c.minor);
    ScaleSalientPoint(c.scale_x, c.scale_y, &point);
    const float cos = std::cos(c.angle);
    const float sin = std::sin(c.angle);
    EXPECT_EQ(point.norm_major(),
              (Vector2f{cos * c.major * c.scale_x, sin * c.major * c.scale_y}).Norm())
        << c.angle;
    EXPECT_EQ(point.norm_minor(),
              (Vector2f{-sin * c.minor * c.scale_x, cos * c.minor * c.scale_y}).Norm())
        << c.angle;
  }
}

TEST(FeatureGrid, FindsTheSurroundingCellsAndClampsPositionsOutside) {
  FeatureGrid grid({40, 20}, 10, 1);
  int index = 0;
  for (const Vector2f p : {Vector2f{-5, 0}, {15, 15}, {25, 5}, {40, 20}}) grid.Add(index++, p);
  const auto near = [&](Vector2f position) {
    std::vector<int> found;
    grid.ForEachNeighbor(position, [&](int i) { found.push_back(i); });
    return found;
  };
  EXPECT_THAT(near({0, 0}), ElementsAre(0, 1));
  EXPECT_THAT(near({99, 99}), ElementsAre(2, 3));
}

TEST(LongFeatures, CountsTrackLengths) {
  LongFeatureInfo info;
  for (const auto& ids : {std::vector{1, 2, 3, 4}, {2, 3, 4}, {3, 4}, {4}}) {
    info.AddFeatures(Tracks(ids, 0));
  }
  EXPECT_EQ(info.GlobalTrackLength(0.5), 3);
  EXPECT_EQ(info.GlobalTrackLength(1), 4);
  EXPECT_EQ(info.TrackLength(Tracks({2}, 0).feature(0)), 2);
  EXPECT_EQ(info.TrackLength(Tracks({9}, 0).feature(0)), 0);
}

TEST(LongFeatures, StreamsChainTracksInEitherDirection) {
  for (const bool forward : {false, true}) {
    LongFeatureStream stream(forward);
    stream.AddFeatures(Tracks({1, 2}, 20), true, true);
    stream.AddFeatures(Tracks({1}, 30), true, true);
    ASSERT_EQ(stream.tracks().size(), 1);
    std::vector<Vector2f> points;
    std::vector<float> weights;
    stream.FlattenTrack(stream.tracks().at(1), &points, &weights);
    EXPECT_THAT(points, ElementsAre(Vector2f{10, 10}, Vector2f{20, 10}, Vector2f{30, 10}));
    EXPECT_EQ(weights.size(), 3);
    EXPECT_DEATH(stream.AddFeatures(Tracks({2}, 30), true, true), "2was already removed");
    EXPECT_DEATH(stream.AddFeatures(Tracks({1}, 45), true, true), "Norm2");
  }
}

TEST(Visualization, DrawsInliersAndRejectedFeaturesInTheirColours) {
  RegionFlowFeatureList list = Tracks({1, 3}, 20);
  SetRegionFlowFeatureIRLSWeights({2, 0}, &list);
  list.mutable_feature(0)->set_label("a");
  LongFeatureStream stream;
  stream.AddFeatures(list, false, false);

  const cvx::Scalar green(0, 255, 0), red(255, 0, 0);
  cvx::Mat features = cvx::Mat::zeros(80, 80, CV_8UC3);
  cvx::Mat tracks = features.clone();
  VisualizeRegionFlowFeatures(list, green, red, true, 2, 2, &features);
  VisualizeLongFeatureStream(stream, green, red, 0, 0, 2, 2, &tracks);
  for (const cvx::Mat& image : {features, tracks}) {
    EXPECT_GT(image.at<cv::Vec3b>(20, 30)[1], 200);
    EXPECT_EQ(image.at<cv::Vec3b>(60, 44), cv::Vec3b(255, 0, 0));
    EXPECT_EQ(image.at<cv::Vec3b>(60, 30), cv::Vec3b());
  }
}

}  // namespace
}  // namespace video::stabilization
