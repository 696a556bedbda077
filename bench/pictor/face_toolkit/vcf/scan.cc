// The colour detector on a noisy megapixel picture with drawn faces: building one scale's
// three-channel tile with its integral images, and the whole scan per megapixel, against OpenCV's
// integral images (sums and squares) of the same three-channel picture.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/vcf/precision_detector.h"
#include "samples/pictor/faces/colour_face_samples.h"
#include "samples/pictor/faces/face_samples.h"

namespace pictor {
namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 1000;

void Run() {
  cv::setNumThreads(1);
  samples::GreyImage grey(kWidth, kHeight, 90);
  for (int i = 0; i < 12; ++i) {
    samples::DrawFace(grey, 60.0f + 70 * i, 40.0f + 75 * i, 1 + 0.4f * (i % 6));
  }
  samples::AddNoise(grey, 12, 1);
  eim_ByteImage luma(kWidth, kHeight);
  std::copy(grey.pixels.begin(), grey.pixels.end(), luma.data());
  const eim_SegmLCByteImage picture(luma);
  const double megapixels = kWidth * kHeight / 1e6;

  const cv::Mat lumaPlane(kHeight, kWidth, CV_8UC1, grey.pixels.data());
  const cv::Mat neutral(kHeight, kWidth, CV_8UC1, cv::Scalar(128));
  cv::Mat input;
  cv::merge(std::vector<cv::Mat>{lumaPlane, neutral, neutral}, input);
  cv::Mat cvSums, cvSquares;
  const double theirs = bench::Seconds(
      [&] {
        cv::integral(input, cvSums, cvSquares, CV_32S, CV_64F);
        bench::KeepAlive(cvSums.data[0]);
      },
      20);

  vcf_Image3C tile;
  vcf_Integrals integrals;
  const double build = bench::Seconds([&] {
    tile.create(picture, 0, ets_Int2DVec(0, 0), ets_IntRect(0, 0, kWidth, kHeight), 1, vcf_YUV0, 0);
    tile.integrate(integrals);
    bench::KeepAlive(integrals.lin.back());
  });
  bench::PrintRatio("tile and integrals at scale 1 / OpenCV's colour integrals", build, theirs);

  const auto detector = esm_InMemStream(samples::SampleColourDetectorText(), esm_IO_DETECT)
                            .value<vcf_PrecisionDetector>();
  vde_DetInfoArr detections;
  const double scan =
      bench::Seconds([&] { detector.process(picture, ets_IntRect(), detections); }, 3);
  bench::PrintRatio("colour scan per megapixel / OpenCV's colour integrals", scan / megapixels,
                    theirs);
}

}  // namespace
}  // namespace pictor

int main() {
  pictor::ebs_initToolkit();
  pictor::Run();
  return 0;
}
