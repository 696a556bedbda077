#include "vocalis/synthesis/dsp/allpass_warping.h"

#include <cmath>

#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/fenra/engine/dsp/frequency_warping/mcep_dsp_tools"

namespace speech::fenra {

float AllpassWarpFrequency(float omega, float alpha) {
  const float square = alpha * alpha;
  const float y = std::sin(omega) * (1 - square);
  const float x = std::cos(omega) * (square + 1) - (alpha + alpha);
  return std::abs(std::atan2(y, x));
}

float AllpassWarpSlope(float omega, float alpha) {
  const float square = alpha * alpha;
  return (1 - square) / ((square + 1) - 2 * alpha * std::cos(omega));
}

AllpassApproximation::AllpassApproximation() {
  static const std::vector<float> kFrequencies = {8000,  10000, 12000, 16000,
                                                  22050, 32000, 44100, 48000};
  static const std::vector<float> kWarpFactors = {0.31f, 0.35f, 0.37f, 0.42f,
                                                  0.46f, 0.46f, 0.46f, 0.46f};
  CHECK(interp_.Initialize(kFrequencies, kWarpFactors));
}

bool AllpassApproximation::Initialize(float sample_rate) {
  alpha_ = interp_.Interpolate(sample_rate);
  return true;
}

}  // namespace speech::fenra
