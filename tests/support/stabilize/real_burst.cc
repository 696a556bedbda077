#include "tests/support/stabilize/real_burst.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <random>

#include "tests/support/photos/real_photos.h"
#include "tests/support/stabilize/scene.h"

namespace video::stabilization {
namespace {

constexpr float kPi = static_cast<float>(CV_PI);

cv::Point2f Direction(float degrees) {
  const float angle = degrees * kPi / 180;
  return {std::cos(angle), std::sin(angle)};
}

}  // namespace

CameraPath Pan(float step, float degrees) {
  const cv::Point2f direction = Direction(degrees);
  return [=](int i, int) { return step * i * direction; };
}

CameraPath Circle(float radius) {
  return [=](int i, int count) {
    const float angle = 2 * kPi * i / count;
    return radius * cv::Point2f(std::cos(angle) - 1, std::sin(angle));
  };
}

CameraPath ThereAndBack(float reach, float degrees) {
  const cv::Point2f direction = Direction(degrees);
  return
      [=](int i, int count) { return reach * (1 - std::cos(2 * kPi * i / count)) / 2 * direction; };
}

std::vector<cv::Mat> RealBurst(const std::string& photo_name, cv::Size size, int count,
                               const CameraPath& path, int seed) {
  const test_support::RgbaPicture photo = test_support::RealPhoto(photo_name);
  cv::Mat scene(photo.height, photo.width, CV_8UC4, const_cast<uint8_t*>(photo.at(0, 0)));
  std::vector<cv::Point2f> points;
  for (int i = 0; i < count; ++i) points.push_back(path(i, count));
  const cv::Rect2f reach = cv::boundingRect(points);
  constexpr float kMargin = 16;
  const float enlarge = std::max({1.0f, (size.width + reach.width + 2 * kMargin) / scene.cols,
                                  (size.height + reach.height + 2 * kMargin) / scene.rows});
  if (enlarge > 1) cv::resize(scene.clone(), scene, {}, enlarge, enlarge, cv::INTER_CUBIC);
  const cv::Point2f origin((scene.cols - size.width - reach.width) / 2 - reach.x,
                           (scene.rows - size.height - reach.height) / 2 - reach.y);
  std::mt19937 random(seed);
  std::normal_distribution<float> jitter(0, 2.5f);
  std::vector<cv::Mat> frames;
  for (const cv::Point2f& point : points) {
    const float left = origin.x + point.x + jitter(random);
    const float top = origin.y + point.y + jitter(random);
    frames.push_back(CutFrame(scene, Shift(left, top), size));
  }
  return frames;
}

}  // namespace video::stabilization
