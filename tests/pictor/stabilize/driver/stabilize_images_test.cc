// The stabiliser's driver over bursts cut from a canvas by a shaking camera: the output holds
// still whichever way the frames come in, and the driver refuses what it cannot use.

#include "pictor/stabilize/driver/stabilize_images.h"

#include <gmock/gmock.h>

#include <opencv2/imgproc.hpp>
#include <random>

#include "base/packet.h"
#include "pictor/stabilize/driver/stabilize_images_options.h"
#include "tests/support/stabilize/logged.h"
#include "tests/support/stabilize/real_burst.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

const cv::Size kSize(320, 240);
constexpr int kFrames = 20;

TEST(StabilizeImages, AClosedLoopEndsInAVirtualCopyOfTheFirstRecord) {
  EXPECT_EQ(CropTransform().ByteSizeLong(), 0u);
  EXPECT_TRUE(HomographyAdapter::IsAffine(CropTransform().transform()));
  std::vector<CropTransform> records(3);
  for (CropTransform& record : records) {
    record.set_crop_scale_x(0.8f);
    record.set_crop_scale_y(0.75f);
    record.set_clip_boundary(false);
  }
  records[0].set_clip_boundary(true);
  records[0].mutable_transform()->set_h_02(3);
  records[2].set_clip_boundary(true);
  AppendLoopRecord(&records);

  ASSERT_EQ(records.size(), 4u);
  EXPECT_TRUE(records[2].has_clip_boundary());
  EXPECT_FALSE(records[2].clip_boundary());
  CropTransform expected = records[0];
  expected.set_virtual_frame(true);
  EXPECT_EQ(records[3].SerializeAsString(), expected.SerializeAsString());
  EXPECT_TRUE(records[3].clip_boundary());  // as the first record has it
  EXPECT_FALSE(records[0].has_virtual_frame());
}

std::vector<cvx::Mat> ShakyBurst(int num_frames = kFrames, int seed = 11) {
  const cv::Mat canvas = MakeCanvas(kSize + cv::Size(80, 80));
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> jitter(-7, 7);
  std::vector<cvx::Mat> frames;
  for (int i = 0; i < num_frames; ++i) {
    cv::Mat rgba;
    cv::cvtColor(CutFrame(canvas, Shift(40 + jitter(random), 40 + jitter(random)), kSize), rgba,
                 cv::COLOR_RGB2RGBA);
    frames.push_back(cvx::Mat::ViewOf(rgba));
  }
  return frames;
}

// The mean shift between consecutive frames, measured by phase correlation of their middles.
double Jitter(const std::vector<cvx::Mat>& frames) {
  double total = 0;
  const auto middle = [](const cv::Mat& frame) {
    cv::Mat grey, real;
    cv::cvtColor(frame, grey, cv::COLOR_RGBA2GRAY);
    grey(cv::Rect(frame.cols / 8, frame.rows / 8, frame.cols * 3 / 4, frame.rows * 3 / 4))
        .convertTo(real, CV_32F);
    return real;
  };
  for (size_t i = 1; i < frames.size(); ++i) {
    const cv::Point2d shift = cv::phaseCorrelate(middle(frames[i - 1]), middle(frames[i]));
    total += std::hypot(shift.x, shift.y);
  }
  return total / (frames.size() - 1);
}

// The canvas's levels stay within 30 .. 200, so black can only come from outside the frame.
int BlackPixels(const cv::Mat& frame) {
  int count = 0;
  for (int y = 0; y < frame.rows; ++y) {
    for (int x = 0; x < frame.cols; ++x) {
      const cv::Vec4b pixel = frame.at<cv::Vec4b>(y, x);
      if (pixel[0] < 10 && pixel[1] < 10 && pixel[2] < 10) ++count;
    }
  }
  return count;
}

StabilizeImagesOptions ApplicationOptions(bool use_frame_selection = false) {
  StabilizeImagesOptions options;
  StabilizeImagesJniOptions(use_frame_selection, false, &options);
  return options;
}

