#include "vocalis/synthesis/vocoder/excitation/pulses_excitation.h"

#include <algorithm>
#include <cmath>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {

PulsesExcitation::PulsesExcitation(int sample_rate, int buffer_length, int frame_period)
    : sample_rate_(sample_rate),
      buffer_length_(buffer_length),
      boundary_(frame_period),
      carried_(buffer_length - frame_period),
      pulse_(buffer_length, 0),
      noise_(buffer_length, 0),
      spare_(buffer_length, 0) {}

void PulsesExcitation::SetUtterance(const float* f0, int count) {
  random_.Seed(kNoiseSeed);
  std::fill(pulse_.begin(), pulse_.end(), 0.0f);
  std::fill(noise_.begin(), noise_.end(), 0.0f);
  std::fill(spare_.begin(), spare_.end(), 0.0f);
  f0_ = f0;
  f0_count_ = count;
  frame_index_ = 0;
}

float PulsesExcitation::PeriodOf(int frame) const {
  const float f0 = frame < f0_count_ ? f0_[frame] : 0;
  return f0 != 0 ? sample_rate_ / f0 : 0;
}

// Generates positions [first, L). At the frame boundary the look-ahead switches to the next
// frame's F0; an unvoiced next frame keeps the current period.
void PulsesExcitation::Run(int first, float* pulse, float* noise) {
  float counter = static_cast<float>(pulse_counter_);
  for (int i = first; i < buffer_length_; ++i) {
    if (period_ != 0) counter += 1;
    if (i == boundary_ && local_index_ + 1 < f0_count_) {
      ++local_index_;
      const float f0 = f0_[local_index_];
      if (f0 != 0) period_ = sample_rate_ / f0;
      pulse_[i] = 0;
    } else if (period_ != 0 && counter > period_) {
      pulse_[i] = std::sqrt(period_);
      counter -= period_;
    } else {
      pulse_[i] = 0;
    }
    noise_[i] = (static_cast<float>(random_.Next() >> 16) / 32767 - 0.5f) * 2.4f;
    pulse[i] = pulse_[i];
    noise[i] = noise_[i];
  }
  pulse_counter_ = static_cast<uint32_t>(counter);
}

void PulsesExcitation::GenerateFirst(float* pulse, float* noise) {
  period_ = PeriodOf(frame_index_);
  pulse_counter_ = 0;
  local_index_ = 0;
  Run(0, pulse, noise);
  ++frame_index_;
}

void PulsesExcitation::GenerateNext(float* pulse, float* noise) {
  if (!(frame_index_ + 1 < f0_count_)) {
    FENRA_LOG_WARNING(
        "No excitation generation for this frame (current_frame_ + 1 >= num_frames_)");
    return;
  }
  std::copy(pulse_.begin(), pulse_.begin() + carried_, pulse);
  std::copy(noise_.begin(), noise_.begin() + carried_, noise);
  ++frame_index_;
  period_ = PeriodOf(frame_index_);
  local_index_ = frame_index_;
  Run(carried_, pulse, noise);
}

void PulsesExcitation::Shift(int n) {
  for (std::vector<float>* buffer : {&pulse_, &noise_, &spare_}) {
    std::copy(buffer->begin() + n, buffer->end(), buffer->begin());
    std::fill(buffer->end() - n, buffer->end(), 0.0f);
  }
}

}  // namespace speech::fenra
