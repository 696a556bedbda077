#include "vocalis/synthesis/dsp/interpolator.h"

#include <new>

#include "base/strings.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/log/require.h"

namespace speech::fenra {
namespace {

// Solves a symmetric tridiagonal system by LDL^T elimination, overwriting its three vectors.
void SolveSymmetricTridiagonal(double* diagonal, double* off_diagonal, double* right, int size,
                               double* solution) {
  for (int i = 1; i < size; ++i) {
    const double factor = off_diagonal[i - 1] / diagonal[i - 1];
    diagonal[i] -= factor * off_diagonal[i - 1];
    right[i] -= factor * right[i - 1];
    off_diagonal[i - 1] = factor;
  }
  solution[size - 1] = right[size - 1] / diagonal[size - 1];
  for (int i = size - 2; i >= 0; --i) {
    solution[i] = right[i] / diagonal[i] - off_diagonal[i] * solution[i + 1];
  }
}

}  // namespace

template <typename T>
bool InterpolatorBase<T>::Initialize(const T* x, const T* y, int size) {
  x_ = x;
  y_ = y;
  size_ = size;
  segment_ = 0;
  initialized_ = false;
  for (int i = 0; i + 1 < size; ++i) {
    if (x[i + 1] <= x[i]) {
      FENRA_LOG_ERROR(
          "InterpolatorBase::Initialize: xData are not ordered or contain equal values "
          "(X[%d] <= X[%d]) (%.5e <= %.5e)",
          i + 1, i, x[i + 1], x[i]);
      return false;
    }
  }
  initialized_ = true;
  return true;
}

template <typename T>
bool InterpolatorBase<T>::Initialize(const std::vector<T>& x, const std::vector<T>& y) {
  return HaveSameSize(x, y) && Initialize(x.data(), y.data(), x.size());
}

template <typename T>
bool InterpolatorBase<T>::HaveSameSize(const std::vector<T>& x_data, const std::vector<T>& y_data) {
  REQUIRE_EQ(x_data.size(), y_data.size());
  return true;
}

template <typename T>
int InterpolatorBase<T>::FindSegment(T x, int low, int high) const {
  while (low + 1 < high) {
    const int middle = (low + high) / 2;
    (x < x_[middle] ? high : low) = middle;
  }
  return low;
}

template class InterpolatorBase<float>;
template class InterpolatorBase<double>;

bool InterpolatorSplines::Initialize(const float* x, const float* y, int size) {
  initialized_ = InterpolatorBase::Initialize(x, y, size) && SetInternalState();
  return initialized_;
}

bool InterpolatorSplines::Initialize(const std::vector<float>& x, const std::vector<float>& y) {
  return HaveSameSize(x, y) && Initialize(x.data(), y.data(), x.size());
}

bool InterpolatorSplines::SetInternalState() {
  if (size_ <= 2) {
    FENRA_LOG_ERROR(
        "InterpolatorSplines: insufficient number of points (%d) for splines interpolation. "
        "At least 3 are needed. x_data = { %s }, y_data = { %s }",
        size_, JoinFloats(x_, size_, " ").c_str(), JoinFloats(y_, size_, " ").c_str());
    return false;
  }
  const size_t scratch_size = size_t{3} * size_;
  const std::unique_ptr<double[]> scratch(new (std::nothrow) double[scratch_size]);
  if (scratch == nullptr) {
    FENRA_LOG_ERROR("Splines:SetInternalState: cannot allocate temporary buffer (%ld bytes)",
                    static_cast<long>(scratch_size * sizeof(double)));
    return false;
  }
  // The zeros at both ends stay: they make the spline natural.
  coefficients_.reset(new (std::nothrow) double[size_]());
  if (coefficients_ == nullptr) {
    FENRA_LOG_ERROR("InterpolatorSplines: not enough memory to allocate state buffer (%d elements)",
                    size_);
    return false;
  }

  double* const diagonal = scratch.get();
  double* const off_diagonal = diagonal + size_;
  double* const right = off_diagonal + size_;
  const auto width = [&](int i) -> double { return x_[i + 1] - x_[i]; };
  const auto slope = [&](int i) { return width(i) != 0 ? (y_[i + 1] - y_[i]) / width(i) : 0; };
  const int num_interior = size_ - 2;
  for (int i = 0; i < num_interior; ++i) {
    diagonal[i] = 2 * (width(i) + width(i + 1));
    off_diagonal[i] = width(i + 1);
    right[i] = 3 * (slope(i + 1) - slope(i));
  }
  SolveSymmetricTridiagonal(diagonal, off_diagonal, right, num_interior, &coefficients_[1]);
  return true;
}

float InterpolatorSplines::Interpolate(float x) {
  return Evaluate(x, [&](int i) {
    const double h = x_[i + 1] - x_[i];
    const double t = x - x_[i];
    const double dy = y_[i + 1] - y_[i];
    const double c0 = coefficients_[i];
    const double c1 = coefficients_[i + 1];
    const double slope = dy / h - (2 * c0 + c1) / 3 * h;
    return static_cast<float>(y_[i] + t * (slope + (c0 + (c1 - c0) / (3 * h) * t) * t));
  });
}

std::string JoinFloats(const float* values, int count, const std::string& separator) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += separator;
    text += base::FormatToString("%f", values[i]);
  }
  return text;
}

bool sigmod::FixDuplicateXAxisEntries(std::vector<float>* x_data, std::vector<float>* y_data) {
  REQUIRE(x_data->size() == y_data->size());
  std::vector<float>& x = *x_data;
  std::vector<float>& y = *y_data;
  size_t kept = 0;
  for (size_t first = 0, end; first < x.size(); first = end) {
    float sum = y[first];
    for (end = first + 1; end < x.size() && x[end] == x[first]; ++end) sum += y[end];
    x[kept] = x[first];
    y[kept++] = sum / (end - first);
  }
  x.resize(kept);
  y.resize(kept);
  return true;
}

}  // namespace speech::fenra
