#include "pictor/stabilize/motion/flow/region_flow_computation.h"

#include "pictor/stabilize/motion/flow/block_flow.h"

#include <gmock/gmock.h>

#include <map>
#include <set>

#include "tests/support/stabilize/logged.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

using Options = RegionFlowComputationOptions;
using ::testing::HasSubstr;

const cv::Size kSize(320, 240);

// The frame of a camera that has moved by (dx, dy), so that its flow back to the start is (dx, dy).
cv::Mat FrameAt(float dx, float dy = 0) {
  static const cv::Mat canvas = MakeCanvas({560, 400});
  return CutFrame(canvas, Shift(20 + dx, 20 + dy), kSize);
}

RegionFlowFeatureList Result(RegionFlowComputation* flow, int index = 0) {
  return *flow->RetrieveMultiRegionFlowFeatureList(index, false, false, nullptr, nullptr);
}

// The result of each frame. A frame's time stamp is its number.
std::vector<RegionFlowFeatureList> Track(const Options& options, std::vector<cv::Mat> frames) {
  RegionFlowComputation flow(options, kSize.width, kSize.height);
  std::vector<RegionFlowFeatureList> lists;
  for (const cv::Mat& frame : frames) {
    EXPECT_TRUE(flow.AddImage(frame, lists.size()));
    lists.push_back(Result(&flow));
  }
  return lists;
}

int CountFlow(const RegionFlowFeatureList& list, Vector2f flow, float tolerance = 0.3) {
  return std::count_if(list.feature().begin(), list.feature().end(), [&](const auto& feature) {
    return (FeatureFlow(feature) - flow).Norm() < tolerance;
  });
}

MATCHER_P2(FlowsBy, dx, dy, "") {
  const int count = CountFlow(arg, {float(dx), float(dy)});
  *result_listener << count << " of " << arg.feature_size() << " features do";
  return count >= 100 && count >= 0.9 * arg.feature_size() && !arg.unstable();
}

Options LongTracks() {
  Options options;
  options.mutable_tracking_options()->set_tracking_policy(TrackingOptions::POLICY_LONG_TRACKS);
  return options;
}

TEST(FlowGeometry, DerivesTheTrackingSize) {
  const struct {
    Options::DownsampleMode mode;
    cv::Size input, tracking;
  } cases[] = {{Options::DOWNSAMPLE_NONE, {1279, 719}, {1279, 719}},
               {Options::DOWNSAMPLE_TO_MAX_SIZE, {263, 150}, {264, 150}},
               {Options::DOWNSAMPLE_TO_MAX_SIZE, {264, 150}, {256, 146}},
               {Options::DOWNSAMPLE_TO_MIN_SIZE, {1920, 1080}, {456, 256}},
               {Options::DOWNSAMPLE_BY_SCHEDULE, {854, 480}, {854, 480}},
               {Options::DOWNSAMPLE_BY_SCHEDULE, {1280, 720}, {640, 360}},
               {Options::DOWNSAMPLE_BY_FACTOR, {1280, 720}, {428, 240}},
               {Options::DOWNSAMPLE_TO_INPUT_SIZE, {1280, 720}, {427, 240}}};
  Options options;
  options.set_downsample_factor(3);
  for (const auto& c : cases) {
    options.set_downsample_mode(c.mode);
    EXPECT_EQ(FlowGeometry(options, c.input).tracking_size, c.tracking);
  }

  options.Clear();
  options.mutable_tracking_options()->set_extraction_min_level_size(128);
  EXPECT_EQ(FlowGeometry(options, {1280, 720}).extraction_levels, 5);
  EXPECT_EQ(FlowGeometry(options, {256, 144}).extraction_levels, 2);
  EXPECT_EQ(FlowGeometry(options, {1920, 1080}).ComputeTrackingLevels(330.4), 7);
  EXPECT_EQ(FlowGeometry(options, {8, 8}).ComputeTrackingLevels(0), 2);
}

