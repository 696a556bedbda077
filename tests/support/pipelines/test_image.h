// Images that own their pixels, for calling pipelines from tests and benchmarks.
#pragma once

#include <algorithm>
#include <array>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "pictor/pipelines/frame/buffer.h"
#include "pictor/pipelines/frame/interval.h"

namespace pictor::pipelines {

enum class Storage { kPlanar, kRowPlanar, kInterleaved };

// Holds exactly the elements that its descriptor describes, so a sanitizer sees any overrun.
template <class T>
class TestImage {
 public:
  explicit TestImage(int width, int height = 1, int channels = 1,
                     Storage storage = Storage::kPlanar)
      : pixels_(size_t(width) * height * channels) {
    std::array<int, 3> stride = {1, width, width * height};
    if (storage == Storage::kRowPlanar) stride = {1, width * channels, width};
    if (storage == Storage::kInterleaved) stride = {channels, width * channels, 1};
    buffer_ = {0, nullptr, {width, height, channels, 1}, {stride[0], stride[1], stride[2], 1}};
    buffer_.elem_size = sizeof(T);
  }

  TestImage& MoveTo(int x, int y, int c = 0) {
    buffer_.min[0] = x;
    buffer_.min[1] = y;
    buffer_.min[2] = c;
    return *this;
  }

  // Sets each element to value(x, y, c).
  template <class Function>
  TestImage& Generate(Function value) {
    for (int c : range(2)) {
      for (int y : range(1)) {
        for (int x : range(0)) (*this)(x, y, c) = static_cast<T>(value(x, y, c));
      }
    }
    return *this;
  }
  TestImage& Fill(T value) {
    std::fill(pixels_.begin(), pixels_.end(), value);
    return *this;
  }
  TestImage& FillColor(std::array<int, 3> color) {
    return Generate([&](int, int, int c) { return color[c]; });
  }
  TestImage& Randomize(unsigned seed, int lowest = 0, int highest = 255) {
    std::mt19937 random(seed);
    const unsigned count = highest - lowest + 1;
    return Generate([&](int, int, int) { return lowest + static_cast<int>(random() % count); });
  }

  buffer_t* buffer() {
    buffer_.host = reinterpret_cast<uint8_t*>(pixels_.data());
    return &buffer_;
  }
  Interval range(int d) const { return Interval::Sized(buffer_.min[d], buffer_.extent[d]); }
  const std::vector<T>& pixels() const { return pixels_; }

  T& operator()(int x, int y = 0, int c = 0) { return pixels_[Index(x, y, c)]; }
  T operator()(int x, int y = 0, int c = 0) const { return pixels_[Index(x, y, c)]; }
  // The element nearest to the coordinates: the image with its edges repeated.
  T Clamped(int x, int y, int c = 0) const {
    return (*this)(range(0).Clamp(x), range(1).Clamp(y), range(2).Clamp(c));
  }
  std::array<int, 3> Color(int x, int y) const {
    return {(*this)(x, y, 0), (*this)(x, y, 1), (*this)(x, y, 2)};
  }

  // Describes the first element that is not expected(x, y, c); empty when there is none.
  template <class Function>
  std::string Mismatch(Function expected) const {
    using std::to_string;
    for (int c : range(2)) {
      for (int y : range(1)) {
        for (int x : range(0)) {
          const auto wanted = expected(x, y, c);
          if ((*this)(x, y, c) == wanted) continue;
          return "(" + to_string(x) + ", " + to_string(y) + ", " + to_string(c) + ") is " +
                 to_string((*this)(x, y, c)) + ", not " + to_string(wanted);
        }
      }
    }
    return "";
  }

 private:
  size_t Index(int x, int y, int c) const {
    return size_t(x - buffer_.min[0]) * buffer_.stride[0] +
           size_t(y - buffer_.min[1]) * buffer_.stride[1] +
           size_t(c - buffer_.min[2]) * buffer_.stride[2];
  }

  std::vector<T> pixels_;
  buffer_t buffer_;
};

using ByteImage = TestImage<uint8_t>;
using Rgb = std::array<int, 3>;

// A bounds query that declares the given region.
inline buffer_t QueryOf(std::initializer_list<Interval> region) {
  buffer_t query = {};
  int d = 0;
  for (Interval range : region) {
    query.min[d] = range.first;
    query.extent[d++] = range.extent();
  }
  return query;
}

// The region of a descriptor, as in "0..15 x -3..4".
inline std::string RegionOf(const buffer_t& buffer) {
  std::string text;
  for (int d = 0; d < 4 && buffer.extent[d] != 0; ++d) {
    text += (d > 0 ? " x " : "") + std::to_string(buffer.min[d]) + ".." +
            std::to_string(buffer.min[d] + buffer.extent[d] - 1);
  }
  return text;
}

// (a * (255 - weight) + b * weight) / 255, rounded: the blend of the pipelines, written plainly.
inline int PlainBlend(int a, int b, int weight) {
  return (a * (255 - weight) + b * weight + 127) / 255;
}

}  // namespace pictor::pipelines
