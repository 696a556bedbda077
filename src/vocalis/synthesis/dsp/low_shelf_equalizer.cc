#include "vocalis/synthesis/dsp/low_shelf_equalizer.h"

#include <cmath>

#include "vocalis/synthesis/dsp/pi.h"

namespace speech::fenra {
namespace {

constexpr float kCornerHz = 800;
constexpr double kGain = 5.5;

}  // namespace

bool LowShelfEqualizer::Initialize(float sample_rate) {
  const double corner = (kCornerHz / sample_rate) * (2 * kPi);
  const double twice_sine = 2 * std::sin(corner);
  const double twice_cosine = 2 * std::cos(corner);
  const double denominator = 2 + twice_sine;
  *this = LowShelfEqualizer();
  // (denominator * gain) / denominator in double is within a few double steps of the gain, which as
  // a float is the gain itself.
  b0_ = kGain;
  b1_ = -(twice_cosine * (2 * kGain)) / denominator;
  b2_ = ((2 - twice_sine) * kGain) / denominator;
  a1_ = (2 * twice_cosine) / denominator;
  a2_ = (twice_sine - 2) / denominator;
  return true;
}

}  // namespace speech::fenra
