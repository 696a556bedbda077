// The camera path of 30 frames of 640 x 480 against the motion analysis of the same frames.

#include <vector>

#include "bench/support/ratio.h"
#include "pictor/stabilize/motion/motion_analysis.h"
#include "pictor/stabilize/path/stabilizer.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

const cv::Size kSize(640, 480);
constexpr int kFrames = 30;

std::vector<CameraMotion> Analyze(const std::vector<cv::Mat>& frames) {
  MotionAnalysis analysis(MotionAnalysisOptions(), kSize.width, kSize.height);
  MotionAnalysis::Results<CameraMotion> motions;
  for (int i = 0; i < kFrames; ++i) {
    analysis.AddFrame(frames[i], i * 33333);
    analysis.GetResults(false, nullptr, &motions);
  }
  analysis.GetResults(true, nullptr, &motions);
  std::vector<CameraMotion> result;
  for (const auto& motion : motions) result.push_back(*motion);
  return result;
}

void Stabilize(const std::vector<CameraMotion>& motions) {
  StabilizerOptions options;
  options.set_clip_size(-1);
  Stabilizer stabilizer(options, kSize.width, kSize.height);
  for (const CameraMotion& motion : motions) stabilizer.AddCameraMotion(motion);
  std::vector<std::unique_ptr<CropTransform>> crops;
  std::vector<std::unique_ptr<StabilizedCameraPathFrame>> path_frames;
  stabilizer.ProcessFrames(true, &crops, &path_frames, nullptr);
  bench::KeepAlive(crops);
}

void Run() {
  const cv::Mat canvas = MakeCanvas(kSize + cv::Size(100, 100));
  std::vector<cv::Mat> frames;
  for (int i = 0; i < kFrames; ++i) frames.push_back(CutFrame(canvas, ShakyView(i), kSize));
  std::vector<CameraMotion> motions;
  const double analysis = bench::Seconds([&] { motions = Analyze(frames); });
  const double path = bench::Seconds([&] { Stabilize(motions); });
  bench::PrintRatio("camera path / motion analysis, 30 frames", path, analysis, "< 1");
}

}  // namespace
}  // namespace video::stabilization

int main() { video::stabilization::Run(); }
