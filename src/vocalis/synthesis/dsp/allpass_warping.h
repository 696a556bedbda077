// The mel scale, approximated by the phase response of a first-order all-pass filter with the
// constant alpha. Frequencies are in radians, from 0 to pi.
#pragma once

#include "vocalis/synthesis/dsp/interpolator.h"

namespace speech::fenra {

// The warped frequency, never negative. A positive alpha stretches the low frequencies.
float AllpassWarpFrequency(float omega, float alpha);

// The derivative of the warping at `omega`.
float AllpassWarpSlope(float omega, float alpha);

// Chooses the alpha that suits a sampling rate.
class AllpassApproximation {
 public:
  AllpassApproximation();

  // Always true: rates outside 8 to 48 kHz get the value of the nearer end.
  bool Initialize(float sample_rate);

  float alpha() const { return alpha_; }

 private:
  InterpolatorLinear interp_;
  float alpha_ = 0;
};

}  // namespace speech::fenra
