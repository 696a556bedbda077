// The integral-image detector on a noisy megapixel picture with drawn faces: the integral images
// of one scale against OpenCV's, and the whole scan per megapixel against the same yardstick.

#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/vpf/sat_detector.h"
#include "samples/pictor/faces/face_samples.h"

namespace pictor {
namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 1000;

void Run() {
  cv::setNumThreads(1);
  samples::GreyImage grey(kWidth, kHeight, 90);
  for (int i = 0; i < 12; ++i)
    samples::DrawFace(grey, 60.0f + 70 * i, 40.0f + 75 * i, 1 + 0.4f * (i % 6));
  samples::AddNoise(grey, 12, 1);

  std::vector<uint32_t> sums((kWidth + 1) * (kHeight + 1));
  std::vector<uint32_t> squares(sums.size());
  const double ours = bench::Seconds([&] {
    vpf_integralImages(grey.pixels.data(), kWidth, kHeight, sums.data(), squares.data());
    bench::KeepAlive(sums.back());
  });
  const cv::Mat input(kHeight, kWidth, CV_8UC1, grey.pixels.data());
  cv::Mat cvSums, cvSquares;
  const double theirs = bench::Seconds([&] {
    cv::integral(input, cvSums, cvSquares, CV_32S, CV_64F);
    bench::KeepAlive(cvSums.data[0]);
  });
  bench::PrintRatio("integral images / OpenCV's integral", ours, theirs, "<= 2");

  const vpf_SatDetector detector =
      esm_InMemStream(samples::SampleFaceDetectorText(), esm_IO_DETECT).value<vpf_SatDetector>();
  eim_ByteImage image(kWidth, kHeight);
  std::copy(grey.pixels.begin(), grey.pixels.end(), image.data());
  vde_DetInfoArr detections;
  const double scan = bench::Seconds([&] { detector.process(image, detections); }, 3);
  const double megapixels = kWidth * kHeight / 1e6;
  bench::PrintRatio("scan per megapixel / OpenCV's integral", scan / megapixels, theirs);
}

}  // namespace
}  // namespace pictor

int main() {
  pictor::ebs_initToolkit();
  pictor::Run();
  return 0;
}
