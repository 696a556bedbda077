// Following two drawn faces through a 320 x 240 video: the multi tracker's cost per frame once it
// follows them (Gabor flow every frame, revisions and fresh detections at their intervals), and
// the Gabor flow of one face alone, against the colour detector's scan of the whole frame, which
// is what a tracker without flow would pay every frame.

#include <vector>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vtr/gabor_flow.h"
#include "pictor/face_toolkit/vtr/track.h"
#include "pictor/face_toolkit/vtr/trackers.h"
#include "samples/pictor/faces/face_samples.h"
#include "samples/pictor/faces/tracker_samples.h"

namespace pictor {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 60;  // two seconds

// Two faces of scale 2 crossing the frame, one a little lower than the other.
eim_SegmLCByteImage Frame(int frame) {
  samples::GreyImage grey(kWidth, kHeight, 90);
  samples::DrawFace(grey, 20.0f + 3 * frame, 40, 2);
  samples::DrawFace(grey, 250.0f - 3 * frame, 120 + 0.5f * frame, 2);
  samples::AddNoise(grey, 6, 5 + frame);
  eim_ByteImage luma(kWidth, kHeight);
  std::copy(grey.pixels.begin(), grey.pixels.end(), luma.data());
  return eim_SegmLCByteImage(luma);
}

void Run() {
  vtr_initLib();
  std::vector<eim_SegmLCByteImage> frames;
  for (int frame = 0; frame < kFrames; ++frame) frames.push_back(Frame(frame));
  auto tracker =
      esm_InMemStream(samples::SampleMultiTrackerText(), esm_IO_DETECT).value<vtr_MultiTracker>();
  const auto& detector = tracker.detectorE.object<vde_Detector>();

  vde_DetInfoArr detections;
  const double scan = bench::Seconds(
      [&] {
        for (const auto& frame : frames) detector.process(frame, ets_IntRect(), detections);
      },
      3);

  vde_TrackInfoArr tracks;
  int followed = 0;
  const double tracking = bench::Seconds(
      [&] {
        tracker.reset();
        for (int frame = 0; frame < kFrames; ++frame) {
          followed += tracker.process(frames[frame], frame / 30.0, tracks);
        }
      },
      3);
  bench::KeepAlive(followed);
  bench::PrintRatio("multi tracker, two faces, per frame / colour scan of the frame",
                    tracking / kFrames, scan / kFrames);

  // The flow of the first face alone, from the graph that the tracker placed on it.
  tracker.reset();
  tracker.process(frames[0], 0, tracks);
  auto flow = tracker.trackE.object<vtr_StdTrack>().flowE.object<vtr_GaborFlow>();
  egp_SpatialGraph graph = tracks[0].graphE;
  const double flowing = bench::Seconds(
      [&] {
        flow.init(frames[0], tracks[0].graphE);
        for (int frame = 1; frame < kFrames; ++frame) flow.process(frames[frame], graph);
      },
      3);
  bench::PrintRatio("Gabor flow of one face per frame / colour scan of the frame",
                    flowing / (kFrames - 1), scan / kFrames);
}

}  // namespace
}  // namespace pictor

int main() {
  pictor::ebs_initToolkit();
  pictor::Run();
  return 0;
}
