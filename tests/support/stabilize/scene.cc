#include "tests/support/stabilize/scene.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace video::stabilization {

cv::Mat MakeCanvas(cv::Size size, int seed) {
  cv::RNG random(seed);
  cv::Mat canvas(size, CV_8UC3, cv::Scalar::all(110));
  for (const int side : {96, 32, 12}) {
    for (int i = 0; i < size.area() / (side * side); ++i) {
      cv::Rect box;
      box.x = random.uniform(-side, size.width);
      box.y = random.uniform(-side, size.height);
      box.width = random.uniform(side / 3, side);
      box.height = random.uniform(side / 3, side);
      cv::Scalar color = cv::Scalar::all(random.uniform(50, 180));
      for (int k = 0; k < 3; ++k) color[k] += random.uniform(-20, 20);
      cv::rectangle(canvas, box, color, cv::FILLED);
    }
  }
  cv::GaussianBlur(canvas, canvas, {}, 1.0);
  return canvas;
}

cv::Mat CutFrame(const cv::Mat& canvas, const Homography& view, cv::Size size) {
  cv::Matx33f matrix = cv::Matx33f::eye();
  const auto parameters = HomographyAdapter::GetParameters(view);
  std::copy(parameters.begin(), parameters.end(), matrix.val);
  cv::Mat frame;
  cv::warpPerspective(canvas, frame, matrix, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                      cv::BORDER_REFLECT);
  return frame;
}

Homography Shift(float dx, float dy) {
  return HomographyAdapter::From(TranslationAdapter::FromParameters(dx, dy));
}

Homography ShakyView(int frame) {
  const auto wave = [frame](float speed, float amplitude) {
    return amplitude * std::sin(frame * speed);
  };
  const float scale = 1 + wave(0.5f, 0.01f);
  const float roll = wave(0.9f, 0.012f);
  return HomographyAdapter::FromParameters(scale, -roll, 50 + wave(0.3f, 20) + wave(2.1f, 2), roll,
                                           scale, 50 + wave(0.4f, 12) + wave(1.7f, 2),
                                           wave(0.7f, 4e-6f), wave(1.1f, 4e-6f));
}

Homography MotionBetween(const Homography& view, const Homography& matched_view) {
  return HomographyAdapter::Compose(HomographyAdapter::Invert(matched_view), view);
}

float Disagreement(const Homography& a, const Homography& b, cv::Size size) {
  const float w = size.width;
  const float h = size.height;
  float largest = 0;
  for (const Vector2f point : {Vector2f{0, 0}, {w, 0}, {0, h}, {w, h}, {w / 2, h / 2}}) {
    const float distance = (AsPointMap(a)(point) - AsPointMap(b)(point)).Norm();
    if (std::isnan(distance)) return INFINITY;
    largest = std::max(largest, distance);
  }
  return largest;
}

RegionFlowFeatureList GridFeatures(cv::Size size, int step, const PointMap& motion, float noise,
                                   int seed) {
  cv::RNG random(seed);
  RegionFlowFeatureList list;
  list.set_frame_width(size.width);
  list.set_frame_height(size.height);
  list.set_long_tracks(true);
  list.set_match_frame(-1);
  for (float y = step / 2; y < size.height; y += step) {
    for (float x = step / 2; x < size.width; x += step) {
      Vector2f flow = motion({x, y}) - Vector2f{x, y};
      flow.x += random.gaussian(noise);
      flow.y += random.gaussian(noise);
      RegionFlowFeature* feature = list.add_feature();
      SetFeatureMotion({x, y}, flow, feature);
      feature->set_track_id(list.feature_size() - 1);
      for (const float value : {100, 100, 100, 400, 0, 0, 400, 0, 400}) {
        feature->mutable_feature_descriptor()->add_data(value);
        feature->mutable_feature_match_descriptor()->add_data(value);
      }
    }
  }
  return list;
}

}  // namespace video::stabilization