void ExpectSteady(const std::vector<cvx::Mat>& inputs, const std::vector<cvx::Mat>& outputs) {
  ASSERT_FALSE(outputs.empty());
  const double before = Jitter(inputs);
  const double after = Jitter(outputs);
  EXPECT_LT(after, 0.2 * before) << after << " against " << before;
  for (const cvx::Mat& output : outputs) EXPECT_EQ(BlackPixels(output), 0);
}

TEST(StabilizeImagesOptions, TheApplicationKeepsEveryFrameAndClosesTheLoop) {
  const StabilizeImagesOptions options = ApplicationOptions();
  EXPECT_EQ(options.selection_mode(), StabilizeImagesOptions::SELECTION_NONE);
  EXPECT_TRUE(options.close_loop());
  EXPECT_FALSE(options.cropper_wrapper_options()
                   .cropper_options()
                   .wobble_suppression_options()
                   .use_fixed_point_maps());
  EXPECT_EQ(options.motion_analysis_options().flow_options().image_format(),
            RegionFlowComputationOptions::FORMAT_RGBA);
  EXPECT_EQ(options.stabilizer_options()
                .motion_stabilization_options()
                .optimal_space_time_path_options()
                .downsampling_factor(),
            1);
  const auto tail_fraction = [](const StabilizeImagesOptions& o, int criterion) {
    return o.frame_selection_options()
        .criteria(criterion)
        .solution_evaluator()
        .options()
        .GetExtension(ShortClipSolutionEvaluatorOptions::ext)
        .tail_fraction();
  };
  EXPECT_EQ(tail_fraction(options, 0), 1.0f);

  // A preset applied twice leaves two criteria, which the builder will not adjust.
  StabilizeImagesOptions twice;
  StabilizeImagesPreset(kShortClipPreset, &twice);
  const std::string log = Logged([&] { StabilizeImagesJniOptions(false, false, &twice); });
  EXPECT_THAT(log, HasSubstr("Expecting at least one criterion!"));
  EXPECT_EQ(tail_fraction(twice, 0), 0.5f);

  for (int type : {1, 4}) {
    StabilizeImagesOptions untouched;
    StabilizeImagesPreset(type, &untouched);
    EXPECT_EQ(untouched.SerializeAsString(), StabilizeImagesOptions().SerializeAsString());
  }
  StabilizeImagesOptions general;
  general.set_gain_correction(true);
  StabilizeImagesPreset(kGeneralPreset, &general);
  EXPECT_TRUE(general.motion_analysis_options().flow_options().gain_correction());
}

TEST(StabilizeImagesOptions, ThePlainTypesAreKnownByNameFromStartUp) {
  using morvane::packet_internal::Holder;
  const struct {
    const char* name;
    uint32_t type_id;
  } plain_types[] = {{"string", Holder<std::string>::StaticTypeId()},
                     {"bool", Holder<bool>::StaticTypeId()},
                     {"char", Holder<char>::StaticTypeId()},
                     {"int", Holder<int>::StaticTypeId()}};
  for (const auto& type : plain_types) {
    ASSERT_NE(morvane::PacketTypeIdOfName(type.name), nullptr) << type.name;
    EXPECT_EQ(*morvane::PacketTypeIdOfName(type.name), type.type_id);
    ASSERT_NE(morvane::PacketTypeNameOfId(type.type_id), nullptr) << type.name;
    EXPECT_EQ(*morvane::PacketTypeNameOfId(type.type_id), type.name);
  }
  EXPECT_EQ(morvane::PacketTypeIdOfName("float"), nullptr);
  EXPECT_EQ(morvane::PacketTypeNameOfId(Holder<float>::StaticTypeId()), nullptr);
  EXPECT_DEATH(morvane::RegisterPacketTypeName<int>("int", "again.cc"),
               "Attempting to redefine value for key int, that has been defined at "
               "pictor/stabilize/driver/stabilize_images_options\\.cc:[0-9]+, at again\\.cc");
  EXPECT_DEATH(morvane::RegisterPacketTypeName<int>("integer", "again.cc"),
               "Attempting to redefine value for key");
}

