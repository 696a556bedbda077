#include "pictor/stabilize/motion/flow/frame_measures.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "pictor/stabilize/motion/support/image_ops.h"
#include "pictor/stabilize/motion/support/measure_time.h"
#include "pictor/stabilize/motion/support/statistics.h"

namespace video::stabilization {
namespace {

constexpr int kSaturatedLevel = 245;
constexpr float kScoreWithoutCorners = 1e10f;

// A measure of the image's strongest values that a few spots cannot dominate.
float TypicalTileMaximum(const cvx::Mat& image) {
  const cvx::Size tile = BlocksToCover(image.size(), {8, 8});
  std::vector<float> maxima;
  for (int y = 0; y < image.rows; y += tile.height) {
    for (int x = 0; x < image.cols; x += tile.width) {
      double maximum;
      const cvx::Rect area = cvx::Rect({x, y}, tile) & cvx::Rect({}, image.size());
      cvx::minMaxLocation(cvx::Mat::MatRegion(image, area), nullptr, &maximum);
      maxima.push_back(maximum);
    }
  }
  return SelectQuantile(&maxima, 0.75f);
}

}  // namespace

void BlurScorer::FindTexturedArea(const cvx::Mat& frame) {
  MEASURE_TIME("Computing blur score");
  response_.create(frame.size(), CV_32FC1);
  smoothed_response_.create(frame.size(), CV_32FC1);
  mask_.create(frame.size(), CV_8UC1);
  cvx::cornerMinEigenvalue(frame, response_, 3, 3);

  // The rim of a saturated area stays sharp however much the frame is blurred.
  cvx::compareWithScalar(frame, kSaturatedLevel, mask_, cv::CMP_GE);
  if (frame.rows > 5 && frame.cols > 5) {
    cvx::Mat interior = cvx::Mat::MatRegion(mask_, {2, frame.rows - 2}, {2, frame.cols - 2});
    cvx::dilate(interior, interior, cvx::Mat(5, 5, CV_8UC1));
  }
  response_.setTo(0, mask_);

  const int diameter = options_.box_filter_diam();
  cvx::boxBlur(response_, smoothed_response_, CV_32F, {diameter, diameter});
  const float threshold =
      std::max(options_.absolute_cornerness_threshold(),
               options_.relative_cornerness_threshold() * TypicalTileMaximum(smoothed_response_));
  cvx::compareWithScalar(smoothed_response_, threshold, mask_, cv::CMP_GE);
}

float BlurScorer::ComputeBlurScore(const cvx::Mat& frame) {
  FindTexturedArea(frame);
  std::vector<float> strengths;
  for (int y = 0; y < frame.rows; ++y) {
    const float* const response = response_.ptr<float>(y);
    const uint8_t* const textured = mask_.ptr<uint8_t>(y);
    for (int x = 0; x < frame.cols; ++x) {
      if (textured[x]) strengths.push_back(response[x]);
    }
  }
  const int rank = Truncate(strengths.size() * options_.response_percentile());
  // A percentile above 1 ranks past the last strength; like a percentile of 1 it finds none.
  if (rank >= static_cast<int>(strengths.size()) || strengths.empty()) return kScoreWithoutCorners;
  const float strength = SelectRank(&strengths, rank);
  return strength > 1 / kScoreWithoutCorners ? 1 / strength : kScoreWithoutCorners;
}

float ComputeVisualConsistency(const FrameTrackingData* previous, FrameTrackingData* current) {
  CHECK_EQ(previous->frame_num + 1, current->frame_num);
  const int total = previous->tiny_image.total();
  CHECK_GT(total, 0) << "Tiny image dimension set to zero.";
  current->tiny_image_difference =
      MedianAbsoluteDifference(previous->tiny_image, current->tiny_image) * (1.0f / total);
  return std::abs(previous->tiny_image_difference - current->tiny_image_difference);
}

float MedianAbsoluteDifference(const cvx::Mat& img_1, const cvx::Mat& img_2) {
  CHECK(img_1.size() == img_2.size());
  CHECK_EQ(img_1.channels(), img_2.channels());
  const int channels = img_1.channels();
  std::vector<int> sums;
  for (int y = 0; y < img_1.rows; ++y) {
    const uint8_t* a = img_1.ptr<uint8_t>(y);
    const uint8_t* b = img_2.ptr<uint8_t>(y);
    for (int x = 0; x < img_1.cols; ++x) {
      int& sum = sums.emplace_back(0);
      for (int k = 0; k < channels; ++k) sum += std::abs(*a++ - *b++);
    }
  }
  // Images without pixels have no median; they differ by nothing.
  return sums.empty() ? 0 : static_cast<float>(SelectMedian(&sums)) / channels;
}

}  // namespace video::stabilization
