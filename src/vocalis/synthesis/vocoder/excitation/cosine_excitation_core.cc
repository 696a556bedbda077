#include "vocalis/synthesis/vocoder/excitation/cosine_excitation_core.h"

#include <algorithm>
#include <cmath>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/dsp/pi.h"

namespace speech::fenra {
namespace {

constexpr float kTwoPi = static_cast<float>(2 * kPi);
constexpr float kHalfPi = static_cast<float>(kPi / 2);

// Below this F0 (Hz) the harmonic count and the amplitude no longer follow the F0.
constexpr float kLowestHarmonicF0 = 40;
constexpr float kLowF0HarmonicsPerHz = 0.0033333334f;

constexpr int kPhaseBits = 23;

}  // namespace

PhaseCosineTable::PhaseCosineTable() {
  constexpr float kStep = static_cast<float>(1 << kFractionBits);
  for (int k = 0; k < kSegments; ++k) {
    value_[k] = static_cast<float>(std::cos(2 * kPi * k / kSegments));
    const float next = static_cast<float>(std::cos(2 * kPi * (k + 1) / kSegments));
    slope_[k] = (next - value_[k]) / kStep;
  }
}

float PhaseCosineTable::Cos(float radians) const {
  constexpr float kScale = static_cast<float>((1 << kPhaseBits) / (2 * kPi));
  // Truncation toward zero, then the turn taken modulo 2^23 as in two's complement.
  const uint32_t index =
      static_cast<uint32_t>(static_cast<int32_t>(radians * kScale)) & ((1u << kPhaseBits) - 1);
  const int segment = index >> kFractionBits;
  const uint32_t fraction = index & ((1u << kFractionBits) - 1);
  return value_[segment] + fraction * slope_[segment];
}

void IncrementalLinearInterpolation::Prepare(int divisions) {
  if (prepared_ && divisions == divisions_) return;
  if (index_ >= size_) FENRA_LOG_FATAL("id %d out of bounds (size %d)", index_, size_);
  divisions_ = divisions;
  slope_ = index_ + 1 < size_ ? values_[index_ + 1] - values_[index_] : 0;
  prepared_ = true;
}

float IncrementalLinearInterpolation::Value(int step) const {
  if (divisions_ == 0 || !prepared_) {
    FENRA_LOG_ERROR("Number of divisions is zero. You need to Interpolate first");
    return 0;
  }
  return values_[index_] + static_cast<float>(step) / divisions_ * slope_;
}

CosineExcitationCore::CosineExcitationCore(int sample_rate, int buffer_length, int frame_period)
    : sample_rate_(sample_rate),
      buffer_length_(buffer_length),
      frame_period_(frame_period),
      carried_(buffer_length - frame_period),
      pulse_(buffer_length, 0),
      noise_(buffer_length, 0),
      accumulation_(buffer_length, 0) {
  for (int i = 0; i < 256; ++i) cosine_[i] = static_cast<float>(std::cos(2 * kPi * i / 256));
}

void CosineExcitationCore::Restart(int frame_count) {
  random_.Seed(kNoiseSeed);
  frame_count_ = frame_count;
  std::fill(pulse_.begin(), pulse_.end(), 0.0f);
  std::fill(noise_.begin(), noise_.end(), 0.0f);
  std::fill(accumulation_.begin(), accumulation_.end(), 0.0f);
  low_f0_harmonics_ = std::floor(sample_rate_ * kLowF0HarmonicsPerHz);
  phase_ = 0;
  frame_counter_ = 0;
}

void CosineExcitationCore::StartUtterance(int frame_count) {
  Restart(frame_count);
  list_mode_ = false;
  const int ring_size = (buffer_length_ + frame_period_ - 1) / frame_period_ + 2;
  ring_.resize(ring_size, 0);
  f0_.Reset(ring_.data(), ring_size);
}

void CosineExcitationCore::PushF0(float f0) {
  std::copy(ring_.begin() + 1, ring_.end(), ring_.begin());
  ring_.back() = f0;
  f0_.Reset(ring_.data(), ring_.size());
}

void CosineExcitationCore::SetF0List(const float* f0, int count) {
  Restart(count);
  list_mode_ = true;
  f0_.Reset(f0, count);
}

float CosineExcitationCore::Table(float radians) const {
  constexpr float kScale = static_cast<float>(256 / (2 * kPi));
  return cosine_[static_cast<int32_t>(radians * kScale) & 255];
}

void CosineExcitationCore::Step(int n, float f0) {
  phase_ = static_cast<float>(phase_ + f0 * (2 * kPi) / sample_rate_);
  float harmonics;
  float amplitude;
  if (f0 > kLowestHarmonicF0) {
    harmonics = std::floor((sample_rate_ / 2) / f0);
    amplitude = 1 / std::sqrt(harmonics);
  } else {
    harmonics = low_f0_harmonics_;
    amplitude = std::sqrt(2 * std::fabs(f0) / sample_rate_);
  }
  // amp * sum of sin(k * phase) for k = 1..N, as sin(N phi) sin((N + 1) phi) / sin(phi).
  const float phi = phase_ / 2;
  const float theta = phi - kHalfPi;
  const float sine = phase_cosine_.Cos(theta);
  if (std::fabs(sine) < 1e-7f) {
    pulse_[n] = 0;
  } else {
    pulse_[n] =
        Table(harmonics * phi + theta) * Table(harmonics * phi - kHalfPi) * amplitude / sine;
  }
  noise_[n] = (static_cast<float>(random_.Next() >> 16) / 32767 - 0.5f) * 1.4f;
}

// Generates positions [first, L), moving on to the next F0 value at the frame boundary.
void CosineExcitationCore::Run(int first, float* pulse, float* noise) {
  const int divisions = frame_period_ + 1;
  f0_.Prepare(divisions);
  int step = first;
  for (int n = first; n < buffer_length_; ++n) {
    if (n == frame_period_) {
      if (f0_.index() + 1 < f0_.size()) f0_.set_index(f0_.index() + 1);
      f0_.Prepare(divisions);
      step = 0;
    }
    Step(n, f0_.Value(step));
    ++step;
    pulse[n] = pulse_[n];
    noise[n] = noise_[n];
  }
}

void CosineExcitationCore::GenerateFirst(float* pulse, float* noise) {
  Run(0, pulse, noise);
  ++frame_counter_;
}

bool CosineExcitationCore::GenerateNext(float* pulse, float* noise) {
  phase_ -= std::floor(phase_ / kTwoPi) * kTwoPi;
  std::copy(pulse_.begin(), pulse_.begin() + carried_, pulse);
  std::copy(noise_.begin(), noise_.begin() + carried_, noise);
  bool more = true;
  if (frame_counter_ + 3 < frame_count_) {
    if (1 < f0_.size()) f0_.set_index(1);
    ++frame_counter_;
  } else if (frame_counter_ + 1 < frame_count_) {
    ++frame_counter_;
  } else {
    more = false;
  }
  Run(carried_, pulse, noise);
  return more;
}

bool CosineExcitationCore::GenerateNextFromList(float* pulse, float* noise) {
  phase_ -= std::floor(phase_ / kTwoPi) * kTwoPi;
  std::copy(pulse_.begin(), pulse_.begin() + carried_, pulse);
  std::copy(noise_.begin(), noise_.begin() + carried_, noise);
  bool more = true;
  if (f0_.index() + 1 < f0_.size()) {
    f0_.set_index(frame_counter_ + 1);
    ++frame_counter_;
  } else if (frame_counter_ == frame_count_ - 2) {
    ++frame_counter_;
  } else {
    more = false;
  }
  Run(carried_, pulse, noise);
  return more;
}

void CosineExcitationCore::Shift(int n) {
  for (std::vector<float>* buffer : {&pulse_, &noise_, &accumulation_}) {
    std::copy(buffer->begin() + n, buffer->end(), buffer->begin());
    std::fill(buffer->end() - n, buffer->end(), 0.0f);
  }
}

}  // namespace speech::fenra
