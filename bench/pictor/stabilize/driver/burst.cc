// A burst of 30 frames of 640 x 480 through the driver, from the first frame to the last output,
// against OpenCV's bare corners and tracking over the same frames.

#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench/support/corners_and_tracking.h"
#include "bench/support/ratio.h"
#include "pictor/stabilize/driver/stabilize_images.h"
#include "pictor/stabilize/driver/stabilize_images_options.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

const cv::Size kSize(640, 480);
constexpr int kFrames = 30;

void StabilizeBurst(const std::vector<cv::Mat>& frames) {
  StabilizeImagesOptions options;
  StabilizeImagesJniOptions(false, false, &options);
  StabilizeImages driver(options);
  for (const cv::Mat& frame : frames) driver.AddFrame(cvx::Mat::ViewOf(frame));
  int first = 0, last = 0;
  bool can_loop_close = false;
  std::vector<int> selected;
  bool closed_loop = false;
  if (!driver.StabilizeAll(&first, &last, &can_loop_close) ||
      !driver.Stabilize({}, {}, can_loop_close, &selected, &closed_loop)) {
    std::fprintf(stderr, "The burst was not stabilised.\n");
    return;
  }
  for (const int index : selected) {
    cvx::Mat output;
    driver.WarpOutputFrame(index, cvx::Mat::ViewOf(frames[index]), &output);
    bench::KeepAlive(output);
  }
}

void Run() {
  const cv::Mat canvas = MakeCanvas(kSize + cv::Size(100, 100));
  std::vector<cv::Mat> frames;
  for (int i = 0; i < kFrames; ++i) {
    cv::Mat rgba;
    cv::cvtColor(CutFrame(canvas, ShakyView(i), kSize), rgba, cv::COLOR_RGB2RGBA);
    frames.push_back(rgba);
  }
  const double seconds = bench::Seconds([&] { StabilizeBurst(frames); }, 3);
  const double yardstick = bench::Seconds([&] { bench::CornersAndTracking(frames); }, 3);
  bench::PrintRatio("burst of 30 frames / corners and tracking", seconds, yardstick, "<= 5");
}

}  // namespace
}  // namespace video::stabilization

int main() { video::stabilization::Run(); }
