// The plain excitation of voices without mixed excitation: a pulse train at the pitch period for
// voiced frames, noise for unvoiced ones. The period moves linearly across a frame.
#pragma once

#include <cstdint>

namespace speech::fenra {

class PulseNoiseExcitation {
 public:
  void Initialize(int sample_rate, int frame_period);

  // Writes one frame period of samples for the F0 in Hz (0 for unvoiced). Always true.
  bool Generate(float f0, float* out);

  // Gaussian noise by default; with false, +-1 from a maximal-length shift register.
  void set_gaussian(bool gaussian) { gaussian_ = gaussian; }
  // A seed other than 1 restarts the Gaussian generator at the first frame.
  void set_seed(int seed) { seed_ = seed; }

 private:
  float Gaussian();
  float NextUniform();
  float MSequence();

  int sample_rate_ = 0;
  int frame_period_ = 0;
  float previous_period_ = -1;  // Negative before the first frame, 0 after an unvoiced one.
  float pulse_counter_ = 0;
  bool gaussian_ = true;
  int seed_ = 1;
  uint32_t next_ = 1;  // State of the congruential generator behind the Gaussian noise.
  bool have_spare_ = false;
  float spare_ = 0;
  float spare_scale_ = 0;
  uint32_t register_ = 1431655765;  // Alternating bits.
};

}  // namespace speech::fenra
