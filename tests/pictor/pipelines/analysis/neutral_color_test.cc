#include "pictor/pipelines/analysis/neutral_color.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "pictor/pipelines/analysis/white_balance/chroma_histograms.h"
#include "pictor/pipelines/analysis/white_balance/filter_response.h"
#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using Floats = TestImage<float>;

double Linear(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// With a model that passes the histogram of colours through unchanged.
std::vector<float> NeutralColor(ByteImage photo) {
  Floats model(128, 128, 2);
  model(0, 0, 0) = 1;
  Floats color(3);
  EXPECT_EQ(kelvra_editing_algorithms_awb_compute_neutral_color_filter(
                photo.buffer(), model.buffer(), color.buffer()),
            0);
  return color.pixels();
}

void MakeWorking(ByteImage photo, WorkingImage& working) {
  Input<uint8_t> argument("photo", photo.buffer());
  argument.Needs({photo.range(0), photo.range(1), kThreeChannels});
  ASSERT_EQ(MakeWorkingImage(argument, working), 0);
}

TEST(NeutralColor, AFlatTintYieldsItsOwnChroma) {
  for (Rgb tint : {Rgb{200, 170, 120}, Rgb{70, 90, 130}}) {
    const auto color = NeutralColor(ByteImage(45, 31, 3, Storage::kInterleaved).FillColor(tint));
    for (int c : {0, 2}) {
      EXPECT_NEAR(std::log(Linear(color[c]) / Linear(color[1])),
                  std::log(Linear(tint[c] / 255.0) / Linear(tint[1] / 255.0)), 0.06);
    }
  }
}

TEST(NeutralColor, GrayGivesMidGrayAndAClippedPhotoTheFirstBin) {
  EXPECT_THAT(NeutralColor(ByteImage(9, 9, 4).Fill(77)), ::testing::Each(FloatNear(0.5f, 1e-4f)));
  EXPECT_THAT(NeutralColor(ByteImage(9, 9, 3).FillColor({255, 9, 9})),
              ElementsAre(0.99999994f, 0.0f, 0.99999994f));
}

// Rows that run backwards through memory are sized like any other buffer: a negative stride
// product passes, however far it reaches. The output with four channels then stops the call
// before any pixel is read.
TEST(NeutralColor, ANegativeStrideProductPassesTheSizeCheck) {
  uint8_t pixel = 0;
  float weight = 0;
  const auto descriptor = [](void* host, int elem_size, std::array<int32_t, 3> extent,
                             std::array<int32_t, 3> stride) {
    buffer_t b = {};
    b.host = static_cast<uint8_t*>(host);
    b.elem_size = elem_size;
    for (int d = 0; d < 3; ++d) {
      b.extent[d] = extent[d];
      b.stride[d] = stride[d];
    }
    return b;
  };
  const struct {
    buffer_t image, model;
  } cases[] = {
      {descriptor(&pixel, 1, {100, 30000, 3}, {3, -100000, 1}),
       descriptor(&weight, 4, {128, 128, 2}, {1, 128, 16384})},
      {descriptor(&pixel, 1, {4, 4, 3}, {3, 12, 1}),
       descriptor(&weight, 4, {128, 128, 2}, {1, -20000000, 16384})},
  };
  for (auto known : cases) {
    float color[4];
    buffer_t output = descriptor(color, 4, {4, 0, 0}, {1, 0, 0});
    EXPECT_EQ(kelvra_editing_algorithms_awb_compute_neutral_color_filter(&known.image, &known.model,
                                                                         &output),
              kExplicitBoundsTooSmall);
  }
}

TEST(WorkingImage, CoversTheCentresOfThePhotosOuterPixels) {
  const struct {
    ByteImage photo;
    Interval columns, rows;
  } cases[] = {{ByteImage(320, 240, 3), {0, 319}, {0, 239}},
               {ByteImage(16, 16, 3), {8, 268}, {8, 268}},
               {ByteImage(640, 480, 3).MoveTo(3, 5), {1, 321}, {2, 242}},
               {ByteImage(100, 60, 3).MoveTo(10, 20), {37, 391}, {73, 284}}};
  for (const auto& known : cases) {
    WorkingImage working;
    MakeWorking(known.photo, working);
    EXPECT_EQ(working.columns, known.columns);
    EXPECT_EQ(working.rows, known.rows);
  }
}

TEST(WorkingImage, AveragesBoxesAndMarksThoseWithAClippedPixel) {
  ByteImage photo =
      ByteImage(640, 480, 3).Generate([](int x, int y, int) { return (x + y) % 2 ? 100 : 140; });
  photo(21, 40, 2) = 255;
  WorkingImage working;
  MakeWorking(photo, working);
  EXPECT_NEAR(working.lin_camera_rgb(50, 50, 1), Linear(120 / 255.0), 1e-4);
  for (int y : {19, 20, 21}) {
    for (int x : {9, 10, 11}) EXPECT_EQ(working.valid_pixel(x, y), x != 10 || y != 20);
  }
}

TEST(ChromaHistograms, WeighColorsByBrightnessAndBinContrastApart) {
  // A checkerboard whose red changes twice, and whose blue half as much as its green.
  const float colors[2][3] = {{0.1f, 0.1f, 0.1f}, {0.9f, 0.5f, 0.3f}};
  WorkingImage working = {{0, 7}, {0, 7}};
  ASSERT_EQ(working.lin_camera_rgb.Allocate("rgb", {{0, 7}, {0, 7}, kThreeChannels}), 0);
  ASSERT_EQ(working.valid_pixel.Allocate("valid", {{0, 7}, {0, 7}}), 0);
  for (int i = 0; i < 64; ++i) {
    working.valid_pixel(i % 8, i / 8) = 1;
    for (int c : kThreeChannels)
      working.lin_camera_rgb(i % 8, i / 8, c) = colors[(i + i / 8) % 2][c];
  }
  Stage<float> histograms;
  ASSERT_EQ(MakeChromaHistograms(working, histograms), 0);
  const auto bin = [](double ratio) { return 64 + int(std::lround(32 * std::log(ratio))); };
  const double dark = std::sqrt(0.1), bright = std::pow(0.9 * 0.5 * 0.3, 1.0 / 6);
  EXPECT_NEAR(histograms(64, 64, 0), 32 * std::sqrt(dark / (dark + bright)), 1e-3);
  EXPECT_NEAR(histograms(bin(5 / 9.0), bin(5 / 3.0), 0), 32 * std::sqrt(bright / (dark + bright)),
              1e-3);
  EXPECT_NEAR(histograms(bin(0.5), bin(2), 1), 32, 1e-3);
}

View<const float> ViewOf(const Floats& planes) {
  return {planes.pixels().data(), {{}, {1, 128, 128 * 128}}};
}

TEST(FilterResponse, EqualsTheDirectCircularConvolution) {
  const Floats histograms = Floats(128, 128, 2).Randomize(1, 0, 3);
  const Floats filters = Floats(128, 128, 2).Randomize(2, -4, 4);
  Stage<float> response;
  ASSERT_EQ(MakeFilterResponse(ViewOf(histograms), ViewOf(filters), response), 0);
  for (auto [x, y] : {std::pair{0, 0}, {127, 3}, {40, 101}}) {
    double sum = 0;
    for (int t : {0, 1}) {
      for (int j : kChromaBins) {
        for (int i : kChromaBins)
          sum += histograms(i, j, t) * filters((x - i) & 127, (y - j) & 127, t);
      }
    }
    EXPECT_NEAR(response(x, y), sum, 0.05);
  }
}

TEST(FilterResponse, TheLowestColumnAndThenRowWinsATie) {
  Floats response(128, 128);
  response(7, 2) = response(3, 20) = response(3, 10) = 5;
  response(1, 1) = NAN;
  const ChromaBins peak = FindPeak(ViewOf(response));
  EXPECT_EQ(std::pair(peak.u, peak.v), std::pair(3, 10));
}

}  // namespace
}  // namespace pictor::pipelines