// A driver, with the application's options unless others are given, that has taken a burst in
// and kept its frames.
struct Analysed {
  explicit Analysed(const std::vector<cvx::Mat>& frames,
                    const StabilizeImagesOptions& options = ApplicationOptions())
      : driver(options) {
    for (const cvx::Mat& frame : frames) EXPECT_TRUE(driver.AddFrame(frame));
    EXPECT_TRUE(driver.StabilizeAll(&first, &last, &can_loop_close));
  }
  StabilizeImages driver;
  int first = 0;
  int last = 0;
  bool can_loop_close = false;
};

TEST(StabilizeImages, AShakyBurstHoldsStillFrameByFrame) {
  const std::vector<cvx::Mat> frames = ShakyBurst();
  Analysed analysed(frames);
  StabilizeImages& driver = analysed.driver;
  std::vector<int> selected;
  bool closed_loop = true;
  ASSERT_TRUE(driver.Stabilize({}, {}, analysed.can_loop_close, &selected, &closed_loop));
  EXPECT_EQ(selected.size(), frames.size());
  // Streaming passes no frames, so the loop cannot be closed by comparing them.
  EXPECT_FALSE(closed_loop);

  std::vector<cvx::Mat> outputs;
  for (const int index : selected) {
    cvx::Mat output;
    ASSERT_TRUE(driver.WarpOutputFrame(index, frames[index], &output));
    EXPECT_EQ(output.cols, driver.output_width());
    EXPECT_EQ(output.rows, driver.output_height());
    outputs.push_back(output);
  }
  ExpectSteady(frames, outputs);

  WarpGrid grid;
  ASSERT_TRUE(driver.GetWarpGrid(3, &grid));
  int width = 0, height = 0, spacing = 0;
  driver.GetWarpGridDimensions(&width, &height, &spacing);
  EXPECT_EQ(grid.dim_x, width);
  EXPECT_EQ(grid.dim_y, height);
  EXPECT_EQ(grid.verts.size(), static_cast<size_t>(width * height));
  EXPECT_FALSE(driver.GetWarpGrid(kFrames, &grid));
}

TEST(StabilizeImages, AShakyBurstHoldsStillAllAtOnce) {
  const std::vector<cvx::Mat> frames = ShakyBurst();
  StabilizeFramesResult result;
  ASSERT_TRUE(StabilizeImages::StabilizeFrames(ApplicationOptions(), frames, nullptr, &result));
  // The camera ends where it began, so comparing the last frame with the first closes the loop.
  EXPECT_TRUE(result.closed_loop);
  EXPECT_EQ(result.output_frames.size(), frames.size());
  ExpectSteady(frames, result.output_frames);
}

std::vector<cvx::Mat> Frames(const std::vector<cv::Mat>& images) {
  std::vector<cvx::Mat> frames;
  for (const cv::Mat& image : images) frames.push_back(cvx::Mat::ViewOf(image));
  return frames;
}

// The per-frame lists after Stabilize.
struct Lists {
  size_t motions = 0;
  size_t flows = 0;
  size_t tones = 0;
  size_t gain_biases = 0;
  std::vector<CropTransform> crops;
};

}  // namespace

struct StabilizeImagesTestPeer {
  static Lists ListsOf(const StabilizeImages& driver) {
    return {driver.camera_motions_.size(), driver.region_flows_.size(), driver.tone_changes_.size(),
            driver.gain_bias_models_.size(), driver.crop_transforms_};
  }
};

