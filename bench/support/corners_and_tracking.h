// The yardstick of the stabiliser's benchmarks: OpenCV's bare corner detection plus pyramidal
// tracking of those corners into the previous frame, over RGB or RGBA frames.
#pragma once

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>
#include <vector>

#include "bench/support/ratio.h"

namespace bench {

inline void CornersAndTracking(const std::vector<cv::Mat>& frames) {
  cv::Mat previous;
  for (const cv::Mat& frame : frames) {
    cv::Mat grey;
    cv::cvtColor(frame, grey, frame.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
    if (!previous.empty()) {
      std::vector<cv::Point2f> corners, matches;
      std::vector<uint8_t> found;
      std::vector<float> errors;
      cv::goodFeaturesToTrack(grey, corners, 2000, 0.01, 7);
      cv::calcOpticalFlowPyrLK(grey, previous, corners, matches, found, errors, {10, 10}, 5,
                               {cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 10, 0.02});
      KeepAlive(matches);
    }
    previous = grey;
  }
}

}  // namespace bench
