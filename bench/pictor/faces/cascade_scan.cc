// The detector made from the trained frontal-face cascade against the trained tool's own detector
// with the same cascade, both on one thread over real photos, every scale from the window's size
// up in steps of 1.1: time per megapixel, side by side.

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <vector>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/vpf/sat_detector.h"
#include "samples/pictor/faces/cascade_modules.h"
#include "tests/support/real_photos/real_photos.h"

namespace pictor {
namespace {

struct Photo {
  cv::Mat grey;
  eim_ByteImage image;
};

std::vector<Photo> Photos() {
  std::vector<Photo> photos;
  for (const std::string& path : test_support::PhotosWithPeople()) {
    const test_support::RgbPhoto rgb = test_support::ReadRgbPhoto(path);
    if (rgb.width == 0) continue;
    const cv::Mat colour(rgb.height, rgb.width, CV_8UC3, const_cast<uint8_t*>(rgb.rgb.data()));
    Photo photo{cv::Mat(), eim_ByteImage(rgb.width, rgb.height)};
    cv::cvtColor(colour, photo.grey, cv::COLOR_RGB2GRAY);
    for (int y = 0; y < rgb.height; ++y) {
      std::copy_n(photo.grey.ptr<uint8_t>(y), rgb.width,
                  photo.image.data() + static_cast<size_t>(y) * rgb.width);
    }
    photos.push_back(std::move(photo));
  }
  return photos;
}

void Run() {
  cv::setNumThreads(1);
  const std::vector<Photo> photos = Photos();
  double megapixels = 0;
  for (const Photo& photo : photos) megapixels += photo.grey.total() / 1e6;

  const samples::TrainedCascade cascade =
      samples::ReadTrainedCascade(samples::FrontalFaceCascadePath());
  const vpf_SatDetector detector =
      esm_InMemStream(samples::CascadeFaceDetectorText(cascade), esm_IO_DETECT)
          .value<vpf_SatDetector>();
  vde_DetInfoArr detections;
  const double ours = bench::Seconds([&] {
    for (const Photo& photo : photos) detector.process(photo.image, detections);
    bench::KeepAlive(detections);
  });

  cv::CascadeClassifier trained(samples::FrontalFaceCascadePath());
  std::vector<cv::Rect> faces;
  const double theirs = bench::Seconds([&] {
    for (const Photo& photo : photos) trained.detectMultiScale(photo.grey, faces, 1.1, 3);
    bench::KeepAlive(faces);
  });
  bench::PrintRatio("converted cascade per megapixel / OpenCV's detectMultiScale",
                    ours / megapixels, theirs / megapixels);
}

}  // namespace
}  // namespace pictor

int main() {
  pictor::ebs_initToolkit();
  pictor::Run();
  return 0;
}
