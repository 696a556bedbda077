// The image converters of a face chain against OpenCV doing the same image work, both on one
// thread: histogram equalisation of a 128 x 128 face patch against equalizeHist, and the position
// correction of a 640 x 480 frame (turning the image about the face and the graph with it)
// against a bilinear warpAffine of the same rotation.

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/position_correction.h"
#include "pictor/face_toolkit/epi/section_converters.h"

namespace pictor {
namespace {

constexpr int32_t kRepeats = 50;
constexpr float kRoll = 0.3f;

eim_ByteImage Texture(int32_t width, int32_t height) {
  eim_ByteImage image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x)
      image.at(x, y) = static_cast<uint8_t>(60 + ((x * 7 + y * 13) ^ (x * y)) % 120);
  }
  return image;
}

void Equalisation() {
  const eim_ByteImage patch = Texture(128, 128);
  epi_HstEquCnv converter;
  converter.imageSectionTypeE = epi_WHOLE_IMAGE;
  converter.outImageIdE = epi_USER1;
  epi_CommonDCR carrier;
  carrier.setObject(epi_MAIN_BYTE_IMAGE, patch);
  carrier.set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO);
  const double ours = bench::Seconds([&] {
    for (int i = 0; i < kRepeats * 20; ++i) converter.in(carrier);
    bench::KeepAlive(carrier.image(epi_USER1).width());
  });

  const cv::Mat input(128, 128, CV_8UC1, const_cast<uint8_t*>(patch.data()));
  cv::Mat output(128, 128, CV_8UC1);
  const double theirs = bench::Seconds([&] {
    for (int i = 0; i < kRepeats * 20; ++i) cv::equalizeHist(input, output);
    bench::KeepAlive(output.data[0]);
  });
  bench::PrintRatio("histogram equalisation converter / OpenCV's equalizeHist", ours, theirs);
}

void PositionCorrection() {
  constexpr int32_t kWidth = 640;
  constexpr int32_t kHeight = 480;
  const eim_ByteImage frame = Texture(kWidth, kHeight);
  egp_SpatialGraph graph;
  for (int32_t i = 0; i < 20; ++i) graph.appendNode(i, {300.0f + 3 * i, 220.0f + 2 * (i % 5), 0});
  graph.principalMatE.setZRotation(kRoll);
  epi_PosCorCnv converter;
  converter.outImageIdE = epi_USER1;
  converter.outImageInfoIdE = epi_USER2;
  converter.outGraphIdE = epi_USER3;
  epi_CommonDCR carrier;
  carrier.setObject(epi_MAIN_BYTE_IMAGE, frame);
  carrier.set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO);
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, graph);
  const double ours = bench::Seconds([&] {
    for (int i = 0; i < kRepeats; ++i) converter.in(carrier);
    bench::KeepAlive(carrier.image(epi_USER1).width());
  });

  const ets_Float3DVec center = graph.center();
  const cv::Mat input(kHeight, kWidth, CV_8UC1, const_cast<uint8_t*>(frame.data()));
  cv::Mat output(kHeight, kWidth, CV_8UC1);
  const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(center.x, center.y),
                                               graph.principalAngle() * 180 / 3.14159265, 1);
  const double theirs = bench::Seconds([&] {
    for (int i = 0; i < kRepeats; ++i) {
      cv::warpAffine(input, output, turn, output.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                     cv::BORDER_REPLICATE);
    }
    bench::KeepAlive(output.data[0]);
  });
  bench::PrintRatio("position correction converter / OpenCV's warpAffine", ours, theirs);
}

}  // namespace
}  // namespace pictor

int main() {
  pictor::ebs_initToolkit();
  cv::setNumThreads(1);
  pictor::Equalisation();
  pictor::PositionCorrection();
  return 0;
}