namespace {

// What the driver makes of a burst, handed the first and last frame or not.
struct Road {
  std::vector<cvx::Mat> outputs;
  bool closed_loop = false;
  Lists lists;
};

Road StabilizeFrameByFrame(const std::vector<cvx::Mat>& frames, bool with_ends,
                           const StabilizeImagesOptions& options = ApplicationOptions()) {
  Analysed analysed(frames, options);
  StabilizeImages& driver = analysed.driver;
  Road road;
  std::vector<int> selected;
  EXPECT_TRUE(driver.Stabilize(with_ends ? frames[analysed.first] : cvx::Mat(),
                               with_ends ? frames[analysed.last] : cvx::Mat(),
                               analysed.can_loop_close, &selected, &road.closed_loop));
  road.lists = StabilizeImagesTestPeer::ListsOf(driver);
  for (const int index : selected) {
    cvx::Mat output;
    EXPECT_TRUE(driver.WarpOutputFrame(index, frames[index], &output));
    road.outputs.push_back(output);
  }
  return road;
}

void ExpectSameFrames(const std::vector<cvx::Mat>& a, const std::vector<cvx::Mat>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(cv::norm(a[k], b[k], cv::NORM_INF), 0) << k;
}

// Both roads that hand the driver the first and the last frame close the loop when the motion
// from the last frame back to the first, measured on the features the two share, is continuous
// over the span of the whole burst. Bursts that return to their start close; so does a pan short
// enough for its way back to fit the bounds, whose path is then bent back to its start. A pan
// whose way back is beyond the bounds stays open, and so does one whose ends share no feature,
// for which motion estimation answers with an identity that nothing measured.
TEST(StabilizeImages, TheLoopClosesWhenTheWayBackIsContinuousOverTheBurst) {
  const struct {
    const char* name;
    std::vector<cvx::Mat> frames;
    bool closes;
  } bursts[] = {
      {"shaking in place", ShakyBurst(), true},
      {"circling", Frames(RealBurst("fruits.jpg", kSize, 12, Circle(25), 12)), true},
      {"panning 3 pixels a frame for 24 frames",
       Frames(RealBurst("fruits.jpg", kSize, 24, Pan(3, 0), 24)), true},
      {"panning 5 pixels a frame for 8 frames",
       Frames(RealBurst("stuff.jpg", kSize, 8, Pan(5, 300), 8)), true},
      {"panning 4 pixels a frame beyond the bounds",
       Frames(RealBurst("orange.jpg", kSize, 20, Pan(4, 30), 20)), false},
      {"panning until the ends share no feature",
       Frames(RealBurst("baboon.jpg", kSize, 20, Pan(5, 200), 20)), false},
  };
  for (const auto& burst : bursts) {
    SCOPED_TRACE(burst.name);
    const size_t n = burst.frames.size();
    StabilizeFramesResult all_at_once;
    ASSERT_TRUE(StabilizeImages::StabilizeFrames(ApplicationOptions(), burst.frames, nullptr,
                                                 &all_at_once));
    EXPECT_EQ(all_at_once.closed_loop, burst.closes);
    EXPECT_EQ(all_at_once.selected_indices.size(), n);

    const Road with_ends = StabilizeFrameByFrame(burst.frames, true);
    EXPECT_EQ(with_ends.closed_loop, burst.closes);
    ExpectSameFrames(with_ends.outputs, all_at_once.output_frames);
    // A closed loop ends in a virtual copy of the first frame, which is not shown.
    const Lists& lists = with_ends.lists;
    const size_t positions = burst.closes ? n + 1 : n;
    EXPECT_EQ(lists.motions, positions);
    EXPECT_EQ(lists.flows, positions);
    EXPECT_EQ(lists.tones, positions);
    EXPECT_EQ(lists.gain_biases, positions);
    ASSERT_EQ(lists.crops.size(), positions);
    EXPECT_EQ(lists.crops.back().virtual_frame(), burst.closes);
    if (burst.closes) {
      EXPECT_FALSE(lists.crops[n - 1].clip_boundary());
    } else {
      // A loop left open leaves the burst as if no frames had been handed in.
      ExpectSameFrames(with_ends.outputs, StabilizeFrameByFrame(burst.frames, false).outputs);
    }
  }
}

// Under sequence selection the stabilised burst is judged again: a closed loop whose drift, left
// after stabilisation, exceeds its share of the frame's diagonal is opened, and the burst comes
// out without the way back to its first frame.
TEST(StabilizeImages, SequenceSelectionOpensALoopThatDriftsTooFar) {
  const std::vector<cvx::Mat> frames = ShakyBurst();
  const size_t n = frames.size();
  for (const float drift_fraction : {0.0f, 0.3f}) {
    SCOPED_TRACE(drift_fraction);
    StabilizeImagesOptions options = ApplicationOptions();
    options.set_selection_mode(StabilizeImagesOptions::SELECTION_SEQUENCE);
    options.mutable_sequence_selection_options()->set_max_loop_drift_fraction(drift_fraction);
    const bool stays_closed = drift_fraction > 0;
    StabilizeFramesResult all_at_once;
    ASSERT_TRUE(StabilizeImages::StabilizeFrames(options, frames, nullptr, &all_at_once));
    EXPECT_EQ(all_at_once.closed_loop, stays_closed);
    EXPECT_FALSE(all_at_once.sequence_rejected);
    EXPECT_EQ(all_at_once.selected_indices.size(), n);

    const Road with_ends = StabilizeFrameByFrame(frames, true, options);
    EXPECT_EQ(with_ends.closed_loop, stays_closed);
    ExpectSameFrames(with_ends.outputs, all_at_once.output_frames);
    const size_t positions = stays_closed ? n + 1 : n;
    EXPECT_EQ(with_ends.lists.motions, positions);
    ASSERT_EQ(with_ends.lists.crops.size(), positions);
    EXPECT_EQ(with_ends.lists.crops.back().virtual_frame(), stays_closed);
    if (!stays_closed) {
      ExpectSameFrames(with_ends.outputs, StabilizeFrameByFrame(frames, false, options).outputs);
    }
  }
}

// Closing the loop adds the way back to the first frame to the burst, so the driver refuses to
// take it further, and keeps what it made: stabilising again would add a second copy of the first
// frame, and a frame added now would follow the copy.
TEST(StabilizeImages, ABurstWhoseLoopIsClosedIsNotStabilizedAgain) {
  const std::vector<cvx::Mat> frames = ShakyBurst();
  Analysed analysed(frames);
  StabilizeImages& driver = analysed.driver;
  int& first = analysed.first;
  int& last = analysed.last;
  bool& can_loop_close = analysed.can_loop_close;
  std::vector<int> selected;
  bool closed_loop = false;
  ASSERT_TRUE(
      driver.Stabilize(frames[first], frames[last], can_loop_close, &selected, &closed_loop));
  ASSERT_TRUE(closed_loop);
  cvx::Mat before;
  ASSERT_TRUE(driver.WarpOutputFrame(3, frames[3], &before));

  std::vector<int> again;
  EXPECT_THAT(Logged([&] {
                EXPECT_FALSE(driver.Stabilize(frames[first], frames[last], can_loop_close, &again,
                                              &closed_loop));
              }),
              HasSubstr("Cannot Stabilize: the loop of this burst is closed already"));
  EXPECT_THAT(Logged([&] { EXPECT_FALSE(driver.StabilizeAll(&first, &last, &can_loop_close)); }),
              HasSubstr("Cannot StabilizeAll"));
  EXPECT_THAT(Logged([&] { EXPECT_FALSE(driver.AddFrame(frames[0])); }),
              HasSubstr("Cannot AddFrame"));
  cvx::Mat after;
  ASSERT_TRUE(driver.WarpOutputFrame(3, frames[3], &after));
  EXPECT_EQ(cv::norm(before, after, cv::NORM_INF), 0);
}

TEST(StabilizeImages, FrameSelectionKeepsARunOfFramesAndItsPoints) {
  const std::vector<cvx::Mat> frames = ShakyBurst();
  std::vector<FramePoints> points;
  for (int i = 0; i < kFrames; ++i) points.push_back({{150.0f + i, 120}});
  StabilizeImagesOptions options = ApplicationOptions(/*use_frame_selection=*/true);
  options.set_reverse_loop_fallback(true);
  StabilizeFramesResult result;
  ASSERT_TRUE(StabilizeImages::StabilizeFrames(options, frames, &points, &result));
  ASSERT_GE(result.selected_indices.size(), 2u);
  ASSERT_EQ(result.output_frames.size(), result.selected_indices.size());
  ASSERT_EQ(result.output_points.size(), result.selected_indices.size());
  // A run of consecutive frames, perhaps played back again towards its start.
  const auto& indices = result.selected_indices;
  for (size_t k = 1; k < indices.size(); ++k) EXPECT_EQ(std::abs(indices[k] - indices[k - 1]), 1);
  // The points move with their frames' warps, and stay in the picture.
  for (size_t k = 0; k < indices.size(); ++k) {
    const Vector2f point = result.output_points[k][0];
    EXPECT_NE(point.x, 150.0f + indices[k]);
    EXPECT_GT(point.x, 0);
    EXPECT_LT(point.x, result.output_frames[k].cols);
    EXPECT_GT(point.y, 0);
    EXPECT_LT(point.y, result.output_frames[k].rows);
  }
}

TEST(StabilizeImages, RefusesFramesThatDoNotFitTheBurst) {
  const std::vector<cvx::Mat> frames = ShakyBurst(2);
  StabilizeImages driver(ApplicationOptions());
  const FramePoints points = {{1, 1}};
  EXPECT_FALSE(driver.AddFrame(cvx::Mat()));
  ASSERT_TRUE(driver.AddFrame(frames[0]));
  const cvx::Mat wider(kSize.height, kSize.width + 1, CV_8UC4, cv::Scalar::all(90));
  std::string log = Logged([&] { EXPECT_FALSE(driver.AddFrame(wider)); });
  EXPECT_THAT(log, HasSubstr("Not all frames are of the same size."));
  log = Logged([&] { EXPECT_FALSE(driver.AddFrame(frames[1], &points)); });
  EXPECT_THAT(log, HasSubstr("Points if present should be specified for every frame."));
  ASSERT_TRUE(driver.AddFrame(frames[1]));

  // A first frame that motion analysis refuses (three channels where four are expected) still
  // says that the burst comes with points.
  StabilizeImages with_points(ApplicationOptions());
  cvx::Mat colour;
  cv::cvtColor(frames[0], colour, cv::COLOR_RGBA2RGB);
  log = Logged([&] { EXPECT_FALSE(with_points.AddFrame(colour, &points)); });
  EXPECT_THAT(log, HasSubstr("Error during motion analysis"));
  log = Logged([&] { EXPECT_TRUE(with_points.AddFrame(frames[0], &points)); });
  EXPECT_THAT(log, Not(HasSubstr("Points if present")));
  log = Logged([&] { EXPECT_FALSE(with_points.AddFrame(frames[1])); });
  EXPECT_THAT(log, HasSubstr("Points if present should be specified for every frame."));
  EXPECT_TRUE(with_points.AddFrame(frames[1], &points));

  StabilizeImages empty(ApplicationOptions());
  int first = 0, last = 0;
  bool can_loop_close = false;
  log = Logged([&] { EXPECT_FALSE(empty.StabilizeAll(&first, &last, &can_loop_close)); });
  EXPECT_THAT(log, HasSubstr("Nothing to do."));
  EXPECT_FALSE(empty.HasWarpGrids());
}

// An index that names no kept frame is answered with false and no line, whatever else the call
// was given: the output is only needed for a frame that is warped.
TEST(StabilizeImages, AFrameThatWasNotKeptIsAnsweredWithFalseAlone) {
  const std::vector<cvx::Mat> frames = ShakyBurst(3);
  StabilizeImages driver(ApplicationOptions());
  for (const cvx::Mat& frame : frames) ASSERT_TRUE(driver.AddFrame(frame));
  int first = 0, last = 2;
  bool can_loop_close = false;
  ASSERT_TRUE(driver.StabilizeAll(&first, &last, &can_loop_close));
  std::vector<int> selected;
  bool closed = false;
  ASSERT_TRUE(driver.Stabilize(cvx::Mat(), cvx::Mat(), can_loop_close, &selected, &closed));
  ASSERT_THAT(selected, ElementsAre(0, 1, 2));
  ASSERT_TRUE(driver.HasWarpGrids());
  for (const int index : {-1, 3, 7}) {
    cvx::Mat output;
    WarpGrid grid;
    const std::string log = Logged([&] {
      EXPECT_FALSE(driver.WarpOutputFrame(index, frames[0], nullptr)) << index;
      EXPECT_FALSE(driver.WarpOutputFrame(index, frames[0], &output)) << index;
      EXPECT_FALSE(driver.GetWarpGrid(index, &grid)) << index;
    });
    EXPECT_EQ(log, "") << index;
  }
}

// The spread of the frames' mean levels over their middles.
double ToneSpread(const std::vector<cvx::Mat>& frames) {
  std::vector<double> means;
  for (const cvx::Mat& frame : frames) {
    const cv::Rect middle(frame.cols / 4, frame.rows / 4, frame.cols / 2, frame.rows / 2);
    const cv::Scalar mean = cv::mean(frame(middle));
    means.push_back((mean[0] + mean[1] + mean[2]) / 3);
  }
  return *std::max_element(means.begin(), means.end()) -
         *std::min_element(means.begin(), means.end());
}

TEST(StabilizeImages, RgbaFramesOfChangingToneAreEvenedOut) {
  std::vector<cvx::Mat> frames = ShakyBurst(10);
  for (size_t i = 0; i < frames.size(); ++i) {
    if (i % 2 == 0) continue;
    // Brighter colour, same alpha.
    cv::Mat brighter;
    frames[i].convertTo(brighter, -1, 1.15, 5);
    cv::Mat alpha(brighter.size(), CV_8U, cv::Scalar(255));
    cv::insertChannel(alpha, brighter, 3);
    frames[i] = cvx::Mat::ViewOf(brighter);
  }
  StabilizeImagesOptions options = ApplicationOptions();
  options.set_normalize_color(true);
  StabilizeFramesResult result;
  ASSERT_TRUE(StabilizeImages::StabilizeFrames(options, frames, nullptr, &result));
  ASSERT_EQ(result.output_frames.size(), frames.size());
  EXPECT_LT(ToneSpread(result.output_frames), 0.2 * ToneSpread(frames));
  for (const cvx::Mat& output : result.output_frames) {
    EXPECT_EQ(output.type(), CV_8UC4);
    std::vector<cv::Mat> channels;
    cv::split(output, channels);
    EXPECT_EQ(cv::countNonZero(channels[3] != 255), 0);
  }
}

TEST(StabilizeImages, ABurstOfOneFrameIsCopied) {
  const std::vector<cvx::Mat> frames = ShakyBurst(1);
  // A single frame has no tone to be evened out against, so colour normalisation copies it too.
  for (const bool normalize_color : {false, true}) {
    StabilizeImagesOptions options = ApplicationOptions();
    options.set_normalize_color(normalize_color);
    StabilizeFramesResult result;
    ASSERT_TRUE(StabilizeImages::StabilizeFrames(options, frames, nullptr, &result));
    EXPECT_THAT(result.selected_indices, ElementsAre(0));
    ASSERT_EQ(result.output_frames.size(), 1u) << normalize_color;
    EXPECT_EQ(cv::norm(result.output_frames[0], frames[0], cv::NORM_INF), 0) << normalize_color;
  }
}

TEST(StabilizeImages, SequenceSelectionKeepsAContinuousBurstWhole) {
  const std::vector<cvx::Mat> frames = ShakyBurst(8);
  StabilizeImagesOptions options;
  options.mutable_motion_analysis_options()->mutable_flow_options()->set_image_format(
      RegionFlowComputationOptions::FORMAT_RGBA);
  options.mutable_sequence_selection_options()->set_min_sequence_fraction(0.5f);
  options.mutable_cropper_wrapper_options()->mutable_cropper_options()->set_sharpen_output(false);
  StabilizeFramesResult result;
  ASSERT_TRUE(StabilizeImages::StabilizeFrames(options, frames, nullptr, &result));
  EXPECT_THAT(result.selected_indices, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7));
  EXPECT_FALSE(result.sequence_rejected);
  ExpectSteady(frames, result.output_frames);
}

