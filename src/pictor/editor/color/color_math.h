// The colour coordinates of the smart sliders: BT.709 luma and chroma of colours from 0 to 1, and
// the temperature and tint axes, which are the chroma axes turned and scaled.
#pragma once

#include <algorithm>
#include <cmath>

namespace kelvra_editing_mobile {

inline constexpr float kByteToUnit = 1.0f / 255;
inline constexpr float kFullTurn = 6.2831855f;

inline float Clamp(float value, float low, float high) {
  return std::min(std::max(value, low), high);
}

struct Rgb {
  float red = 0;
  float green = 0;
  float blue = 0;
};

struct Chroma {
  float cb = 0;
  float cr = 0;
};

struct TemperatureTint {
  float temperature = 0;
  float tint = 0;
};

inline float LumaOf(Rgb c) { return c.green * 0.71516f + c.red * 0.212671f + c.blue * 0.072169f; }

inline Chroma ChromaOf(Rgb c) {
  return {c.green * -0.385428f + c.red * -0.114572f + c.blue * 0.5f,
          c.green * -0.454153f + c.red * 0.5f + c.blue * -0.045847f};
}

inline Rgb RgbOf(float luma, Chroma c) {
  return {luma + c.cr * 1.5748f, luma + c.cb * -0.1873243f + c.cr * -0.4681243f,
          luma + c.cb * 1.8556f};
}

inline float Magnitude(Chroma c) { return std::sqrt(c.cr * c.cr + c.cb * c.cb); }

// From 0 to a full turn.
inline float AngleOf(Chroma c) {
  const float angle = std::atan2(c.cr, c.cb);
  return angle < 0 ? angle + kFullTurn : angle;
}

// The angle, but 0 for a chroma that is nearly grey or lies on an axis.
inline float HueOf(Chroma c) {
  const bool nearly_grey = std::fabs(c.cb) < 0.001f && std::fabs(c.cr) < 0.001f;
  return nearly_grey || c.cb == 0 || c.cr == 0 ? 0 : AngleOf(c);
}

inline constexpr float kWarmCb =
    -0.790155f;  // With kWarmCr, the direction of the temperature axis.
inline constexpr float kWarmCr = 0.61290705f;
inline constexpr float kChromaPerSliderUnit = 0.4f;

inline TemperatureTint TemperatureTintOf(Chroma c) {
  return {(c.cr * kWarmCr + c.cb * kWarmCb) / kChromaPerSliderUnit,
          (c.cr * -kWarmCb + c.cb * kWarmCr) / kChromaPerSliderUnit};
}

inline Chroma ChromaOffsetOf(TemperatureTint sliders) {
  const float warmth = kChromaPerSliderUnit * sliders.temperature;
  const float tint = kChromaPerSliderUnit * sliders.tint;
  return {tint * kWarmCr + warmth * kWarmCb, tint * -kWarmCb + warmth * kWarmCr};
}

}  // namespace kelvra_editing_mobile
