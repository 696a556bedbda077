// The state behind the Java class, driven with bitmap buffers over plain images, so that the
// sanitizers see every copy between bitmaps and frames.

#include "pictor/jni/stabilize/stabilize_images_context.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>
#include <random>
#include <string>

#include "pictor/stabilize/driver/stabilize_images_options.h"
#include "tests/support/stabilize/real_burst.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

const cv::Size kSize(320, 240);

buffer_t Rgba(cv::Mat& image) {
  buffer_t buffer = {};
  buffer.host = image.data;
  buffer.extent[0] = image.cols;
  buffer.extent[1] = image.rows;
  buffer.extent[2] = image.channels();
  buffer.stride[0] = image.channels();
  buffer.stride[1] = static_cast<int32_t>(image.step);
  buffer.stride[2] = 1;
  buffer.elem_size = 1;
  return buffer;
}

std::vector<cv::Mat> Burst(int count, cv::Size size = kSize) {
  const cv::Mat canvas = MakeCanvas(kSize + cv::Size(80, 80));
  std::mt19937 random(3);
  std::uniform_real_distribution<float> jitter(-6, 6);
  std::vector<cv::Mat> frames;
  for (int i = 0; i < count; ++i) {
    cv::Mat rgba, resized;
    cv::cvtColor(CutFrame(canvas, Shift(40 + jitter(random), 40 + jitter(random)), kSize), rgba,
                 cv::COLOR_RGB2RGBA);
    cv::resize(rgba, resized, size);
    frames.push_back(resized);
  }
  return frames;
}

// Corners of `from` and where optical flow finds them in `to`, looked for `offset` away; only
// the corners that were found.
void TrackCorners(const cv::Mat& from, const cv::Mat& to, cv::Point2f offset,
                  std::vector<cv::Point2f>* corners, std::vector<cv::Point2f>* found) {
  cv::Mat from_grey, to_grey;
  cv::cvtColor(from, from_grey, cv::COLOR_RGBA2GRAY);
  cv::cvtColor(to, to_grey, cv::COLOR_RGBA2GRAY);
  std::vector<cv::Point2f> all, guesses;
  cv::goodFeaturesToTrack(from_grey, all, 300, 0.01, 8);
  for (const cv::Point2f& corner : all) guesses.push_back(corner + offset);
  std::vector<uchar> status;
  std::vector<float> errors;
  cv::calcOpticalFlowPyrLK(
      from_grey, to_grey, all, guesses, status, errors, cv::Size(21, 21), 3,
      cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 50, 0.001),
      cv::OPTFLOW_USE_INITIAL_FLOW);
  corners->clear();
  found->clear();
  for (size_t k = 0; k < all.size(); ++k) {
    if (!status[k]) continue;
    corners->push_back(all[k]);
    found->push_back(guesses[k]);
  }
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// How far each frame is seen to move from where its neighbours put it: the root mean square of
// the second differences of the track of the frames' contents (the median shift of their
// corners from one frame to the next). A steady pan has none.
double Jitter(const std::vector<cv::Mat>& frames) {
  std::vector<cv::Point2d> steps;
  for (size_t i = 1; i < frames.size(); ++i) {
    std::vector<cv::Point2f> corners, found;
    TrackCorners(frames[i - 1], frames[i], {}, &corners, &found);
    std::vector<double> dx, dy;
    for (size_t k = 0; k < corners.size(); ++k) {
      dx.push_back(found[k].x - corners[k].x);
      dy.push_back(found[k].y - corners[k].y);
    }
    steps.emplace_back(Median(dx), Median(dy));
  }
  double squares = 0;
  for (size_t i = 1; i < steps.size(); ++i) {
    const cv::Point2d change = steps[i] - steps[i - 1];
    squares += change.dot(change);
  }
  return std::sqrt(squares / (steps.size() - 1));
}

// How much larger the output shows its input: the median, over pairs of corners of the output
// at least 40 pixels apart, of their distance over that of the spots where they are found in
// the input.
double Zoom(const cv::Mat& output, const cv::Mat& input) {
  std::vector<cv::Point2f> corners, found;
  TrackCorners(output, input,
               cv::Point2f((input.cols - output.cols) / 2.0f, (input.rows - output.rows) / 2.0f),
               &corners, &found);
  std::vector<double> ratios;
  for (size_t i = 0; i < corners.size(); ++i) {
    for (size_t j = i + 1; j < corners.size(); ++j) {
      const double apart = cv::norm(corners[i] - corners[j]);
      if (apart >= 40) ratios.push_back(apart / cv::norm(found[i] - found[j]));
    }
  }
  return Median(ratios);
}