// 41 x (1 / 41) is just below 1 in single precision, and 21 x (1 / 7) just above 3.
TEST(FlowGeometry, BlockGridsBinByTheReciprocalOfTheBlockSide) {
  EXPECT_EQ(GridBlocks(82, 41), 2);
  EXPECT_EQ(GridBlocks(83, 41), 3);
  EXPECT_EQ(GridBlocks(21, 7), 4);  // one block more than covers the extent
  EXPECT_EQ(GridBlocks(20, 7), 3);
  const struct {
    float x;
    int shift, side, count, block;
  } cases[] = {
      {40.4f, 0, 41, 3, 0},  {40.6f, 0, 41, 3, 0}, {41.6f, 0, 41, 3, 1},
      {30.5f, 11, 41, 3, 1}, {20.6f, 0, 7, 4, 3},  {13.9f, 0, 7, 4, 2},
      {-3, 0, 7, 4, 0},      {63.7f, 0, 16, 4, 3},  // rounds onto pixel 64, past the last block
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GridBlockOf(c.x, c.shift, c.side, c.count), c.block) << c.x << " " << c.side;
  }
}

TEST(RegionFlow, RecoversAShiftUnderEveryWayOfExtractingAndTracking) {
  const std::function<void(Options&, TrackingOptions&)> variants[] = {
      [](auto&, auto&) {},
      [](auto& o, auto&) { o.set_downsample_mode(Options::DOWNSAMPLE_TO_MAX_SIZE); },
      [](auto& o, auto&) { o.set_verify_features(true); },
      [](auto& o, auto&) { o.set_histogram_equalization(true); },
      [](auto& o, auto&) { o.set_image_format(Options::FORMAT_BGR); },
      [](auto&, auto& t) { t.set_corner_extraction_method(t.EXTRACTION_HARRIS); },
      [](auto&, auto& t) { t.set_extraction_levels(3), t.set_extraction_block_levels(2); },
      [](auto&, auto& t) { t.set_internal_tracking_direction(t.FORWARD); },
      [](auto&, auto& t) { t.set_internal_tracking_direction(t.CONSECUTIVELY); },
      [](auto&, auto& t) { t.set_tracking_policy(t.POLICY_LONG_TRACKS); }};
  for (const auto& variant : variants) {
    SCOPED_TRACE(&variant - variants);
    Options options;
    variant(options, *options.mutable_tracking_options());
    const auto lists = Track(options, {FrameAt(0), FrameAt(3, 1), FrameAt(7.5, -1.25)});
    EXPECT_EQ(lists[0].feature_size(), 0);
    EXPECT_THAT(lists[2], FlowsBy(4.5, -2.25));
    EXPECT_EQ(lists[2].match_frame(), -1);
    EXPECT_EQ(lists[2].timestamp_usec(), 2);
    EXPECT_EQ(lists[2].feature(0).feature_idx(), lists[1].feature_size() + 1);
  }
}

TEST(RegionFlow, ForwardFlowLiesInTheOlderFrame) {
  Options options;
  options.mutable_tracking_options()->set_output_flow_direction(TrackingOptions::FORWARD);
  const RegionFlowFeatureList list = Track(options, {FrameAt(0), FrameAt(3), FrameAt(8)})[2];
  EXPECT_THAT(list, FlowsBy(-5, 0));
  EXPECT_EQ(list.match_frame(), 1);
  EXPECT_EQ(list.timestamp_usec(), 1);
}

TEST(RegionFlow, KeepsTheBudgetTheSpacingAndTheMask) {
  Options options;
  options.mutable_tracking_options()->set_max_features(150);
  RegionFlowComputation flow(options, kSize.width, kSize.height);
  cv::Mat mask(kSize, CV_8UC1, cv::Scalar(255));
  mask.colRange(0, 160) = 0;
  const auto count_on_left = [](const RegionFlowFeatureList& list) {
    return std::count_if(list.feature().begin(), list.feature().end(),
                         [](const auto& feature) { return feature.x() < 155; });
  };

  flow.AddImage(FrameAt(0), 0);
  flow.AddImageWithMask(FrameAt(0), mask, 1);
  const RegionFlowFeatureList list = Result(&flow);
  EXPECT_THAT(list.feature_size(), ::testing::AllOf(::testing::Gt(120), ::testing::Le(150)));
  EXPECT_EQ(count_on_left(list), 0);
  EXPECT_TRUE(list.is_duplicated());
  for (const auto& a : list.feature()) {
    for (const auto& b : list.feature()) {
      ASSERT_TRUE(&a == &b || (FeatureLocation(a) - FeatureLocation(b)).Norm() >= 7);
    }
  }

  // The second of these reuses the masked frame's record.
  flow.AddImage(FrameAt(0), 2);
  flow.AddImage(FrameAt(0), 3);
  EXPECT_GT(count_on_left(Result(&flow)), 40);
}

