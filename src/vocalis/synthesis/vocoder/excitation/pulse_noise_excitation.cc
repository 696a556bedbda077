#include "vocalis/synthesis/vocoder/excitation/pulse_noise_excitation.h"

#include <cmath>

namespace speech::fenra {
namespace {

// The period steps once per sample.
constexpr int kInterpolationPeriod = 1;

}  // namespace

void PulseNoiseExcitation::Initialize(int sample_rate, int frame_period) {
  sample_rate_ = sample_rate;
  frame_period_ = frame_period;
  previous_period_ = -1;
  pulse_counter_ = 0;
}

bool PulseNoiseExcitation::Generate(float f0, float* out) {
  const float period = f0 != 0 ? sample_rate_ / f0 : 0;
  if (previous_period_ < 0) {
    if (gaussian_ && seed_ != 1) next_ = seed_;
    previous_period_ = pulse_counter_ = period;
  }
  float increment = 0;
  if (previous_period_ == 0 || period == 0) {
    pulse_counter_ = period;
    previous_period_ = 0;
  } else {
    increment = (period - previous_period_) * kInterpolationPeriod / frame_period_;
  }
  int countdown = (kInterpolationPeriod + 1) / 2;
  for (int n = 0; n < frame_period_; ++n) {
    float e = 0;
    if (previous_period_ == 0) {
      e = gaussian_ ? Gaussian() : MSequence();
    } else {
      pulse_counter_ += 1;
      if (pulse_counter_ >= previous_period_) {
        e = std::sqrt(previous_period_);
        pulse_counter_ -= previous_period_;
      }
    }
    out[n] = e;
    if (--countdown == 0) {
      previous_period_ += increment;
      countdown = kInterpolationPeriod;
    }
  }
  previous_period_ = period;
  return true;
}

float PulseNoiseExcitation::NextUniform() {
  next_ = next_ * 1103515245u + 12345u;
  const uint32_t r = (next_ >> 16) & 0x7fff;
  return 2.0f * r / 32767 - 1;
}

// The polar form of Box and Muller: each accepted pair gives two values.
float PulseNoiseExcitation::Gaussian() {
  if (have_spare_) {
    have_spare_ = false;
    return spare_ * spare_scale_;
  }
  float w1 = 0;
  float w2 = 0;
  float s = 0;
  do {
    w1 = NextUniform();
    w2 = NextUniform();
    s = w1 * w1 + w2 * w2;
  } while (!(s > 0 && s <= 1));
  s = std::sqrt(-2 * std::log(s) / s);
  spare_ = w2;
  spare_scale_ = s;
  have_spare_ = true;
  return w1 * s;
}

float PulseNoiseExcitation::MSequence() {
  register_ >>= 1;
  const uint32_t b0 = register_ & 1;
  const uint32_t b28 = (register_ >> 28) & 1;
  if (b0 != b28) {
    register_ |= 0x80000000u;
  } else {
    register_ &= 0x7fffffffu;
  }
  return b0 ? 1 : -1;
}

}  // namespace speech::fenra
