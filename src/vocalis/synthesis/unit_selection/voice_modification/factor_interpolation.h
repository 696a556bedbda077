// Sampling control points onto the 5 ms grid of voice-modification factor tracks.
//
// A factor given at a few control times becomes one value per frame, either along straight lines
// or along the plateau interpolator below, which holds each control value for a while before it
// moves to the next one.
#pragma once

#include <vector>

#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/dsp/interpolator.h"

namespace speech::fenra {

// Factor tracks hold one value every 5 ms, from time 0.
inline constexpr float kFactorSamplingStep = 0.005f;  // Seconds.
inline constexpr float kFactorFramesPerSecond = 200;

namespace sigmod {

// Straight lines between the knots, except that each knot's value holds for the first and last
// eighth of every segment around it, so that a factor settles on each control value.
class InterpolatorVoicemod : public InterpolatorBase<float> {
 public:
  static constexpr float kPlateauFraction = 0.125f;

  float Interpolate(float x) {
    const float* const xs = x_;
    const float* const ys = y_;
    return Evaluate(x, [&](int i) {
      const float plateau = kPlateauFraction * (xs[i + 1] - xs[i]);
      const float rise_start = xs[i] + plateau;
      const float rise_end = xs[i + 1] - plateau;
      if (x <= rise_start) return ys[i];
      if (x >= rise_end) return ys[i + 1];
      return (x - rise_start) * (ys[i + 1] - ys[i]) / (rise_end - rise_start) + ys[i];
    });
  }
};

// Fills every element of `out`, whose size the caller sets, with the interpolation of (x, y) at
// x0, x0 + step, ..., the position advanced by float addition. False, after an error line, when
// the sizes differ or x does not rise strictly.
template <typename Interpolator>
bool Interpolate(const std::vector<float>& x_data, const std::vector<float>& y_data, float x0,
                 float step, std::vector<float>* out) {
  REQUIRE_EQ(x_data.size(), y_data.size());
  Interpolator interpolator;
  REQUIRE(interpolator.Initialize(x_data, y_data));
  float x = x0;
  for (float& value : *out) {
    value = interpolator.Interpolate(x);
    x += step;
  }
  return true;
}

}  // namespace sigmod
}  // namespace speech::fenra
