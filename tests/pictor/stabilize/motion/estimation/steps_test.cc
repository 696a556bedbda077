#include <gmock/gmock.h>

#include "pictor/stabilize/motion/estimation/inlier_coverage.h"
#include "pictor/stabilize/motion/estimation/input_weights.h"
#include "pictor/stabilize/motion/estimation/joint_tracks.h"
#include "pictor/stabilize/motion/estimation/long_feature_bias.h"
#include "pictor/stabilize/motion/estimation/stability.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::FloatNear;

class EstimationSteps : public ::testing::Test {
 protected:
  static MotionEstimationOptions Options() {
    MotionEstimationOptions options;
    options.mutable_long_feature_bias_options()->set_use_spatial_bias(false);
    return options;
  }

  // One feature per weight, on the tracks 0, 1, ...
  static FlowFrame FrameWith(const Weights& weights) {
    FlowFrame frame;
    for (const float weight : weights) frame.features.push_back({{}, {}, weight, frame.size()});
    return frame;
  }

  const EstimationContext context_{Options(), 800, 600};  // A diagonal of 1000.
};

TEST_F(EstimationSteps, TranslationsAndSimilaritiesAreHeldToTheirBounds) {
  const FlowFrame frame = FrameWith(Weights(200, 1));
  const auto translation_stands = [&](float dx, float deviation) {
    return IsStableTranslation(context_, TranslationAdapter::FromParameters(dx, 0),
                               deviation * deviation, frame);
  };
  EXPECT_TRUE(translation_stands(100, 20));
  EXPECT_FALSE(translation_stands(200, 20));
  EXPECT_TRUE(translation_stands(200, 9));
  EXPECT_FALSE(translation_stands(0, 70));

  const auto similarity_stands = [&](float a, float b, int inliers) {
    return IsStableSimilarity(context_, LinearSimilarityAdapter::FromParameters(0, 0, a, b), frame,
                              inliers);
  };
  EXPECT_TRUE(similarity_stands(0.8, -0.25, 40));
  EXPECT_FALSE(similarity_stands(1.3, 0, 200));
  EXPECT_FALSE(similarity_stands(1, 0.26, 200));
  EXPECT_FALSE(similarity_stands(1, 0, 39));

  Homography tilted;
  tilted.set_h_20(0.0005);
  EXPECT_FALSE(IsStableHomography(context_, tilted, 0, 1));
}

TEST_F(EstimationSteps, MixturesTolerateOnlyShortRunsOfBadBands) {
  // '#' is covered, '.' is not, and '0' is empty.
  const std::pair<std::string, bool> cases[] = {
      {"...#######", true},  {"....######", false}, {"#....#####", true}, {"#.....####", false},
      {"######....", true},  {"#####.....", false}, {"##00######", true}, {"##000#####", false},
      {"00########", false}, {"#######000", false}};
  for (const auto& [bands, stable] : cases) {
    std::vector<float> coverage;
    for (const char band : bands) coverage.push_back(band == '#' ? 0.9 : band == '.' ? 0.4 : 0);
    EXPECT_EQ(IsStableMixture(context_, 0.4, coverage), stable) << bands;
  }
}

TEST_F(EstimationSteps, CoverageIsTheShareOfCellsWithHighWeights) {
  FlowFrame frame = context_.Normalize(GridFeatures({800, 600}, 10, AsPointMap(Homography())));
  EXPECT_NEAR(CoverageGrid(context_, frame).GridCoverage(1), 0.1, 1e-3);
  for (FlowFeature& feature : frame.features) feature.weight = feature.position.x < 0.4 ? 9 : 0.01;
  EXPECT_NEAR(CoverageGrid(context_, frame).GridCoverage(1), 0.5, 0.01);
}

TEST_F(EstimationSteps, IsolatedFeaturesAndLongTracksStartHeavier) {
  FlowFrame frame = FrameWith(Weights(5, 1));
  frame.features[4].position = context_.normalized_domain;
  Weights weights(5, 1);
  NormalizeFeatureDensity(context_, frame, &weights);
  EXPECT_NEAR(weights[0], 5 / 6.0, 1e-3);
  EXPECT_NEAR(weights[4], 10 / 6.0, 1e-3);

  RegionFlowFeatureList list = GridFeatures({40, 20}, 20, AsPointMap(Homography()));
  LongFeatureInfo info;
  info.AddFeatures(list);
  list.mutable_feature(1)->set_track_id(7);
  info.AddFeatures(list);
  weights = {2, 2};
  BoostLongFeatures(list, info, {0, 0.1, 1}, 5, &weights);
  EXPECT_THAT(weights, ElementsAre(10, 2));
}

TEST_F(EstimationSteps, JointClipsShareTheSmallestWeightAndSmoothShortTracks) {
  std::vector<ClipData> clips = {{{{FrameWith({0.2, 3})}}}, {{{FrameWith({0.9, 2})}}}};
  CombineJointTracks(false, &clips);
  for (const ClipData& clip : clips)
    EXPECT_THAT(clip.frames[0].flow.GetWeights(), ElementsAre(0.2f, 2));

  EXPECT_THAT(SmoothTrackWeights({4}), ElementsAre(FloatNear(4, 1e-3)));
  EXPECT_THAT(SmoothTrackWeights({4, 5, 4}), Each(FloatNear(4.1, 0.1)));
  EXPECT_NEAR(SmoothTrackWeights({4, 4, 0.1, 0.1})[2], 0.1, 1e-3);  // A step survives.
}

TEST_F(EstimationSteps, ABiasFollowsItsTrackRestartsAndIsForgotten) {
  LongFeatureBias bias(context_);
  const auto update = [&](const Weights& weights, bool duplicate = false) {
    FlowFrame frame = FrameWith(weights);
    frame.is_duplicated = duplicate;
    bias.UpdateFeatureBias(1, true, false, &frame);
    return frame.GetWeights();
  };
  update({1, 0.1});
  const FlowFrame probe = FrameWith({1, 1, 1});
  EXPECT_THAT(bias.BiasWeights(probe, 1), ElementsAre(FloatNear(std::exp(-0.5), 0.01), 0.1f, 1));
  EXPECT_THAT(bias.BiasWeights(probe, 2), Each(1));

  // One observation in ten gives the old bias the share 0.9 * 0.7 + 0.1 * 0.98.
  const float blended = 1 / (0.728 * 1 + 0.272 * 2);
  EXPECT_THAT(update({0.5, 5}), ElementsAre(FloatNear(blended, 1e-3), 5));
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(update({50}, true)[0], blended, 1e-3);
  EXPECT_GT(update({50}, true)[0], 1.2 * blended);
  EXPECT_EQ(bias.BiasWeights(probe, 1)[1], 1);
}

}  // namespace
}  // namespace video::stabilization