TEST(StabilizeImages, GapsInAFrameSelectionAreBridged) {
  const std::vector<cvx::Mat> frames = ShakyBurst();
  StabilizeImagesOptions options = ApplicationOptions(/*use_frame_selection=*/true);
  // Every other frame: each kept motion and flow spans the frame skipped before it.
  options.mutable_frame_selection_options()->mutable_criteria(0)->set_sampling_rate(2);
  StabilizeFramesResult result;
  ASSERT_TRUE(StabilizeImages::StabilizeFrames(options, frames, nullptr, &result));
  ASSERT_GE(result.selected_indices.size(), 3u);
  const auto& indices = result.selected_indices;
  std::vector<cvx::Mat> kept_inputs;
  for (size_t k = 0; k < indices.size(); ++k) {
    if (k > 0 && indices[k] > indices[k - 1]) {
      EXPECT_EQ(indices[k] - indices[k - 1], 2);
    }
    kept_inputs.push_back(frames[indices[k]]);
  }
  ExpectSteady(kept_inputs, result.output_frames);
}

TEST(StabilizeImages, OutputsCanBeCappedInHeight) {
  const std::vector<cvx::Mat> frames = ShakyBurst(6);
  StabilizeImagesOptions options = ApplicationOptions();
  options.mutable_cropper_wrapper_options()->set_output_at_frame_size(false);
  options.set_max_output_height(100);
  StabilizeFramesResult result;
  ASSERT_TRUE(StabilizeImages::StabilizeFrames(options, frames, nullptr, &result));
  ASSERT_EQ(result.output_frames.size(), frames.size());
  EXPECT_EQ(result.output_frames[0].rows, 100);
  EXPECT_NEAR(result.output_frames[0].cols, 100 * 4 / 3, 2);
}

TEST(StabilizeImages, ALoopThatCannotCloseIsPlayedForwardAndBack) {
  constexpr int kShort = 8;
  const std::vector<cvx::Mat> frames = ShakyBurst(kShort);
  StabilizeImagesOptions options = ApplicationOptions(/*use_frame_selection=*/true);
  options.set_reverse_loop_fallback(true);
  auto* evaluator = options.mutable_frame_selection_options()
                        ->mutable_criteria(0)
                        ->mutable_solution_evaluator()
                        ->mutable_options()
                        ->MutableExtension(ShortClipSolutionEvaluatorOptions::ext);
  // No cost is within a negative bound; without bound levels and with no ratio too large, every
  // frame is kept.
  evaluator->set_absolute_bound(-1);
  evaluator->set_num_bound_levels(0);
  evaluator->set_max_cost_ratio(1e9f);
  StabilizeFramesResult result;
  ASSERT_TRUE(StabilizeImages::StabilizeFrames(options, frames, nullptr, &result));
  EXPECT_TRUE(result.closed_loop);
  EXPECT_THAT(result.selected_indices, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1));
  EXPECT_EQ(result.output_frames.size(), 2u * kShort - 2);
}

}  // namespace
}  // namespace video::stabilization
