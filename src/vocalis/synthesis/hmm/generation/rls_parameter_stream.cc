#include "vocalis/synthesis/hmm/generation/rls_parameter_stream.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra::hmm {
namespace {

constexpr int kMinimumRingSize = 256;
// The variance of a frame about which nothing is known.
constexpr float kInfiniteVariance = 1.0e37f;

float InverseOrInfinite(float precision) {
  if (std::fabs(precision) >= 1.0e19f) return 0;
  if (precision >= 0 && precision <= 1.0e-19f) return kInfiniteVariance;
  if (precision < 0 && precision >= -1.0e-19f) return -kInfiniteVariance;
  return 1 / precision;
}

}  // namespace

bool RlsMlParameterStream::Init(const DynamicWindowSet& windows, int vector_length, int static_dim,
                                int range, const GvModel* gv) {
  if (range < 1) {
    FENRA_LOG_ERROR("condition failed: range (%d) > 0 (0).", range);
    return false;
  }
  // Each window reads its own D values of a frame: a stream with more windows' worth of values
  // than the set has windows would read windows that are not there.
  if (static_dim < 1 || vector_length % static_dim != 0 ||
      vector_length / static_dim > windows.size()) {
    FENRA_LOG_ERROR("A stream of %d values in %d dimensions does not fit %d windows", vector_length,
                    static_dim, windows.size());
    return false;
  }
  const int used_windows = vector_length / static_dim;
  int max_right = 0;
  for (int i = 0; i < used_windows; ++i) {
    const DynamicWindow& window = windows.window(i);
    if (window.right > range || -window.left > range) {
      FENRA_LOG_ERROR("Window %d reaches further than the look-back range %d", i, range);
      return false;
    }
    max_right = std::max(max_right, window.right);
  }
  windows_ = &windows;
  vector_length_ = vector_length;
  static_dim_ = static_dim;
  range_ = range;
  max_right_ = max_right;
  // One step touches frames t - range .. t + W, which must have slots of their own.
  ring_size_ = kMinimumRingSize;
  while (ring_size_ <= range + max_right) ring_size_ *= 2;
  ring_mask_ = ring_size_ - 1;

  mean_.assign(vector_length, 0);
  precision_.assign(vector_length, 0);
  mean_history_.assign(static_cast<size_t>(ring_size_) * vector_length, 0);
  precision_history_.assign(mean_history_.size(), 0);
  estimate_.assign(static_cast<size_t>(ring_size_) * static_dim, 0);
  covariance_.assign(static_cast<size_t>(4 * range + 1) * ring_size_ * static_dim, 0);
  for (int slot = 0; slot < ring_size_; ++slot) {
    for (int m = 0; m < static_dim; ++m) Covariance(0, slot, m) = kInfiniteVariance;
  }
  work_.assign(static_cast<size_t>(range + max_right + 1) * static_dim, 0);
  gain_.assign(work_.size(), 0);
  output_.assign(static_dim, 0);
  // The first frame enters at slot 0 and first constrains itself W steps later.
  counter_ = -max_right - 1;
  gv_target_.clear();
  if (gv != nullptr) {
    // A GV model shorter than the stream gives its last dimensions a target variance of 0 rather
    // than values read past the model.
    gv_target_.assign(static_dim, 0);
    for (int m = 0; m < static_dim && m < gv->dimension(); ++m) {
      gv_target_[m] = static_cast<float>(gv->means[m]);
    }
    trajectory_stats.resize(static_dim);
  }
  return true;
}

bool RlsMlParameterStream::SetPdf(const std::vector<std::pair<float, float>>& pdf) {
  if (static_cast<int>(pdf.size()) != vector_length_) {
    FENRA_LOG_ERROR("Mismatching stream/PDF dimensions: %d != %d", static_cast<int>(pdf.size()),
                    vector_length_);
    return false;
  }
  for (int i = 0; i < vector_length_; ++i) {
    mean_[i] = pdf[i].first;
    precision_[i] = pdf[i].second;
  }
  return true;
}

// The new frame starts uncorrelated, at its static mean.
void RlsMlParameterStream::EnterFrame(int frame) {
  const int slot = Slot(frame);
  for (int d = -2 * range_; d <= 2 * range_; ++d) {
    for (int m = 0; m < static_dim_; ++m) Covariance(d, slot, m) = 0;
  }
  std::copy(mean_.begin(), mean_.end(), mean_history_.begin() + slot * vector_length_);
  std::copy(precision_.begin(), precision_.end(),
            precision_history_.begin() + slot * vector_length_);
  for (int m = 0; m < static_dim_; ++m) {
    Estimate(m, slot) = mean_[m];
    Covariance(0, slot, m) = InverseOrInfinite(precision_[m]);
  }
}

