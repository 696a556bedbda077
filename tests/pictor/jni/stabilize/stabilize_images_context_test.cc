// The state behind the Java class, driven with bitmap buffers over plain images, so that the
// sanitizers see every copy between bitmaps and frames.

#include "pictor/jni/stabilize/stabilize_images_context.h"

#include <gmock/gmock.h>

#include <opencv2/imgproc.hpp>
#include <random>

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
