// The pipelines of the render chain on a 12-megapixel photo.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>

#include "bench/support/ratio.h"
#include "bench/support/vector_unit.h"
#include "pictor/pipelines/color/lookup_3d.h"
#include "pictor/pipelines/color/vignette.h"
#include "pictor/pipelines/frame/runtime.h"
#include "pictor/pipelines/frame/vector_unit.h"
#include "pictor/pipelines/geometry/affine.h"
#include "pictor/pipelines/geometry/resize_bilinear.h"
#include "pictor/pipelines/pop/local_laplacians.h"
#include "pictor/pipelines/pop/pop_blender.h"
#include "pictor/pipelines/pop/pop_details.h"
#include "tests/support/pipelines/allocation_watch.h"
#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kCurves = 10;

struct Comparison {
  std::string name;
  std::function<int()> pipeline;
  std::string yardstick_name;
  std::function<void()> yardstick;
  std::string target;
};

// Speed-ups are measured on this many threads, and ratios on every core and on one, against the
// same target.
constexpr int kSpeedUpThreads = 8;

void Report(const Comparison& comparison) {
  const int threads = static_cast<int>(std::thread::hardware_concurrency());
  const auto seconds_on = [&](int count) {
    // The pool never shrinks by itself.
    halide_shutdown_thread_pool();
    halide_set_num_threads(count);
    return bench::Seconds([&] {
      if (comparison.pipeline() != 0) std::abort();
    });
  };
  const auto yardstick_on = [&](int count) {
    cv::setNumThreads(count);
    return bench::Seconds(comparison.yardstick);
  };
  const std::string ratio = comparison.name + " / " + comparison.yardstick_name;
  const double serial = seconds_on(1);
  bench::PrintRatio(ratio, seconds_on(threads), yardstick_on(threads), comparison.target);
  bench::PrintRatio("  the same on one thread", serial, yardstick_on(1), comparison.target);
  bench::PrintRatio("  speed-up on " + std::to_string(kSpeedUpThreads) + " threads", serial,
                    seconds_on(kSpeedUpThreads), ">= 5");
}

cv::Mat PlaneOf(ByteImage& image, int c) {
  return {image.range(1).extent(), image.range(0).extent(), CV_8U, &image(0, 0, c)};
}

// Runs the comparisons whose names contain `only`, and all of them when it is empty.
void RunAll(const std::string& only) {
  const ByteImage noise = ByteImage(kWidth, kHeight).Randomize(1, 0, 30);
  ByteImage photo = ByteImage(kWidth, kHeight, 3).Generate([&](int x, int y, int c) {
    return noise(x, y) + std::abs((x * (c + 1) + y) / 9 % 440 - 220);
  });
  ByteImage result = photo;
  ByteImage smaller(kWidth * 7 / 10, kHeight * 7 / 10, 3);
  ByteImage pop = ByteImage(kWidth, kHeight, 4).Randomize(2);
  ByteImage table = ByteImage(17, 289, 3, Storage::kInterleaved).Randomize(3);
  ByteImage look = ByteImage(34, 289, 3, Storage::kInterleaved).Randomize(4);
  const cv::Matx23f tilt(0.996f, -0.087f, 140, 0.087f, 0.996f, -170);
  auto matrix = TestImage<float>(3, 2).Generate([&](int x, int y, int) { return tilt(y, x); });
  buffer_t* in = photo.buffer();
  buffer_t* out = result.buffer();

  const auto copy = [&] { std::memcpy(out->host, in->host, photo.pixels().size()); };
  const auto opencv_resize = [&] {
    for (int c : kThreeChannels) {
      cv::resize(PlaneOf(photo, c), PlaneOf(smaller, c), PlaneOf(smaller, c).size());
    }
  };
  const auto opencv_warp = [&] {
    for (int c : kThreeChannels) {
      cv::warpAffine(PlaneOf(photo, c), PlaneOf(result, c), tilt, {kWidth, kHeight},
                     cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    }
  };
  cv::Mat half;
  const auto opencv_pyramids = [&] {
    for (int curve = 0; curve < kCurves; ++curve) {
      cv::pyrDown(PlaneOf(photo, 0), half);
      cv::pyrUp(half, PlaneOf(result, 0));
    }
  };

  const Comparison comparisons[] = {
      {"colour table", [&] { return apply_3d_lookup_planar(in, table.buffer(), out); }, "memcpy",
       copy, "<= 12"},
      {"look", [&] { return apply_two_3d_lookup_planar(in, look.buffer(), 0.7f, false, out); },
       "memcpy", copy, "<= 12"},
      {"vignette", [&] { return vignette_v2_filter(in, 0.5f, 0.5f, 0.7f, out); }, "memcpy", copy,
       "<= 12"},
      {"pop blender", [&] { return pop_blender(in, pop.buffer(), 0.4f, 1, out); }, "memcpy", copy,
       "<= 12"},
      {"resize",
       [&] {
         return resize_image_bilinear(in, kWidth, kHeight, 3, smaller.range(0).extent(),
                                      smaller.range(1).extent(), 3, smaller.buffer());
       },
       "OpenCV's", opencv_resize, "<= 3"},
      {"affine", [&] { return affine(in, matrix.buffer(), out); }, "OpenCV's", opencv_warp, "<= 3"},
      {"local_laplacians_1_9",
       [&] { return local_laplacians_1_9(in, kWidth, kHeight, kCurves, 0.4f, 2, 1.5f, out); },
       "pyrDown and pyrUp of 10 planes", opencv_pyramids, "<= 3"},
  };
  for (const Comparison& comparison : comparisons) {
    if (comparison.name.find(only) != std::string::npos) Report(comparison);
  }
  if (!only.empty()) return;

  const AllocationWatch watch;
  if (pop_details(in, true, 7, 2.25f, out) != 0) std::abort();
  bench::PrintRatio("pop_details: peak bytes / input bytes", watch.peak_bytes(),
                    photo.pixels().size(), "< 4");
}

}  // namespace
}  // namespace pictor::pipelines

// An argument picks the comparisons to run, by a part of their names; a second, "avx2" or
// "baseline", keeps the pixel loops to that vector unit and those below it.
int main(int argc, char** argv) {
  using pictor::pipelines::VectorUnit;
  const std::string unit = argc > 2 ? argv[2] : "";
  if (unit == "avx2") pictor::pipelines::LimitVectorUnit(VectorUnit::kAvx2);
  if (unit == "baseline") pictor::pipelines::LimitVectorUnit(VectorUnit::kBaseline);
  bench::PrintVectorUnit();
  pictor::pipelines::RunAll(argc > 1 ? argv[1] : "");
}
