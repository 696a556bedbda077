#include "tests/support/real_photos/real_photos.h"

#include <algorithm>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

namespace test_support {
namespace {

constexpr const char* kOpencvPhotos = "/usr/share/doc/opencv-doc/examples/data/";
constexpr const char* kImagingPhotos = "/usr/lib/python3/dist-packages/skimage/data/";

}  // namespace

std::vector<std::string> PhotosWithPeople() {
  return {std::string(kImagingPhotos) + "astronaut.png", std::string(kOpencvPhotos) + "messi5.jpg",
          std::string(kOpencvPhotos) + "basketball1.png",
          std::string(kOpencvPhotos) + "basketball2.png"};
}

std::vector<std::string> PhotosWithoutPeople() {
  std::vector<std::string> photos;
  for (const char* name : {"fruits.jpg", "building.jpg", "home.jpg", "baboon.jpg", "aero1.jpg",
                           "butterfly.jpg", "orange.jpg", "apple.jpg", "HappyFish.jpg"}) {
    photos.push_back(std::string(kOpencvPhotos) + name);
  }
  // Not the coins, which bear heads.
  for (const char* name : {"coffee.png", "chelsea.png", "rocket.jpg", "motorcycle_left.png",
                           "hubble_deep_field.jpg"}) {
    photos.push_back(std::string(kImagingPhotos) + name);
  }
  return photos;
}

RgbPhoto ReadRgbPhoto(const std::string& path) {
  const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
  RgbPhoto photo;
  if (bgr.empty()) return photo;
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  photo.width = rgb.cols;
  photo.height = rgb.rows;
  photo.rgb.assign(rgb.data, rgb.data + rgb.total() * 3);
  return photo;
}

float IntersectionOverUnion(const Box& a, const Box& b) {
  const float width = std::min(a.x2, b.x2) - std::max(a.x1, b.x1);
  const float height = std::min(a.y2, b.y2) - std::max(a.y1, b.y1);
  if (width <= 0 || height <= 0) return 0;
  const float common = width * height;
  const float all = (a.x2 - a.x1) * (a.y2 - a.y1) + (b.x2 - b.x1) * (b.y2 - b.y1) - common;
  return common / all;
}

std::vector<Box> CascadeFaces(const std::string& cascade, const RgbPhoto& photo, int min_size,
                              double scale_step, int min_neighbours) {
  cv::CascadeClassifier classifier(cascade);
  const cv::Mat rgb(photo.height, photo.width, CV_8UC3, const_cast<uint8_t*>(photo.rgb.data()));
  cv::Mat grey;
  cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
  std::vector<cv::Rect> found;
  classifier.detectMultiScale(grey, found, scale_step, min_neighbours, 0,
                              cv::Size(min_size, min_size));
  std::vector<Box> boxes;
  for (const cv::Rect& r : found) {
    boxes.push_back({static_cast<float>(r.x), static_cast<float>(r.y),
                     static_cast<float>(r.x + r.width), static_cast<float>(r.y + r.height)});
  }
  return boxes;
}

}  // namespace test_support
