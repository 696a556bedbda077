// Interpolation in a table of points: by straight lines or by a natural cubic spline.
//
// The tables are borrowed and must outlive the interpolator. Outside them the end values hold. An
// interpolator remembers its last segment, which makes slowly moving arguments cheap but ties it to
// one thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace speech::fenra {

// The table and the search for a segment. T is float or double.
template <typename T>
class InterpolatorBase {
 public:
  // False, after an error line, unless x rises strictly; the interpolator must not be used then.
  bool Initialize(const T* x, const T* y, int size);
  bool Initialize(const std::vector<T>& x, const std::vector<T>& y);

  bool initialized() const { return initialized_; }

 protected:
  static bool HaveSameSize(const std::vector<T>& x_data, const std::vector<T>& y_data);

  // Returns on_segment(i) for the segment [x_[i], x_[i + 1]] that holds `x`, or an end value.
  template <typename OnSegment>
  T Evaluate(T x, OnSegment on_segment) {
    // An empty table passes the order check but has no first point to read: it gives 0.
    if (size_ == 0) return 0;
    const int last = size_ - 1;
    const int current = segment_;
    if (x <= x_[current]) {
      if (current > 0 && x >= x_[current - 1]) return on_segment(segment_ = current - 1);
      if (x > x_[0]) return on_segment(segment_ = FindSegment(x, 0, current));
      segment_ = 0;
      return y_[0];
    }
    if (last == 0) return y_[0];
    if (!(x > x_[current + 1])) return on_segment(current);
    if (current + 2 <= last && x <= x_[current + 2]) return on_segment(segment_ = current + 1);
    if (x < x_[last]) return on_segment(segment_ = FindSegment(x, current, last));
    segment_ = last - 1;
    return y_[last];
  }

  bool initialized_ = false;
  const T* x_ = nullptr;
  const T* y_ = nullptr;
  int size_ = 0;

 private:
  int FindSegment(T x, int low, int high) const;

  int segment_ = 0;
};

extern template class InterpolatorBase<float>;
extern template class InterpolatorBase<double>;

template <typename T>
class BasicInterpolatorLinear : public InterpolatorBase<T> {
 public:
  T Interpolate(T x) {
    const T* const xs = this->x_;
    const T* const ys = this->y_;
    return this->Evaluate(
        x, [&](int i) { return (x - xs[i]) * (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) + ys[i]; });
  }
};

using InterpolatorLinear = BasicInterpolatorLinear<float>;

class InterpolatorSplines : private InterpolatorBase<float> {
 public:
  // As for straight lines, and at least three points are needed.
  bool Initialize(const float* x, const float* y, int size);
  bool Initialize(const std::vector<float>& x, const std::vector<float>& y);
  using InterpolatorBase::initialized;

  float Interpolate(float x);

 private:
  bool SetInternalState();

  std::unique_ptr<double[]> coefficients_;  // Half the second derivative at each point.
};

// Each value as "%f", with the separator between them.
std::string JoinFloats(const float* values, int count, const std::string& separator);

namespace sigmod {

// Turns every run of points with equal x into one point with their mean y. False when the two
// vectors differ in size.
bool FixDuplicateXAxisEntries(std::vector<float>* x_data, std::vector<float>* y_data);

}  // namespace sigmod
}  // namespace speech::fenra