TEST(RegionFlow, TracksSeveralFramesBackAndSurvivesABlankOne) {
  for (const auto direction : {TrackingOptions::BACKWARD, TrackingOptions::FORWARD}) {
    Options options;
    options.mutable_tracking_options()->set_tracking_policy(TrackingOptions::POLICY_MULTI_FRAME);
    options.mutable_tracking_options()->set_multi_frames_to_track(3);
    options.mutable_tracking_options()->set_internal_tracking_direction(direction);
    RegionFlowComputation flow(options, kSize.width, kSize.height);
    for (int i = 0; i < 5; ++i) flow.AddImage(FrameAt(2 * i), i);
    for (int k = 1; k <= 3; ++k) {
      const RegionFlowFeatureList list = Result(&flow, k - 1);
      EXPECT_THAT(list, FlowsBy(2 * k, 0));
      EXPECT_EQ(list.match_frame(), -k);
    }
    EXPECT_TRUE(flow.AddImage(cv::Mat::zeros(kSize, CV_8UC3), 5));
    EXPECT_DEATH(flow.AddImageWithSeed(FrameAt(0), 6, Shift(1, 0)), "multi frame tracking");
  }
}

TEST(RegionFlow, ASeedBridgesAMotionBeyondTheTrackersReach) {
  for (const auto direction : {TrackingOptions::BACKWARD, TrackingOptions::FORWARD}) {
    Options options;
    options.set_downsample_mode(Options::DOWNSAMPLE_TO_MAX_SIZE);
    options.mutable_tracking_options()->set_fractional_tracking_distance(0.001);
    options.mutable_tracking_options()->set_internal_tracking_direction(direction);
    EXPECT_LT(CountFlow(Track(options, {FrameAt(0), FrameAt(70)})[1], {70, 0}), 20);

    RegionFlowComputation flow(options, kSize.width, kSize.height);
    flow.AddImage(FrameAt(0), 0);
    flow.AddImageWithSeed(FrameAt(70), 1, Shift(68, 1));
    EXPECT_THAT(Result(&flow), FlowsBy(70, 0));
  }
}

TEST(RegionFlow, ARefusedFrameChangesNothing) {
  RegionFlowComputation flow({}, kSize.width, kSize.height);
  flow.AddImage(FrameAt(0), 0);
  const struct {
    cv::Mat frame, mask;
    const char* text;
  } cases[] = {{cv::Mat::zeros(kSize, CV_8UC4), {}, "Expecting 3 channel input for RGB."},
               {cv::Mat::zeros(9, 9, CV_8UC3), {}, "Source input dimensions differ"},
               {{}, {}, "Source input dimensions differ"},
               {FrameAt(0), cv::Mat::zeros(9, 9, CV_8UC1), "Input mask dimensions incompatible"}};
  for (const auto& c : cases) {
    EXPECT_THAT(Logged([&] { EXPECT_FALSE(flow.AddImageWithMask(c.frame, c.mask, 1)); }),
                HasSubstr(c.text));
  }
  ASSERT_TRUE(flow.AddImage(FrameAt(3), 1));
  EXPECT_THAT(Result(&flow), FlowsBy(3, 0));
  EXPECT_DEATH(Result(&flow), "region_flow_results_.track_index..get");
}

TEST(RegionFlow, CopesWithGreyAndTinyFrames) {
  Options options;
  options.set_gain_correction(true);
  options.set_compute_blur_score(true);
  options.mutable_tracking_options()->set_tracking_window_size(2);
  options.mutable_tracking_options()->set_extraction_levels(4);
  for (const cv::Size size : {cv::Size(1, 1), {2, 30}, {7, 5}, {12, 12}}) {
    RegionFlowComputation flow(options, size.width, size.height);
    cv::Mat noise(size, CV_8UC1);
    for (int i = 0; i < 3; ++i) {
      cv::randu(noise, 0, 255);
      ASSERT_TRUE(flow.AddImage(noise, i));
    }
    EXPECT_TRUE(Result(&flow).unstable());
  }
}

