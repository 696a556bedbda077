// Local features on an 800 x 600 grey picture: its integral images against OpenCV's, a box
// cascade evaluated at every window position, and the channel detector over all its scales, in
// windows per second, against the same yardstick.

#include <algorithm>
#include <cstdio>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/collections/strings.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vcf/rect_shapes.h"
#include "pictor/face_toolkit/vlf/channel_detector.h"
#include "pictor/face_toolkit/vlf/patch.h"
#include "pictor/face_toolkit/vlf/rect_feature.h"

namespace pictor {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A 24 x 24 cascade of 10 stages of 20 atoms each, every pattern in turn, whose thresholds let
// a few windows in a hundred through all stages, as a trained detector's first cascade does.
vlf_CompactRectFeature Cascade() {
  std::mt19937 random(1);
  vlf_CompactRectFeature feature;
  feature.patchWidthE = feature.patchHeightE = 24;
  feature.invAreaE = 1.0f / (24 * 24);
  feature.minVarianceE = 1;
  for (int32_t stage = 0; stage < 10; ++stage) {
    for (int32_t i = 0; i < 20; ++i) {
      vlf_CompactRectData atom;
      atom.type = static_cast<uint8_t>((stage * 20 + i) % vlf_CompactRectData::kTypes);
      const vcf_RectShape& shape = vcf_rectShape(atom.type);
      atom.w = static_cast<uint8_t>(1 + random() % (24 / shape.cols));
      atom.h = static_cast<uint8_t>(1 + random() % (24 / shape.rows));
      atom.x = static_cast<uint8_t>(random() % (25 - shape.cols * atom.w));
      atom.y = static_cast<uint8_t>(random() % (25 - shape.rows * atom.h));
      atom.argWeight = 1;
      atom.argOffset = 8 << 24;
      atom.actShift = 10;
      for (int32_t k = 0; k < 16; ++k) atom.actArr[k] = static_cast<int8_t>(k - 8);
      feature.atomsE.push_back(atom);
    }
    feature.stageSizeArrE.append(20);
    feature.rejThrArrE.append(-0.12f * (stage + 1));
  }
  feature.resetActiveStages();
  feature.checkIntegrity();
  return feature;
}

// The windows that the detector's grid visits: every position at every scale, for grid step 1.
int64_t GridWindows(const eim_ByteImage& image, const vlf_ScanParams& params) {
  vlf_ScanPyramid pyramid;
  pyramid.start(image, params, "vlf_ChannelDetector");
  int64_t windows = 0;
  do {
    const eim_ByteImage& work = pyramid.workImage();
    windows += int64_t{std::max(work.width() - params.windowWidth + 1, 0)} *
               std::max(work.height() - params.windowHeight + 1, 0);
  } while (pyramid.nextScale());
  return windows;
}

// One main channel of the cascade, no prescan, every window of every scale from 1 by 1.2.
void BenchDetector(const eim_ByteImage& image, const vlf_CompactRectFeature& cascade,
                   double yardstick) {
  vlf_ChannelDetector detector;
  detector.patchSizeE = {24, 24};
  detector.scaleStepE = 1.2f;
  detector.overlapThrE = 0.3f;
  detector.rollRefinementE = false;
  vlf_CompactRectFeature channel = cascade;
  vlf_Specs specs = channel.specs();
  specs.transDevE = 0.5f;  // grid step 1
  channel.specs(specs);
  ebs_ObjectList group;
  group.append(ebs_ObjectRef(ebs_StringObj(ebs_String("front"))));
  group.append(ebs_ObjectRef(channel));
  detector.featureListE.append(ebs_ObjectRef(group));
  ebs_StringListObj instruction;
  instruction.listE.append("front");
  instruction.listE.append("reference;");
  detector.channelInstructionsE.append(ebs_ObjectRef(instruction));

  vlf_ScanParams params;
  params.windowWidth = params.windowHeight = 24;
  params.scaleStep = 1.2f;
  const int64_t windows = GridWindows(image, params);
  vde_DetInfoArr found;
  const double detect = bench::Seconds([&] { detector.process(image, ets_IntRect(), found); }, 3);
  bench::KeepAlive(found.size());
  std::printf("channel detector: %.3g windows per second over %lld windows of all scales\n",
              windows / detect, static_cast<long long>(windows));
  bench::PrintRatio("channel detector on 800 x 600 / OpenCV's integral images", detect, yardstick);
}

void Run() {
  cv::setNumThreads(1);
  std::mt19937 random(3);
  eim_ByteImage image(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      image.row(y)[x] = static_cast<uint8_t>((x * 7 + y * 3) % 200 + random() % 56);
    }
  }
  const cv::Mat plane(kHeight, kWidth, CV_8UC1, image.data());
  cv::Mat cvSums, cvSquares;
  const double theirs = bench::Seconds(
      [&] {
        cv::integral(plane, cvSums, cvSquares, CV_32S, CV_64F);
        bench::KeepAlive(cvSums.data[0]);
      },
      20);

  eim_IntImage sums, squares;
  const double ours = bench::Seconds(
      [&] {
        vlf_integralImages(image, sums, squares);
        bench::KeepAlive(sums.data()[1]);
      },
      20);
  bench::PrintRatio("integral images of 800 x 600 / OpenCV's", ours, theirs);

  const vlf_CompactRectFeature cascade = Cascade();
  vlf_Patch patch;
  patch.setSize(vlf_PatchSize(24, 24), image, sums, squares);
  const int64_t windows = int64_t{kWidth - 23} * (kHeight - 23);
  int64_t passed = 0;
  const double scan = bench::Seconds(
      [&] {
        passed = 0;
        for (int32_t y = 0; y + 24 <= kHeight; ++y) {
          for (int32_t x = 0; x + 24 <= kWidth; ++x) {
            patch.place(x, y, image, sums, squares);
            vlf_Opinion opinion;
            passed += cascade.process(patch, opinion) == vlf_kPassed;
          }
        }
      },
      3);
  bench::KeepAlive(passed);
  std::printf("%.3g windows per second, %.1f%% of them passing all 10 stages\n", windows / scan,
              100.0 * passed / windows);
  bench::PrintRatio("every 24 x 24 window of 800 x 600 / OpenCV's integral images", scan, theirs);

  BenchDetector(image, cascade, theirs);
}

}  // namespace
}  // namespace pictor

int main() {
  pictor::ebs_initToolkit();
  pictor::Run();
  return 0;
}