// A window is skipped when its own precision is 0 or a frame it reads is unknown.
bool RlsMlParameterStream::WindowApplies(const DynamicWindow& window, int i, int t) {
  if (History(precision_history_, Slot(t), i * static_dim_) == 0) return false;
  for (int j = window.left; j <= window.right; ++j) {
    if (Covariance(0, Slot(t + j), 0) == kInfiniteVariance) return false;
  }
  return true;
}

// The Kalman update of frames t - range .. t + right by window i's feature of frame t, with h the
// window's coefficients: work = P h, gain = P h / (h'P h + 1 / p).
void RlsMlParameterStream::ApplyWindow(const DynamicWindow& window, int i, int t) {
  const int lo = window.left;
  const int hi = window.right;
  const int rows = hi + range_ + 1;
  const int dims = static_dim_;
  auto work = [&](int row, int m) -> float& { return work_[row * dims + m]; };
  auto gain = [&](int row, int m) -> float& { return gain_[row * dims + m]; };

  std::fill(work_.begin(), work_.begin() + rows * dims, 0.0f);
  for (int k = -range_; k <= hi; ++k) {
    for (int l = lo; l <= hi; ++l) {
      const float coefficient = window.at(l);
      const int slot = Slot(t + l);
      for (int m = 0; m < dims; ++m)
        work(k + range_, m) += Covariance(k - l, slot, m) * coefficient;
    }
  }
  for (int m = 0; m < dims; ++m) {
    float spread = 0;  // h'P h.
    for (int l = lo; l <= hi; ++l) spread += work(l + range_, m) * window.at(l);
    const float precision = History(precision_history_, Slot(t), i * dims + m);
    const double factor = precision / (1.0 + spread * precision);
    for (int r = 0; r < rows; ++r) gain(r, m) = static_cast<float>(work(r, m) * factor);
  }
  for (int l = -range_; l <= hi; ++l) {
    const int slot = Slot(t + l);
    for (int m = 0; m < dims; ++m) {
      Covariance(0, slot, m) -= work(l + range_, m) * gain(l + range_, m);
      for (int k = l + 1; k <= hi; ++k) {
        const float value = Covariance(k - l, slot, m) - work(l + range_, m) * gain(k + range_, m);
        Covariance(k - l, slot, m) = value;
        Covariance(l - k, Slot(t + k), m) = value;
      }
    }
  }
  for (int m = 0; m < dims; ++m) {
    // The window's value of the estimates is summed first, then taken from the feature's mean.
    float predicted = 0;
    for (int l = lo; l <= hi; ++l) predicted += Estimate(m, Slot(t + l)) * window.at(l);
    const float innovation = History(mean_history_, Slot(t), i * dims + m) - predicted;
    for (int l = -range_; l <= hi; ++l)
      Estimate(m, Slot(t + l)) += innovation * gain(l + range_, m);
  }
}

void RlsMlParameterStream::Step(bool use_gv, bool gv_on_dimension0, const BitVector* mask) {
  const int t = ++counter_;
  EnterFrame(t + max_right_);
  const int used_windows = vector_length_ / static_dim_;
  for (int i = 1; i < used_windows; ++i) {
    const DynamicWindow& window = windows_->window(i);
    if (WindowApplies(window, i, t)) ApplyWindow(window, i, t);
  }
  const int frame = t - range_;
  const int slot = Slot(frame);
  for (int m = 0; m < static_dim_; ++m) {
    // A stream set up without a GV model has no targets: asking for GV then changes nothing,
    // where the empty targets would be read past their end.
    const bool pull = use_gv && !gv_target_.empty() && (m > 0 || gv_on_dimension0);
    output_[m] = pull ? GlobalVarianceOutput(m, slot, frame, mask) : Estimate(m, slot);
  }
}

// The mask is read at the emitted frame, counted from 0 at the first frame given, so that its bits
// are those of the frames that the caller gave. A step counter that starts at range runs range
// ahead of the frame given in its step, which itself runs range + W ahead of the frame emitted:
// read at that counter, the bit would be that of the frame 2 * range + W after the emitted one,
// and the pull would miss the frames that the mask marks by that many.
// Only the emitted frame's estimate is scaled and blended: the other frames that a step touches
// would be scaled alike and then never read.
float RlsMlParameterStream::GlobalVarianceOutput(int m, int slot, int frame,
                                                 const BitVector* mask) {
  const float estimate = Estimate(m, slot);
  if (mask == nullptr || frame < 0 || !mask->Get(static_cast<uint32_t>(frame))) return estimate;
  const auto [mu, variance] = trajectory_stats[m];
  // A flat trajectory has no spread to scale, and a negative target none to reach.
  const float ratio = gv_target_[m] / variance;
  if (!(variance > 0) || !(ratio >= 0) || !std::isfinite(ratio)) return estimate;
  const float scaled = mu + (estimate - mu) * std::sqrt(ratio);
  return estimate + (scaled - estimate) * gv_weight;
}

}  // namespace speech::fenra::hmm