// The largest zoom of a burst's outputs over the smallest.
double ZoomRange(const std::vector<cv::Mat>& outputs, const std::vector<cv::Mat>& inputs) {
  double least = 1e9, most = 0;
  for (size_t k = 0; k < outputs.size(); ++k) {
    const double zoom = Zoom(outputs[k], inputs[k]);
    least = std::min(least, zoom);
    most = std::max(most, zoom);
  }
  return most / least;
}

// The mean difference of two frames, in levels a colour channel.
double MeanDifference(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat difference;
  cv::absdiff(a, b, difference);
  const cv::Scalar sums = cv::sum(difference);
  return (sums[0] + sums[1] + sums[2]) / (3.0 * a.total());
}

struct Stabilized {
  std::vector<cv::Mat> outputs;
  bool has_grids = false;
  std::vector<int> selected;
};

// Streaming: outputs of the selected indices; batch: every output frame.
Stabilized StabilizeInMode(std::vector<cv::Mat>& frames, bool streaming) {
  StabilizeImagesContext context;
  context.SetStreamingMode(streaming);
  for (cv::Mat& frame : frames) EXPECT_EQ(context.AddImage(Rgba(frame)), 1);
  EXPECT_TRUE(context.Stabilize());
  Stabilized result;
  result.selected = context.selected_indices();
  const size_t count = streaming ? result.selected.size() : frames.size();
  for (size_t k = 0; k < count; ++k) {
    cv::Mat output(context.output_height(), context.output_width(), CV_8UC4);
    const int index = streaming ? result.selected[k] : static_cast<int>(k);
    EXPECT_TRUE(context.GetOutput(index, Rgba(frames[index]), Rgba(output)));
    result.outputs.push_back(output);
  }
  int width = 0, height = 0, spacing = 0;
  result.has_grids = context.GetMappingGridDimensions(&width, &height, &spacing);
  return result;
}

std::vector<cvx::Mat> MatViews(const std::vector<cv::Mat>& images) {
  std::vector<cvx::Mat> views;
  for (const cv::Mat& image : images) views.push_back(cvx::Mat::ViewOf(image));
  return views;
}

// What the driver makes of the burst in one call, with the application's options.
StabilizeFramesResult StabilizedAllAtOnce(const std::vector<cv::Mat>& frames) {
  StabilizeImagesOptions options;
  StabilizeImagesJniOptions(false, false, &options);
  StabilizeFramesResult result;
  EXPECT_TRUE(StabilizeImages::StabilizeFrames(options, MatViews(frames), nullptr, &result));
  return result;
}

void ExpectSameFrames(const std::vector<cv::Mat>& a, const std::vector<cvx::Mat>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(cv::norm(a[k], b[k], cv::NORM_INF), 0) << k;
}

struct RealBurstCase {
  const char* name;
  const char* photo;
  int frames;
  CameraPath path;
  bool returns;  // To where it started.
  bool closes;   // The loop, in batch mode.
};

// Each burst is a test of its own, so that the program's shards spread them over several cores.
const RealBurstCase kBursts[] = {
    {"fruits_3px_pan", "fruits.jpg", 24, Pan(3, 0), false, true},
    {"orange_4px_pan", "orange.jpg", 20, Pan(4, 30), false, false},
    {"baboon_5px_pan", "baboon.jpg", 20, Pan(5, 200), false, false},
    {"home_6px_pan", "home.jpg", 24, Pan(6, 10), false, false},
    {"aero1_7px_pan", "aero1.jpg", 30, Pan(7, 0), false, false},
    {"board_3px_pan", "board.jpg", 30, Pan(3, 90), false, false},
    {"starry_night_4px_pan", "starry_night.jpg", 20, Pan(4, 135), false, false},
    {"stuff_5px_pan", "stuff.jpg", 24, Pan(5, 300), false, false},
    {"leuvenA_6px_pan", "leuvenA.jpg", 20, Pan(6, 180), false, false},
    {"squirrel_cls_7px_pan", "squirrel_cls.jpg", 24, Pan(7, 45), false, false},
    // Short pans: like the 3 px pan above, their way back fits the continuity bounds over the
    // whole burst, so the loop closes.
    {"stuff_5px_short_pan", "stuff.jpg", 8, Pan(5, 300), false, true},
    {"board_3px_short_pan", "board.jpg", 14, Pan(3, 90), false, true},
    {"aero1_7px_short_pan", "aero1.jpg", 6, Pan(7, 0), false, true},
    {"fruits_circle", "fruits.jpg", 24, Circle(25), true, true},
    {"messi5_there_and_back", "messi5.jpg", 30, ThereAndBack(60, 0), true, true},
    {"baboon_circle", "baboon.jpg", 30, Circle(20), true, true},
    {"home_there_and_back", "home.jpg", 24, ThereAndBack(45, 20), true, true},
    {"aero1_circle", "aero1.jpg", 20, Circle(25), true, true},
    {"board_there_and_back", "board.jpg", 24, ThereAndBack(50, 90), true, true},
    {"starry_night_circle", "starry_night.jpg", 30, Circle(30), true, true},
    {"stuff_there_and_back", "stuff.jpg", 30, ThereAndBack(70, 160), true, true},
    {"leuvenA_circle", "leuvenA.jpg", 24, Circle(15), true, true},
    {"squirrel_cls_there_and_back", "squirrel_cls.jpg", 20, ThereAndBack(40, 300), true, true},
};

