#include "pictor/pipelines/analysis/neutral_color.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

#include "pictor/pipelines/analysis/white_balance/chroma_histograms.h"
#include "pictor/pipelines/analysis/white_balance/column_transforms.h"
#include "pictor/pipelines/analysis/white_balance/filter_response.h"
#include "tests/support/pipelines/loop_watch.h"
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

// Each histogram and each filter plane gets its own forward transform of 16 column tasks, and the
// inverse transform one loop of 16, after the working image's bands.
TEST(FilterResponse, TransformsEachPlaneInALoopOfItsOwn) {
  const Floats histograms = Floats(128, 128, 2).Randomize(1, 0, 3);
  const Floats filters = Floats(128, 128, 2).Randomize(2, -4, 4);
  Stage<float> response;
  const LoopWatch loops;
  ASSERT_EQ(MakeFilterResponse(ViewOf(histograms), ViewOf(filters), response), 0);
  EXPECT_THAT(loops.task_counts(), ElementsAre(16, 16, 16, 16, 16));
}

using Spectrum = std::vector<std::complex<double>>;

// The transform of 128 values, e^(sign 2 pi i n k / 128), in double.
Spectrum DirectTransform(const Spectrum& values, int sign) {
  Spectrum result(128);
  for (int k = 0; k < 128; ++k) {
    for (int n = 0; n < 128; ++n)
      result[k] += values[n] * std::polar(1.0, sign * 2 * M_PI * n * k / 128);
  }
  return result;
}

// Runs every task of a column transform, as the pipeline does.
template <class Closure>
void RunTasks(int (*task)(void*, int, uint8_t*), Closure closure) {
  for (int t = 0; t < kColumnTransformTasks; ++t)
    ASSERT_EQ(task(nullptr, t, reinterpret_cast<uint8_t*>(&closure)), 0);
}

TEST(ColumnTransforms, ForwardGivesTwiceTheSpectrumOfEachRealColumn) {
  // Column 0 is 1 in row 0, column 9 is 1 in row 16, the others random.
  Floats plane = Floats(128, 128).Randomize(3, -4, 4);
  for (int y : kChromaBins) plane(0, y) = plane(9, y) = 0;
  plane(0, 0) = 1;
  plane(9, 16) = 1;
  Floats real(128, 65), imaginary(128, 65);
  const Twiddles twiddles = ForwardTwiddles();
  RunTasks(forward_column_transform_task,
           ForwardColumnClosure{plane.pixels().data(), 128, &real(0, 0), &imaginary(0, 0), 128,
                                &twiddles});
  for (int k = 0; k <= 64; ++k) {
    EXPECT_EQ(real(0, k), 2.0f);
    EXPECT_EQ(imaginary(0, k), 0.0f);
    const std::complex<double> shifted = 2.0 * std::polar(1.0, -2 * M_PI * 16 * k / 128);
    EXPECT_NEAR(real(9, k), shifted.real(), 1e-6);
    EXPECT_NEAR(imaginary(9, k), shifted.imag(), 1e-6);
  }
  for (int x : {3, 64, 127}) {
    Spectrum column(128);
    for (int y : kChromaBins) column[y] = plane(x, y);
    const Spectrum expected = DirectTransform(column, -1);
    for (int k = 0; k <= 64; ++k) {
      EXPECT_NEAR(real(x, k), 2 * expected[k].real(), 1e-4) << x << " " << k;
      EXPECT_NEAR(imaginary(x, k), 2 * expected[k].imag(), 1e-4) << x << " " << k;
    }
  }
}

TEST(ColumnTransforms, InverseCarriesTheScaleOfTheWholeInverse) {
  Floats real = Floats(64, 128).Randomize(4, -1, 1);
  Floats imaginary = Floats(64, 128).Randomize(5, -1, 1);
  for (int y : kChromaBins) real(0, y) = imaginary(0, y) = 0;
  real(0, 0) = 1;
  Floats result_real(64, 128), result_imaginary(64, 128);
  const Twiddles twiddles = InverseTwiddles(1.0f / 16384);
  RunTasks(inverse_column_transform_task,
           InverseColumnClosure{&real(0, 0), &imaginary(0, 0), 64, &result_real(0, 0),
                                &result_imaginary(0, 0), 64, &twiddles});
  for (int k : kChromaBins) {
    EXPECT_EQ(result_real(0, k), 1.0f / 16384);
    EXPECT_EQ(result_imaginary(0, k), 0.0f);
  }
  for (int x : {1, 35, 63}) {
    Spectrum column(128);
    for (int y : kChromaBins) column[y] = {real(x, y), imaginary(x, y)};
    const Spectrum expected = DirectTransform(column, 1);
    for (int k : kChromaBins) {
      EXPECT_NEAR(result_real(x, k), expected[k].real() / 16384, 1e-8) << x << " " << k;
      EXPECT_NEAR(result_imaginary(x, k), expected[k].imag() / 16384, 1e-8) << x << " " << k;
    }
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
