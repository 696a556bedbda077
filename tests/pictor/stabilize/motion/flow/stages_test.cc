#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "pictor/stabilize/motion/flow/block_flow.h"
#include "pictor/stabilize/motion/flow/frame_measures.h"
#include "pictor/stabilize/motion/flow/gain_correction.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

cvx::Mat GreyCanvas(double gain = 1, double bias = 0, double blur = 0) {
  cv::Mat grey;
  cv::cvtColor(MakeCanvas({160, 120}), grey, cv::COLOR_RGB2GRAY);
  grey.convertTo(grey, -1, gain, bias);
  if (blur > 0) cv::GaussianBlur(grey, grey, {}, blur);
  return cvx::Mat::ViewOf(grey);
}

TEST(BlockFlow, KeepsTheDominantTranslationsOfABlock) {
  const struct {
    int second_group;
    float second_flow;
    int layers, kept;
  } cases[] = {{10, 30, 2, 20},
               {4, 30, 2, 10},     // Less than half of the first group.
               {6, 30, 1, 10},     // No second layer.
               {10, 500, 2, 10}};  // More than a fifth of the diagonal.
  for (const auto& c : cases) {
    std::vector<TrackedFeature> features(10, {{10, 10}, {1, 0}});
    features.insert(features.end(), c.second_group, {{10, 10}, {c.second_flow, 0}});
    features.push_back({{10, 10}, {0, 9}});
    features.push_back({{1900, 1000}, {1, 0}});  // Agrees, but has no neighbours.

    RegionFlowComputationOptions options;
    options.set_max_motion_layers(c.layers);
    BlockFlow(options, {1920, 1080}).ComputeBlockBasedFlow(&features);
    ASSERT_EQ(features.size(), c.kept);
    EXPECT_EQ(features[0].num_cells, 27);
    EXPECT_EQ(features[0].irls_weight, 28);
  }
}

// A hypothesis t takes the flows within (0.1 x |t|)^2 of it, |t| rounded first: for t = (3.768,
// 4) that is 0.30197820, and a flow 0.30197826 away in square is out (summing the squares of
// 0.1 t's components would give 0.30197829 and let it in).
TEST(BlockFlow, ARelativeRadiusScalesTheFlowsLength) {
  std::vector<TrackedFeature> features(10, {{100, 100}, {3.76800013f, 4}});
  features.push_back({{100, 100}, {3.21847463f, 4}});
  RegionFlowComputationOptions options;
  options.set_inlier_threshold(0);
  options.set_relative_inlier_threshold(0.1f);
  options.set_max_motion_layers(1);
  options.set_num_block_shifts(1);
  BlockFlow(options, {640, 480}).ComputeBlockBasedFlow(&features);
  EXPECT_EQ(features.size(), 10);
  for (const TrackedFeature& feature : features) EXPECT_EQ(feature.flow.x, 3.76800013f);
}

TEST(BlurScore, RisesWithBlurAndIgnoresSaturatedEdges) {
  BlurScorer scorer({});
  EXPECT_GT(scorer.ComputeBlurScore(GreyCanvas(1, 0, 1.5)),
            2 * scorer.ComputeBlurScore(GreyCanvas()));

  cvx::Mat highlight(120, 160, CV_8UC1, cvx::Scalar(100));
  cvx::Mat::MatRegion(highlight, {40, 40, 30, 30}).setTo(250);
  EXPECT_EQ(scorer.ComputeBlurScore(highlight), 1e10f);
}

TEST(VisualConsistency, IsTheChangeOfTheMedianDifference) {
  std::vector<FrameTrackingData> frames;
  for (const int level : {10, 50, 60}) {
    FrameTrackingData& frame = frames.emplace_back(cvx::Size(2, 2), 1);
    frame.frame_num = frames.size();
    frame.tiny_image = cvx::Mat(20, 20, CV_8UC3, cvx::Scalar(3 * level, 0, 0));
  }
  frames[1].tiny_image.rowRange(0, 5).setTo(255);  // A minority of the pixels.
  EXPECT_FLOAT_EQ(ComputeVisualConsistency(&frames[0], &frames[1]), 40 / 400.0);
  EXPECT_FLOAT_EQ(ComputeVisualConsistency(&frames[1], &frames[2]), 30 / 400.0);
}

TEST(GainCorrection, UndoesAToneChangeWithinTheBounds) {
  const struct {
    bool fast;
    double gain, bias;
    bool corrected;
  } cases[] = {{false, 0.8, 15, true},
               {true, 1.1, 0, true},
               {true, 0.8, 0, true},
               {false, 0.5, 0, false},
               {true, 0.5, 0, false}};
  const cvx::Mat reference = GreyCanvas();
  for (const auto& c : cases) {
    RegionFlowComputationOptions options;
    options.set_fast_gain_correction(c.fast);
    const cvx::Mat input = GreyCanvas(c.gain, c.bias);
    cvx::Mat output = input.clone();
    EXPECT_EQ(GainCorrectFrame(options, reference, input, cv::mean(reference)[0],
                               cv::mean(input)[0], &output),
              c.corrected);
    EXPECT_LE(cv::norm(output, c.corrected ? reference : input, cv::NORM_INF), 1) << c.gain;
  }
}

}  // namespace
}  // namespace video::stabilization
