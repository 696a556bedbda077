// The filtered warp that cuts face patches, against OpenCV's bilinear warpAffine of the same
// transform into the same size, both on one thread. The transform turns and shrinks a 640 x 480
// photo into a 320 x 240 patch; without the pyramid both do the same work per pixel.

#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/eim/filter_warp.h"

namespace pictor {
namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kRepeats = 50;

void Run() {
  cv::setNumThreads(1);
  eim_ByteImage source;
  source.size(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x)
      source.at(x, y) = static_cast<uint8_t>((x * 7 + y * 13) ^ (x * y));
  }
  const float angle = 0.3f;
  const float scale = 0.6f;
  ets_Float2DMat mat;
  mat.m[0][0] = scale * std::cos(angle);
  mat.m[0][1] = -scale * std::sin(angle);
  mat.m[1][0] = scale * std::sin(angle);
  mat.m[1][1] = scale * std::cos(angle);
  const ets_Float2DAlt transform(ets_Float2DVec(-20, -60), mat);

  eim_ByteImage patch;
  ebs_ByteArr buffer;
  const double ours = bench::Seconds([&] {
    for (int i = 0; i < kRepeats; ++i) {
      eim_filterWarpInterpolation(patch, source, transform, kWidth / 2, kHeight / 2, buffer, 0);
    }
    bench::KeepAlive(patch.data()[0]);
  });
  const double pyramid = bench::Seconds([&] {
    for (int i = 0; i < kRepeats; ++i) {
      eim_filterWarpInterpolation(patch, source, transform, kWidth / 2, kHeight / 2, buffer, 1.0f);
    }
    bench::KeepAlive(patch.data()[0]);
  });

  const cv::Mat input(kHeight, kWidth, CV_8UC1, source.data());
  cv::Mat output(kHeight / 2, kWidth / 2, CV_8UC1);
  const cv::Matx23f forward(mat.m[0][0], mat.m[0][1], -20, mat.m[1][0], mat.m[1][1], -60);
  const double theirs = bench::Seconds([&] {
    for (int i = 0; i < kRepeats; ++i) {
      cv::warpAffine(input, output, forward, output.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    }
    bench::KeepAlive(output.data[0]);
  });
  bench::PrintRatio("filtered warp / OpenCV's warpAffine", ours, theirs, "<= 3");
  bench::PrintRatio("filtered warp with pyramid / OpenCV's warpAffine", pyramid, theirs);
}

}  // namespace
}  // namespace pictor

int main() {
  pictor::Run();
  return 0;
}
