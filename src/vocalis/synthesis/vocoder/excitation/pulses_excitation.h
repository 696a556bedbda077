// The pulse source of the pulse mixed excitation: pulses of height sqrt(period) at the pitch
// period, and uniform noise in [-1.2, 1.2).
//
// Each call fills a buffer of L = P + 33 samples for a frame of P: the last 33 are look-ahead,
// generated with the next frame's F0, and open the next call's buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "vocalis/synthesis/dsp/rand48.h"

namespace speech::fenra {

class PulsesExcitation {
 public:
  PulsesExcitation(int sample_rate, int buffer_length, int frame_period);

  // Starts an utterance whose per-frame F0 values (Hz, 0 unvoiced) the caller keeps alive. The
  // noise restarts from its seed, so an utterance always sounds the same.
  void SetUtterance(const float* f0, int count);

  // The whole buffer of the first frame.
  void GenerateFirst(float* pulse, float* noise);

  // The next frame: the carried look-ahead and the rest. Past the last frame it warns and writes
  // nothing.
  void GenerateNext(float* pulse, float* noise);

  // Moves every buffer left by n samples, zero-filling the end.
  void Shift(int n);

  // The buffer into which the mixed excitation gathers its output.
  float* accumulation() { return spare_.data(); }
  int buffer_length() const { return buffer_length_; }

 private:
  void Run(int first, float* pulse, float* noise);
  float PeriodOf(int frame) const;

  int sample_rate_;
  int buffer_length_;
  int boundary_;
  int carried_;
  const float* f0_ = nullptr;
  int f0_count_ = 0;
  int frame_index_ = 0;
  uint32_t pulse_counter_ = 0;  // Whole samples since the last pulse, kept between frames.
  int local_index_ = 0;
  float period_ = 0;
  Rand48 random_;
  std::vector<float> pulse_;
  std::vector<float> noise_;
  std::vector<float> spare_;
};

}  // namespace speech::fenra
