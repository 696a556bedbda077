#include "vocalis/synthesis/vocoder/mlsa/warped_lattice_filter.h"

#include <cmath>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/dsp/linear_prediction.h"
#include "vocalis/synthesis/dsp/pi.h"

namespace speech::fenra {
namespace {

// cos and sin of 2 pi / N, as the tables of each order are built by rotation from them.
struct Rotation {
  int fft_order;
  float cosine;
  float sine;
};
constexpr Rotation kRotations[] = {
    {64, 0.9951847f, 0.09801714f},
    {128, 0.99879545f, 0.049067676f},
    {256, 0.9996988f, 0.024541229f},
    {512, 0.9999247f, 0.012271538f},
};

const Rotation* FindRotation(int fft_order) {
  for (const Rotation& rotation : kRotations) {
    if (rotation.fft_order == fft_order) return &rotation;
  }
  return nullptr;
}

}  // namespace

bool WarpedLatticeFilter::IsValidFftOrder(int fft_order) {
  return FindRotation(fft_order) != nullptr;
}

void WarpedLatticeFilter::Setup(int order, int fft_order) {
  state_.order = order;
  state_.half_fft_size = fft_order / 2;
  state_.gain = 0;
  state_.next_reflection.assign(order, 0);
  state_.current_reflection.assign(order, 0);
  state_.increments.assign(order, 0);
  state_.delays.assign(order, 0);
  state_.predictor.assign(order + 1, 0);
  state_.log_amplitude.assign(state_.half_fft_size + 1, 0);
  correlation_.assign(order + 1, 0);
  reflection_work_.assign(order, 0);
  predictor_work_.assign(order + 1, 0);
  cosines_.clear();
}

float WarpedLatticeFilter::Convert(const float* c, int m) {
  const int fft_order = 2 * state_.half_fft_size;
  const Rotation* rotation = FindRotation(fft_order);
  if (rotation == nullptr) {
    FENRA_LOG_ERROR("WarpedLatticeFilter: Invalid conversion FFT order (%d) supplied!", fft_order);
    return 0;
  }
  if (cosines_.size() != static_cast<size_t>(fft_order)) {
    cosines_.resize(fft_order);
    float cosine = 1;
    float sine = 0;
    for (int i = 0; i < fft_order; ++i) {
      cosines_[i] = cosine;
      const float next_cosine = cosine * rotation->cosine - sine * rotation->sine;
      sine = sine * rotation->cosine + cosine * rotation->sine;
      cosine = next_cosine;
    }
  }

  // The power spectrum |exp(C(w))|^2 at the H + 1 frequencies i * 2 pi / N.
  const int h = state_.half_fft_size;
  for (int i = 0; i <= h; ++i) {
    float log_amplitude = c[0];
    for (int j = 1; j <= m; ++j) log_amplitude += cosines_[(i * j) % fft_order] * c[j];
    const float amplitude = std::exp(log_amplitude);
    state_.log_amplitude[i] = amplitude * amplitude;
  }

  // The autocorrelation, as the inverse transform of that even spectrum, at the lags the
  // recursion needs.
  const float* power = state_.log_amplitude.data();
  for (int lag = 0; lag <= state_.order; ++lag) {
    double sum = double{power[0]} + (lag % 2 ? -1.0 : 1.0) * power[h];
    for (int i = 1; i < h; ++i) sum += 2.0 * power[i] * std::cos(2 * kPi * i * lag / fft_order);
    correlation_[lag] = sum / fft_order;
  }

  LevinsonDurbin(state_.order, correlation_.data(), predictor_work_.data(),
                 reflection_work_.data());
  double error = 0;
  for (int j = 0; j <= state_.order; ++j) error += correlation_[j] * predictor_work_[j];
  for (int j = 0; j <= state_.order; ++j)
    state_.predictor[j] = static_cast<float>(predictor_work_[j]);
  for (int j = 0; j < state_.order; ++j)
    state_.next_reflection[j] = static_cast<float>(reflection_work_[j]);
  return static_cast<float>(std::sqrt(error));
}

float WarpedLatticeFilter::Step(float x, const float* k, float alpha) {
  const int n = state_.order;
  float* s = state_.delays.data();
  const float alpha2 = alpha * alpha;
  const float beta = 1 - alpha2;

  // The lattice's output needs the delays' contribution through every stage; it is gathered
  // forward, with the all-pass sections folded into E, Q and F0, and divided out once.
  float m = beta * s[0];
  float f1 = -k[0] * m;
  float e = k[0] * alpha;
  float q = alpha2 - e;
  float f0 = 1 - e;
  float acc_s = 0;
  for (int i = 1; i <= n - 2; ++i) {
    const float m_next = beta * s[i] - alpha * (m + k[i - 1] * acc_s);
    acc_s += k[i - 1] * m;
    const float t = k[i] * q;
    q += k[i] * f0;
    e -= t;
    f0 += t;
    f1 -= m_next * k[i];
    q = -alpha * q;
    m = m_next;
  }
  const int last = n - 1;
  m += acc_s * k[last - 1];
  const float u = alpha * m - beta * s[last];
  e -= k[last] * q;
  const float y = (f1 + x + u * k[last]) / (1 - e);

  const float s0 = s[0];
  s[0] = y + alpha * s0;
  float t = s0 - alpha * s[0];
  float acc = y;
  for (int j = 1; j < n; ++j) {
    const float v = t + alpha * s[j] + k[j - 1] * acc;
    acc += k[j - 1] * t;
    t = s[j] - alpha * v;
    s[j] = v;
  }
  return y;
}

}  // namespace speech::fenra