class RealBurstTest : public testing::TestWithParam<RealBurstCase> {};

// Batch mode hands back what the driver makes of a burst in one call (as the test below shows),
// which closes the loop when the way from the last frame back to the first, measured on the
// features the two share, is continuous over the whole burst. A burst that returns to its start
// is closed, so that its last output leads into its first as one output leads into the next. So
// is a pan short enough for its way back to fit the bounds: its path is bent back to its start,
// and its figures are only printed. A pan left open comes out as it does in streaming mode.
TEST_P(RealBurstTest, IsClosedInBatchModeWhenItsWayBackIsContinuous) {
  const RealBurstCase& burst = GetParam();
  std::vector<cv::Mat> frames =
      RealBurst(burst.photo, kSize, burst.frames, burst.path, burst.frames);
  const StabilizeFramesResult batched = StabilizedAllAtOnce(frames);
  EXPECT_EQ(batched.closed_loop, burst.closes);
  std::vector<cv::Mat> outputs(batched.output_frames.begin(), batched.output_frames.end());
  ASSERT_EQ(outputs.size(), frames.size());
  if (!burst.closes) {
    const Stabilized streamed = StabilizeInMode(frames, true);
    EXPECT_TRUE(streamed.has_grids);
    ExpectSameFrames(streamed.outputs, batched.output_frames);
  }
  double neighbours = 0;
  for (size_t k = 1; k < outputs.size(); ++k) {
    neighbours += MeanDifference(outputs[k - 1], outputs[k]) / (outputs.size() - 1);
  }
  const double join = MeanDifference(outputs.back(), outputs.front());
  const double before = Jitter(frames);
  const double after = Jitter(outputs);
  const double zoom = ZoomRange(outputs, frames);
  std::printf(
      "%s: jitter %.2f -> %.2f (%.1f %% removed), zoom range %.4f, last to first %.2f, "
      "neighbours %.2f\n",
      burst.name, before, after, 100 * (1 - after / before), zoom, join, neighbours);
  if (burst.returns) {
    EXPECT_LT(join, 1.5 * neighbours);
  }
  if (!burst.closes) {
    EXPECT_LT(after, 0.05 * before);
    EXPECT_LT(zoom, 1.01);
  }
}

INSTANTIATE_TEST_SUITE_P(StabilizeImagesContext, RealBurstTest, testing::ValuesIn(kBursts),
                         [](const testing::TestParamInfo<RealBurstCase>& info) {
                           return info.param.name;
                         });

// A burst made to loop: twelve frames round a circle of 25 pixels. Batch mode hands back just
// what the driver makes of it in one call.
TEST(StabilizeImagesContext, ABatchBurstIsStabilizedAsInOneCall) {
  std::vector<cv::Mat> burst = RealBurst("fruits.jpg", kSize, 12, Circle(25), 12);
  const Stabilized batched = StabilizeInMode(burst, false);
  const StabilizeFramesResult all_at_once = StabilizedAllAtOnce(burst);
  EXPECT_TRUE(all_at_once.closed_loop);
  ExpectSameFrames(batched.outputs, all_at_once.output_frames);
  // Nothing but the frames: no indices, no grids.
  EXPECT_TRUE(batched.selected.empty());
  EXPECT_FALSE(batched.has_grids);
}

// Nothing reads the ratio, so only a value outside [0, 1] is refused, NaN not.
TEST(StabilizeImagesContext, RefusesOnlyASelectedFrameRatioOutsideTheUnitRange) {
  const struct {
    float ratio;
    bool refused;
  } kCases[] = {{-0.1f, true}, {1.5f, true}, {0.0f, false}, {1.0f, false}, {NAN, false}};
  for (const auto& c : kCases) {
    StabilizeImagesContext context;
    testing::internal::CaptureStderr();
    context.SetSelectedFrameRatio(c.ratio);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("Ratio out of bound.") != std::string::npos, c.refused) << c.ratio;
  }
}

