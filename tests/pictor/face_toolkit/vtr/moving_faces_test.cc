// Drawn faces that move along known paths, followed by the colour detector with tracks that move
// their graphs by Gabor jets and revise them with the detector near the graph.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vcf/precision_detector.h"
#include "pictor/face_toolkit/vtr/gabor_flow.h"
#include "pictor/face_toolkit/vtr/scan_revisor.h"
#include "pictor/face_toolkit/vtr/track.h"
#include "pictor/face_toolkit/vtr/trackers.h"
#include "samples/pictor/faces/colour_face_samples.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

constexpr float kScale = 2;  // the drawn faces' size over the 24 x 24 model window
constexpr int kWidth = 200;
constexpr int kHeight = 120;

// Where a face's window starts in frame f, moving by (dx, dy) per frame.
struct Path {
  float x, y, dx, dy;
  float left(int frame) const { return x + dx * frame; }
  float top(int frame) const { return y + dy * frame; }
  // The eyes lie at (7, 9) and (17, 9) of the window.
  float leftEyeX(int frame) const { return left(frame) + 7 * kScale; }
  float eyeY(int frame) const { return top(frame) + 9 * kScale; }
};

eim_SegmLCByteImage Frame(int frame, std::initializer_list<Path> faces) {
  samples::GreyImage grey(kWidth, kHeight, 90);
  for (const Path& path : faces) samples::DrawFace(grey, path.left(frame), path.top(frame), kScale);
  samples::AddNoise(grey, 6, 17 + frame);
  eim_ByteImage luma(grey.width, grey.height);
  std::copy(grey.pixels.begin(), grey.pixels.end(), luma.data());
  return eim_SegmLCByteImage(luma);
}

egp_SpatialGraph EyeGraph() {
  egp_SpatialGraph graph;
  graph.appendNode(0, {7, 9, 0});
  graph.appendNode(1, {17, 9, 0});
  return graph;
}

// Jets at the eyes, the bridge of the nose, the mouth and the cheeks of a face whose eyes lie
// 20 pixels apart in a 64 x 64 work image.
vtr_GaborFlow Flow() {
  vtr_GaborFlow flow;
  flow.gaborParamE.createKArr(3, 8, M_PI / 2, 1 / std::sqrt(2.0), 2 * M_PI, 3);
  flow.refGraphE = EyeGraph();
  flow.refDistanceE.set(0, 1, 20);
  flow.workWidthE = 64;
  flow.yOffsE = 0;
  for (float y : {26.0f, 32.0f, 40.0f, 50.0f}) {
    for (float x : {20.0f, 26.0f, 32.0f, 38.0f, 44.0f}) flow.initClusterE.append({x, y});
  }
  flow.dispIterationsE = 2;
  flow.simThrE = 0.6f;
  flow.confOffsetE = -0.3f;  // a face that is gone leaves jets of about this similarity
  return flow;
}

vtr_StdTrack Track() {
  vtr_StdTrack track;
  vtr_ScanRevisor revisor;
  // Around the whole face, whose window centre lies 6 pixels below the eyes.
  revisor.regionE.scaleE = 6;
  revisor.regionE.offsetE = {0, 0.1f};
  revisor.sizeRatioE = 2;
  revisor.rollRangeE = 30;
  track.revisorE = revisor;
  track.flowE = Flow();
  track.graphSimThrE = {0.9f, 0.9f};
  track.revisionIntE = {0.2f, 0.2f};
  return track;
}

vtr_MultiTracker Tracker() {
  vtr_MultiTracker tracker;
  tracker.detectorE = Parse<vcf_PrecisionDetector>(samples::SampleColourDetectorText());
  tracker.trackE = Track();
  tracker.matchGraphSimThrE = 0.5f;
  tracker.identityGraphSimThrE = 0.9f;
  tracker.detectionIntE = {0.5f, 0.5f};
  tracker.setRange(12, 40);
  tracker.setRollRange(-15, 30);
  return tracker;
}

TEST(MovingFaces, KeepTheirIdsAlongTheirPathsAndAVanishedOneIsDropped) {
  vtr_initLib();
  // As a module file holds it, in either form.
  const auto tracker =
      Parse<vtr_MultiTracker>(BinaryOf(Parse<vtr_MultiTracker>(TextOf(Tracker()))));
  const Path right{20, 30, 2, 0.5f};
  const Path left{130, 40, -2, 0};
  std::map<int, const Path*> pathOfId;
  vde_TrackInfoArr tracks;
  constexpr int kFrames = 20;
  constexpr int kVanishes = 14;  // the left-moving face is gone from this frame on
  for (int frame = 0; frame < kFrames; ++frame) {
    const auto image = frame < kVanishes ? Frame(frame, {right, left}) : Frame(frame, {right});
    tracker.process(image, frame / 30.0, tracks);
    ASSERT_EQ(tracks.size(), frame < kVanishes ? 2 : 1) << "frame " << frame;
    for (int i = 0; i < tracks.size(); ++i) {
      const egp_SpatialGraph& graph = tracks[i].graphE;
      const float eyeX = graph.findNode(0)->posE.x;
      // Each id keeps to the path on which it was born.
      const Path* nearest =
          std::fabs(eyeX - right.leftEyeX(frame)) < std::fabs(eyeX - left.leftEyeX(frame)) ? &right
                                                                                           : &left;
      const auto [entry, born] = pathOfId.emplace(tracks[i].idE, nearest);
      EXPECT_EQ(entry->second, nearest) << "frame " << frame << " id " << tracks[i].idE;
      EXPECT_NEAR(eyeX, nearest->leftEyeX(frame), 3) << "frame " << frame;
      EXPECT_NEAR(graph.findNode(0)->posE.y, nearest->eyeY(frame), 3) << "frame " << frame;
      EXPECT_GT(tracks[i].confE, 0);
    }
  }
  EXPECT_EQ(pathOfId.size(), 2u);
  EXPECT_EQ(pathOfId.at(tracks[0].idE), &right);
}

}  // namespace
}  // namespace pictor