TEST(RegionFlow, LongTracksContinueUntilTheirSpeedJumps) {
  for (const int reuse : {0, 15}) {
    Options options = LongTracks();
    options.mutable_tracking_options()->set_reuse_features_max_frames(reuse);
    const auto lists = Track(options, {FrameAt(0), FrameAt(1), FrameAt(2), FrameAt(9)});

    std::map<int, Vector2f> previous;
    for (const auto& f : lists[1].feature()) previous[f.track_id()] = FeatureLocation(f);
    int continued = 0;
    for (const auto& feature : lists[2].feature()) {
      if (previous.count(feature.track_id()) == 0) continue;
      ++continued;
      EXPECT_LT((previous[feature.track_id()] - FeatureMatchLocation(feature)).Norm(), 1e-3);
    }
    EXPECT_GT(continued, 0.8 * lists[1].feature_size());
    EXPECT_EQ(continued == lists[2].feature_size(), reuse > 0);  // No new corners under reuse.

    int restarted = 0;
    for (const auto& feature : lists[3].feature()) {
      restarted += feature.tracker_tag() == 1 && previous.count(feature.track_id()) == 0;
    }
    EXPECT_GT(restarted, 0.8 * continued);
  }
}

TEST(RegionFlow, OldTracksEndAndChangedPatchesAreRejected) {
  Options options = LongTracks();
  const cv::Mat frame = FrameAt(0);
  EXPECT_GT(Track(options, {frame, frame + cv::Scalar::all(50)})[1].frac_long_features_rejected(),
            0.9);

  // A typical length of 1 frame lets one track in twenty live on; a length of 0 lets none.
  for (const int max_frames : {1, 0}) {
    SCOPED_TRACE(max_frames);
    options.mutable_tracking_options()->set_long_tracks_max_frames(max_frames);
    const auto lists = Track(options, {frame, frame, frame});
    std::set<int> ids;
    for (const auto& list : lists) {
      for (const auto& feature : list.feature()) ids.insert(feature.track_id());
    }
    const int survivors = lists[1].feature_size() + lists[2].feature_size() - ids.size();
    if (max_frames == 0) {
      EXPECT_EQ(survivors, 0);
    } else {
      EXPECT_NEAR(survivors, 0.05 * lists[1].feature_size(), 0.04 * lists[1].feature_size());
    }
  }
}

TEST(RegionFlow, GainCorrectionRescuesTracksAcrossAnExposureStep) {
  const std::vector<cv::Mat> frames = {FrameAt(0), FrameAt(3) * 0.6};
  const int plain = CountFlow(Track({}, frames)[1], {3, 0});
  for (int variant = 0; variant < 4; ++variant) {
    Options options;
    options.set_gain_correction(true);
    options.set_gain_bias_preset(Options::GAIN_BIAS_MEDIUM);
    options.set_gain_correction_bright_reference(variant & 1);
    options.set_verify_gain_correction(variant & 2);
    const RegionFlowFeatureList list = Track(options, frames)[1];
    EXPECT_THAT(list, FlowsBy(3, 0));
    EXPECT_GT(list.feature_size(), 2 * plain);

    options.set_gain_correction_min_ratio(2);
    EXPECT_EQ(CountFlow(Track(options, frames)[1], {3, 0}), plain);
  }
}

TEST(RegionFlow, ASyntheticFirstFrameFillsItsBlocksWithoutMotion) {
  Options options;
  options.set_track_grid_points_first_frame(true);
  RegionFlowComputation flow(options, kSize.width, kSize.height);
  flow.AddImage(FrameAt(0), 0);
  const auto blocks = flow.RetrieveRegionFlow();
  EXPECT_EQ(blocks->num_total_features(), 26 * 26);
  ASSERT_EQ(blocks->region_flow_size(), 8 * 8);
  const RegionFlowFrame::RegionFlow& block = blocks->region_flow(1);
  EXPECT_EQ(block.centroid_x(), 60);  // Of the columns 42, 54, 66 and 78.
  EXPECT_EQ(block.flow_x(), 0);
  EXPECT_EQ(block.feature(0).irls_weight(), 2);

  flow.AddImage(FrameAt(2), 1);
  EXPECT_THAT(Result(&flow), FlowsBy(2, 0));
}

TEST(RegionFlow, ContradictoryOptionsAreFatal) {
  Options options = LongTracks();
  options.set_gain_correction(true);
  EXPECT_DEATH(Track(options, {}), "Gain correction mode with verification");
  options.mutable_tracking_options()->set_output_flow_direction(TrackingOptions::CONSECUTIVELY);
  EXPECT_DEATH(Track(options, {}), "Output direction must be");
  options = Options();
  options.set_block_size(0);
  EXPECT_DEATH(Track(options, {}), "Need positive block size");
}

