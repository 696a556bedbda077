// The bit-image detector on a noisy megapixel picture with drawn faces: the whole scan per
// megapixel against a box blur of the picture with OpenCV, the same amount of neighbourhood
// arithmetic that one bit image needs.

#include <opencv2/imgproc.hpp>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/pictor/face_toolkit/vbf/pattern_detector.h"

namespace pictor {
namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 1000;

void Run() {
  cv::setNumThreads(1);
  samples::GreyImage grey(kWidth, kHeight, 90);
  for (int i = 0; i < 12; ++i)
    samples::DrawFace(grey, 60.0f + 70 * i, 40.0f + 75 * i, 1 + 0.4f * (i % 6));
  samples::AddNoise(grey, 3, 1);

  const cv::Mat input(kHeight, kWidth, CV_8UC1, grey.pixels.data());
  cv::Mat blurred;
  const double yardstick = bench::Seconds([&] {
    cv::boxFilter(input, blurred, CV_16U, cv::Size(5, 5), cv::Point(-1, -1), false);
    bench::KeepAlive(blurred.data[0]);
  });

  const vbf_ScanDetector detector = vbf_testing::PatternDetector();
  const eim_ByteImage image = vbf_testing::ToImage(grey);
  ets_Float3DVecArr uls;
  ebs_FloatArr activities;
  const double scan = bench::Seconds([&] { detector.process(image, uls, activities); }, 3);
  const double megapixels = kWidth * kHeight / 1e6;
  bench::PrintRatio("bit scan per megapixel / OpenCV's 5 x 5 box sum", scan / megapixels,
                    yardstick);
}

}  // namespace
}  // namespace pictor

int main() {
  pictor::ebs_initToolkit();
  pictor::Run();
  return 0;
}