TEST(StabilizeImagesContext, OutputsFillBitmapsOfTheOutputSizeOnly) {
  for (const bool streaming : {true, false}) {
    StabilizeImagesContext context;
    context.SetStreamingMode(streaming);
    std::vector<cv::Mat> frames = Burst(6);
    std::vector<cv::Mat> small = Burst(1, kSize / 2);
    for (cv::Mat& frame : frames) ASSERT_EQ(context.AddImage(Rgba(frame)), 1);
    ASSERT_EQ(context.AddImage(Rgba(small[0])), 1);  // Resized to the burst's size.
    ASSERT_TRUE(context.Stabilize());

    cv::Mat output(context.output_height(), context.output_width(), CV_8UC4);
    cv::Mat taller(context.output_height() + 2, context.output_width(), CV_8UC4);
    const int index = 2;
    EXPECT_TRUE(context.GetOutput(index, Rgba(frames[index]), Rgba(output)));
    EXPECT_FALSE(context.GetOutput(index, Rgba(frames[index]), Rgba(taller)));
    EXPECT_FALSE(context.GetOutput(-1, Rgba(frames[0]), Rgba(output)));
    EXPECT_FALSE(context.GetOutput(7, Rgba(frames[0]), Rgba(output)));
    // The last frame came small, and is taken again at any size.
    EXPECT_TRUE(context.GetOutput(6, Rgba(streaming ? small[0] : frames[0]), Rgba(output)));
  }
}

TEST(StabilizeImagesContext, GridsGoOnlyIntoBuffersThatHoldThem) {
  StabilizeImagesContext context;
  std::vector<cv::Mat> frames = Burst(5);
  for (cv::Mat& frame : frames) context.AddImage(Rgba(frame));
  ASSERT_TRUE(context.Stabilize());
  int width = 0, height = 0, spacing = 0;
  ASSERT_TRUE(context.GetMappingGridDimensions(&width, &height, &spacing));
  const int bytes = width * height * 4;
  std::vector<uint8_t> buffer(bytes + 1, 0xAB);
  EXPECT_FALSE(context.GetMappingGrid(1, buffer.data(), bytes - 1));
  EXPECT_EQ(buffer[0], 0xAB);
  EXPECT_TRUE(context.GetMappingGrid(1, buffer.data(), bytes));
  EXPECT_EQ(buffer[bytes], 0xAB);
  EXPECT_FALSE(context.GetMappingGrid(9, buffer.data(), bytes));
}

// The grids of a streaming burst stay readable until the next burst's first frame, whatever the
// mode is set to in between; a batch burst has none.
TEST(StabilizeImagesContext, GridsLastUntilTheNextBurstBegins) {
  StabilizeImagesContext context;
  std::vector<cv::Mat> frames = Burst(5);
  for (cv::Mat& frame : frames) context.AddImage(Rgba(frame));
  ASSERT_TRUE(context.Stabilize());
  int width = 0, height = 0, spacing = 0;
  ASSERT_TRUE(context.GetMappingGridDimensions(&width, &height, &spacing));
  std::vector<uint8_t> grid(width * height * 4);
  ASSERT_TRUE(context.GetMappingGrid(1, grid.data(), grid.size()));

  context.ClearImages();
  context.SetStreamingMode(false);
  int later_width = 0, later_height = 0, later_spacing = 0;
  EXPECT_TRUE(context.GetMappingGridDimensions(&later_width, &later_height, &later_spacing));
  EXPECT_EQ(later_width, width);
  EXPECT_EQ(later_height, height);
  EXPECT_EQ(later_spacing, spacing);
  std::vector<uint8_t> later_grid(grid.size());
  EXPECT_TRUE(context.GetMappingGrid(1, later_grid.data(), later_grid.size()));
  EXPECT_EQ(later_grid, grid);

  ASSERT_EQ(context.AddImage(Rgba(frames[0])), 1);
  EXPECT_FALSE(context.GetMappingGridDimensions(&width, &height, &spacing));
  EXPECT_FALSE(context.GetMappingGrid(1, grid.data(), grid.size()));
}

TEST(StabilizeImagesContext, ADebugBurstOfOneFrameCannotFillItsOutput) {
  StabilizeImagesContext context;
  context.SetDebugMode(true);
  std::vector<cv::Mat> frames = Burst(1);
  ASSERT_EQ(context.AddImage(Rgba(frames[0])), 1);
  ASSERT_TRUE(context.Stabilize());
  cv::Mat output(context.output_height(), context.output_width(), CV_8UC4);
  EXPECT_EQ(output.rows, 2 * kSize.height);
  EXPECT_FALSE(context.GetOutput(0, Rgba(frames[0]), Rgba(output)));
  int width = 0, height = 0, spacing = 0;
  EXPECT_FALSE(context.GetMappingGridDimensions(&width, &height, &spacing));
}

}  // namespace
}  // namespace video::stabilization