// The options are checked before the tracking size is logged, and the tracking policy is settled
// before the block grid is laid out.
TEST(RegionFlow, ChecksItsOptionsInTheOrderOfConstruction) {
  Options options = LongTracks();
  options.set_downsample_mode(Options::DOWNSAMPLE_BY_FACTOR);
  options.set_block_size(0);
  options.mutable_tracking_options()->set_multi_frames_to_track(2);
  EXPECT_DEATH(Track(options, {}), "Need positive block size");
  EXPECT_DEATH(Track(options, {}), "POLICY_LONG_TRACKS.*Need positive block size");
  EXPECT_DEATH(Track(options, {}), "downsampling scale of 2.*POLICY_LONG_TRACKS");
  options.set_gain_correction(true);
  EXPECT_DEATH(Track(options, {}), "Gain correction mode with verification");
  options.mutable_tracking_options()->set_output_flow_direction(TrackingOptions::CONSECUTIVELY);
  EXPECT_DEATH(Track(options, {}), "^[^\n]*Output direction must be");
}

// The block form counts its blocks as the grids do: 21 x (1 / 7) rounds just above 3, so a frame
// 21 pixels wide has 4 columns of 7-pixel blocks, the last one empty.
TEST(FlowGeometry, TheBlockFormCountsBlocksByTheReciprocalOfTheSide) {
  Options options;
  options.set_block_size(14);
  options.set_min_block_size(1000);  // two levels: 14 and 7 pixels
  const BlockFlow flow(options, {21, 20});
  RegionFlowFeatureList list;
  list.add_feature()->set_x(20);
  const RegionFlowFrame frame = flow.GetFrameForm(list);
  EXPECT_EQ(frame.block_descriptor().block_width(), 7);
  EXPECT_EQ(frame.block_descriptor().num_blocks_x(), 4);
  EXPECT_EQ(frame.block_descriptor().num_blocks_y(), 3);
  EXPECT_EQ(frame.region_flow_size(), 12);
  EXPECT_EQ(frame.region_flow(2).feature_size(), 1);
}

// A feature off the grid goes to the nearest block of its own row and column: past the right
// edge it stays in its row, not in the next row's first block, and left of or below the frame it
// keeps its column.
TEST(FlowGeometry, TheBlockFormKeepsAFeatureOffTheGridInItsRowAndColumn) {
  Options options;
  options.set_block_size(14);
  options.set_min_block_size(1000);  // 4 x 3 blocks of 7 pixels
  const BlockFlow flow(options, {21, 20});
  const struct {
    float x, y;
    int block;
  } cases[] = {{30, 8, 7}, {-3, 8, 4}, {21, 20, 11}, {1, 30, 8}, {-1, -1, 0}, {15, 1, 2}};
  for (const auto& c : cases) {
    RegionFlowFeatureList list;
    list.add_feature()->set_x(c.x);
    list.mutable_feature(0)->set_y(c.y);
    const RegionFlowFrame frame = flow.GetFrameForm(list);
    ASSERT_EQ(frame.region_flow_size(), 12);
    EXPECT_EQ(frame.region_flow(c.block).feature_size(), 1) << c.x << ", " << c.y;
  }
}

// floor(log2(longest block side / 100)) + 1 levels, at least 2, in the rounding of
// (ln 100 - ln side) / -ln 2: at a side of 400 or 800 it lies just below 2 or 3.
TEST(FlowGeometry, BlockLevelsFallJustShortAtPowersOfTwo) {
  const struct {
    cv::Size frame;
    int smallest_block_width;
  } cases[] = {{{800, 450}, 100},     // 200: 2 levels
               {{1600, 900}, 200},    // 400: 2 levels, not 3
               {{1920, 1080}, 120},   // 480: 3 levels
               {{3200, 1800}, 200}};  // 800: 3 levels, not 4
  const Options options;
  for (const auto& c : cases) {
    const BlockFlow flow(options, c.frame);
    EXPECT_EQ(flow.GetFrameForm({}).block_descriptor().block_width(), c.smallest_block_width)
        << c.frame;
  }
}

}  // namespace
}  // namespace video::stabilization
