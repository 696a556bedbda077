// The dynamic windows of one stream of an HMM voice: window 0 reads the static coefficients,
// the others their deltas. Window i at frame t combines frames t + left .. t + right.
//
// Text form, one window to a line: the coefficient count N, then the N coefficients, the first at
// offset -(N / 2). An odd N centres the window; an even one ends it at N / 2 - 1.
#pragma once

#include <string>
#include <vector>

#include "vocalis/framework/file/file_resource.h"

namespace speech::fenra::hmm {

struct DynamicWindow {
  int left = 0;                     // <= 0.
  int right = 0;                    // >= 0.
  std::vector<float> coefficients;  // right - left + 1 of them, from offset `left`.

  float at(int offset) const { return coefficients[offset - left]; }
  // Zero outside the window.
  float CoefficientOrZero(int offset) const {
    return offset >= left && offset <= right ? at(offset) : 0.0f;
  }
};

class DynamicWindowSet {
 public:
  // False, leaving the set empty, on a line whose count is not positive or does not match its
  // coefficients, on a coefficient that is not finite, or on a text without lines.
  bool Parse(const std::string& text);

  // The text form, which Parse reads back to "%f" precision.
  std::string ToText() const;
  bool Write(tts::FileResource& file) const;

  // Same shape, and coefficients within `tolerance`.
  bool Equals(const DynamicWindowSet& other, float tolerance) const;

  int size() const { return static_cast<int>(windows_.size()); }
  const DynamicWindow& window(int i) const { return windows_[i]; }
  int max_left_width() const { return max_left_width_; }    // The smallest left width, <= 0.
  int max_right_width() const { return max_right_width_; }  // The largest right width, >= 0.
  // The smallest left width when it is not below the largest right width, else that right
  // width: the left width is compared with its sign, so this is the largest right width. Nothing
  // sizes by it; the normal equations take the widest span, `max_span`.
  int max_width() const {
    return max_left_width_ >= max_right_width_ ? max_left_width_ : max_right_width_;
  }
  // The most frames that one window spans.
  int max_span() const;

 private:
  std::vector<DynamicWindow> windows_;
  int max_left_width_ = 0;
  int max_right_width_ = 0;
};

}  // namespace speech::fenra::hmm
