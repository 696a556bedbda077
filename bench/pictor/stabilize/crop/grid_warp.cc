// Warping a 640 x 480 frame through its mapping grid, against OpenCV's bare remap of the same
// frame through ready-made tables. Both run on one thread: the cropper spreads whole frames over
// the cores, so the cost of one frame on one core is what counts.

#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench/support/ratio.h"
#include "pictor/stabilize/crop/wobble_suppression.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

const cv::Size kSize(640, 480);
constexpr int kFrames = 16;
constexpr int kRepeats = 8;

void Run() {
  cv::setNumThreads(1);
  const cv::Mat frame = MakeCanvas(kSize);
  WobbleSuppressionOptions options;
  options.set_enable_displacements(false);
  WobbleSuppression wobble(options, kSize.width, kSize.height);
  wobble.SetOutputSize(kSize.width, kSize.height);
  std::vector<CropTransform> crops(kFrames);
  std::vector<AffineModel> lower;
  std::vector<Homography> homographies;
  for (int i = 0; i < kFrames; ++i) {
    *crops[i].mutable_transform() = HomographyAdapter::From(
        AffineAdapter::FromParameters(2 * i, i, 1, 0.001f * i, -0.001f * i, 1));
    lower.push_back(AffineAdapter::FromParameters(1, 0.5f, 1, 0, 0, 1));
    homographies.push_back(ShakyView(i));
  }
  crops.front().set_clip_boundary(true);
  crops.back().set_clip_boundary(true);
  wobble.InitializeFromMotionModels(crops, 0.8f, 0.8f, lower, homographies, nullptr, nullptr);

  const cvx::Mat input = cvx::Mat::ViewOf(frame);
  cvx::Mat output(kSize.height, kSize.width, CV_8UC3);
  const double grid_seconds = bench::Seconds([&] {
    for (int r = 0; r < kRepeats; ++r) {
      for (int f = 0; f < kFrames; ++f) wobble.CropWithSuppressedWobble(f, input, false, &output);
    }
  });

  std::vector<cvx::Mat> map_x(kFrames, cvx::Mat(kSize.height, kSize.width, CV_32FC1));
  std::vector<cvx::Mat> map_y(kFrames, cvx::Mat(kSize.height, kSize.width, CV_32FC1));
  for (int f = 0; f < kFrames; ++f) {
    map_x[f] = cvx::Mat(kSize.height, kSize.width, CV_32FC1);
    map_y[f] = cvx::Mat(kSize.height, kSize.width, CV_32FC1);
    wobble.BuildRemapMaps(wobble.GetMappingGrid(f), &map_x[f], &map_y[f]);
  }
  cv::Mat bare(kSize, CV_8UC3);
  const double remap_seconds = bench::Seconds([&] {
    for (int r = 0; r < kRepeats; ++r) {
      for (int f = 0; f < kFrames; ++f) {
        cv::remap(frame, bare, map_x[f], map_y[f], cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
      }
    }
    bench::KeepAlive(bare);
  });
  bench::PrintRatio("grid warp / bare remap", grid_seconds, remap_seconds, "<= 2");
}

}  // namespace
}  // namespace video::stabilization

int main() { video::stabilization::Run(); }
