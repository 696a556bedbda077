// The state behind the Java class, driven with bitmap buffers over plain images, so that the
// sanitizers see every copy between bitmaps and frames.

#include "pictor/jni/stabilize/stabilize_images_context.h"

#include <gmock/gmock.h>

#include <iterator>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>

#include "tests/support/photos/real_photos.h"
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

// A hand-held camera panning over a real photo: a steady drift of 3 pixels a frame across and 1
// down, and a jitter of 2.5 pixels either way.
std::vector<cv::Mat> PanningBurst(const std::string& photo_name, int seed) {
  const test_support::RgbaPicture photo = test_support::RealPhoto(photo_name);
  const cv::Mat scene(photo.height, photo.width, CV_8UC4, const_cast<uint8_t*>(photo.at(0, 0)));
  std::mt19937 random(seed);
  std::normal_distribution<float> jitter(0, 2.5f);
  std::vector<cv::Mat> frames;
  for (int i = 0; i < 20; ++i) {
    const float left = (scene.cols - kSize.width - 60) / 2 + 3 * i + jitter(random);
    const float top = (scene.rows - kSize.height - 20) / 2 + i + jitter(random);
    frames.push_back(CutFrame(scene, Shift(left, top), kSize));
  }
  return frames;
}

// How far each frame is seen to move from where its neighbours put it: the root mean square of
// the second differences of the track that phase correlation finds. A steady pan has none.
double Jitter(const std::vector<cv::Mat>& frames) {
  const auto middle = [](const cv::Mat& frame) {
    cv::Mat grey, real;
    cv::cvtColor(frame, grey, cv::COLOR_RGBA2GRAY);
    grey(cv::Rect(frame.cols / 8, frame.rows / 8, frame.cols * 3 / 4, frame.rows * 3 / 4))
        .convertTo(real, CV_32F);
    return real;
  };
  std::vector<cv::Point2d> steps;
  for (size_t i = 1; i < frames.size(); ++i) {
    steps.push_back(cv::phaseCorrelate(middle(frames[i - 1]), middle(frames[i])));
  }
  double squares = 0;
  for (size_t i = 1; i < steps.size(); ++i) {
    const cv::Point2d change = steps[i] - steps[i - 1];
    squares += change.dot(change);
  }
  return std::sqrt(squares / (steps.size() - 1));
}

struct Stabilized {
  std::vector<cv::Mat> outputs;
  bool has_grids = false;
};

Stabilized StabilizeInMode(std::vector<cv::Mat>& frames, bool streaming) {
  StabilizeImagesContext context;
  context.SetStreamingMode(streaming);
  for (cv::Mat& frame : frames) EXPECT_EQ(context.AddImage(Rgba(frame)), 1);
  EXPECT_TRUE(context.Stabilize());
  Stabilized result;
  for (const int index : context.selected_indices()) {
    cv::Mat output(context.output_height(), context.output_width(), CV_8UC4);
    const int position = static_cast<int>(result.outputs.size());
    EXPECT_TRUE(context.GetOutput(streaming ? index : position, Rgba(frames[index]), Rgba(output)));
    result.outputs.push_back(output);
  }
  int width = 0, height = 0, spacing = 0;
  result.has_grids = context.GetMappingGridDimensions(&width, &height, &spacing);
  return result;
}

// Each photo is a test of its own, so that the program's shards spread them over several cores.
const char* const kPanPhotos[] = {"fruits.jpg",  "building.jpg",    "baboon.jpg",       "home.jpg",
                                  "aero1.jpg",   "board.jpg",       "starry_night.jpg", "stuff.jpg",
                                  "leuvenA.jpg", "squirrel_cls.jpg"};

class PanOverRealPhoto : public testing::TestWithParam<int> {};

TEST_P(PanOverRealPhoto, IsSteadiedAlikeByBothModes) {
  const int i = GetParam();
  std::vector<cv::Mat> burst = PanningBurst(kPanPhotos[i], i);
  const double before = Jitter(burst);
  const Stabilized streamed = StabilizeInMode(burst, true);
  const Stabilized batched = StabilizeInMode(burst, false);
  ASSERT_EQ(batched.outputs.size(), streamed.outputs.size()) << kPanPhotos[i];
  for (size_t k = 0; k < streamed.outputs.size(); ++k) {
    EXPECT_EQ(cv::norm(batched.outputs[k], streamed.outputs[k], cv::NORM_INF), 0) << kPanPhotos[i];
  }
  for (const Stabilized* result : {&streamed, &batched}) {
    EXPECT_LT(Jitter(result->outputs), 0.2 * before) << kPanPhotos[i];
    EXPECT_TRUE(result->has_grids) << kPanPhotos[i];
  }
}

INSTANTIATE_TEST_SUITE_P(StabilizeImagesContext, PanOverRealPhoto,
                         testing::Range(0, static_cast<int>(std::size(kPanPhotos))),
                         [](const testing::TestParamInfo<int>& info) {
                           const std::string file = kPanPhotos[info.param];
                           return file.substr(0, file.find('.'));
                         });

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
