// Motion analysis of 640 x 480 frames against OpenCV's bare corners and tracking with the same
// settings, and its memory over a long stream.

#include <vector>

#include "bench/support/corners_and_tracking.h"
#include "bench/support/ratio.h"
#include "pictor/stabilize/motion/motion_analysis.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

const cv::Size kSize(640, 480);
constexpr int kFrames = 32;

// Runs through the frames `passes` times, forward and back, and drops the results.
void Analyze(MotionAnalysisOptions::AnalysisPolicy policy, const std::vector<cv::Mat>& frames,
             int passes = 1) {
  MotionAnalysisOptions options;
  options.set_analysis_policy(policy);
  MotionAnalysis analysis(options, kSize.width, kSize.height);
  for (int i = 0; i < passes * kFrames; ++i) {
    const bool back = i / kFrames % 2 == 1;
    analysis.AddFrame(frames[back ? kFrames - 1 - i % kFrames : i % kFrames], i);
    analysis.GetResults(false);
  }
  analysis.GetResults(true);
}

void Run() {
  const cv::Mat canvas = MakeCanvas(kSize + cv::Size(100, 100));
  std::vector<cv::Mat> frames;
  for (int i = 0; i < kFrames; ++i) frames.push_back(CutFrame(canvas, ShakyView(i), kSize));

  const std::pair<const char*, MotionAnalysisOptions::AnalysisPolicy> policies[] = {
      {"default", MotionAnalysisOptions::ANALYSIS_POLICY_AS_CONFIGURED},
      {"low resolution", MotionAnalysisOptions::ANALYSIS_POLICY_LOW_RESOLUTION}};
  for (const auto& [name, policy] : policies) {
    const double seconds = bench::Seconds([&, policy = policy] { Analyze(policy, frames); });
    // Second, because in a fresh process it would mostly measure the growing of the heap.
    const double yardstick = bench::Seconds([&] { bench::CornersAndTracking(frames); });
    bench::PrintRatio(std::string("analysis, ") + name + " / corners and tracking",
                      seconds / kFrames, yardstick / kFrames, "<= 3");
  }

  for (const auto& [name, policy] : policies) {
    Analyze(policy, frames, 2);
    const double short_stream = bench::PeakResidentBytes();
    Analyze(policy, frames, 20);
    bench::PrintRatio(std::string("peak memory, ") + name + ", 640 frames / 64 frames",
                      bench::PeakResidentBytes(), short_stream, "about 1");
  }
}

}  // namespace
}  // namespace video::stabilization

int main() { video::stabilization::Run(); }
