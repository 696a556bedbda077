// Drawn faces that move along known paths, followed by the colour detector with tracks that move
// their graphs by Gabor jets and revise them with the detector near the graph.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vtr/trackers.h"
#include "samples/pictor/faces/face_samples.h"
#include "samples/pictor/faces/tracker_samples.h"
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

TEST(MovingFaces, KeepTheirIdsAlongTheirPathsAndAVanishedOneIsDropped) {
  vtr_initLib();
  // As a module file holds it, in either form.
  const auto tracker =
      Parse<vtr_MultiTracker>(BinaryOf(Parse<vtr_MultiTracker>(samples::SampleMultiTrackerText())));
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

  // With both faces gone the last track is dropped, and the colour detector's best window goes
  // out as no face.
  tracker.process(Frame(kFrames, {}), kFrames / 30.0, tracks);
  ASSERT_EQ(tracks.size(), 1);
  EXPECT_EQ(tracks[0].idE, vtr_MultiTracker::kNoTrack);
  EXPECT_LT(tracks[0].confE, 0);
}

}  // namespace
}  // namespace pictor
