// How the stabiliser's time grows with the burst: the time per frame of a long burst of 640 x 480
// frames over that of a short one, for each stage of the driver and for the whole. Time that grows
// linearly with the burst keeps the ratio near 1; time that grows with its square makes it near
// the ratio of the lengths.

#include <algorithm>
#include <chrono>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench/support/ratio.h"
#include "pictor/stabilize/driver/stabilize_images.h"
#include "pictor/stabilize/driver/stabilize_images_options.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

const cv::Size kSize(640, 480);
constexpr int kShortBurst = 100;
constexpr int kLongBurst = 400;
// The long burst takes seconds, so it is timed fewer times.
constexpr int kShortRuns = 3;
constexpr int kLongRuns = 2;

// Seconds per frame of each stage.
struct StageTimes {
  double analysis = std::numeric_limits<double>::infinity();  // AddFrame of every frame.
  double path = std::numeric_limits<double>::infinity();      // StabilizeAll and Stabilize.
  double output = std::numeric_limits<double>::infinity();    // WarpOutputFrame of every kept one.
  double whole = std::numeric_limits<double>::infinity();
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The least time per frame of each stage over several runs of the first `count` frames.
StageTimes TimeBurst(const std::vector<cv::Mat>& frames, int count, int runs) {
  StageTimes least;
  for (int run = 0; run < runs; ++run) {
    StabilizeImagesOptions options;
    StabilizeImagesJniOptions(false, false, &options);
    StabilizeImages driver(options);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) driver.AddFrame(cvx::Mat::ViewOf(frames[i]));
    const double analysis = SecondsSince(start);

    start = std::chrono::steady_clock::now();
    int first = 0, last = 0;
    bool can_loop_close = false;
    std::vector<int> selected;
    bool closed_loop = false;
    if (!driver.StabilizeAll(&first, &last, &can_loop_close) ||
        !driver.Stabilize({}, {}, can_loop_close, &selected, &closed_loop)) {
      std::fprintf(stderr, "The burst of %d frames was not stabilised.\n", count);
      return least;
    }
    const double path = SecondsSince(start);

    start = std::chrono::steady_clock::now();
    for (const int index : selected) {
      cvx::Mat output;
      driver.WarpOutputFrame(index, cvx::Mat::ViewOf(frames[index]), &output);
      bench::KeepAlive(output);
    }
    const double output = SecondsSince(start);

    least.analysis = std::min(least.analysis, analysis / count);
    least.path = std::min(least.path, path / count);
    least.output = std::min(least.output, output / count);
    least.whole = std::min(least.whole, (analysis + path + output) / count);
  }
  return least;
}

void Run() {
  const cv::Mat canvas = MakeCanvas(kSize + cv::Size(100, 100));
  std::vector<cv::Mat> frames;
  for (int i = 0; i < kLongBurst; ++i) {
    cv::Mat rgba;
    cv::cvtColor(CutFrame(canvas, ShakyView(i), kSize), rgba, cv::COLOR_RGB2RGBA);
    frames.push_back(rgba);
  }
  const StageTimes short_burst = TimeBurst(frames, kShortBurst, kShortRuns);
  const StageTimes long_burst = TimeBurst(frames, kLongBurst, kLongRuns);
  const std::string per_frame = "per frame, " + std::to_string(kLongBurst) + " / " +
                                std::to_string(kShortBurst) + " frames: ";
  const char* const kLinear = "<= 1.25";
  bench::PrintRatio(per_frame + "whole burst", long_burst.whole, short_burst.whole, kLinear);
  bench::PrintRatio(per_frame + "motion analysis", long_burst.analysis, short_burst.analysis,
                    kLinear);
  bench::PrintRatio(per_frame + "path, crops and tone", long_burst.path, short_burst.path, kLinear);
  bench::PrintRatio(per_frame + "output frames", long_burst.output, short_burst.output, kLinear);
}

}  // namespace
}  // namespace video::stabilization

int main() { video::stabilization::Run(); }
