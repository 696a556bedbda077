#include "pictor/editor/color/tone_curve.h"

#include "pictor/editor/color/color_math.h"

namespace kelvra_editing_mobile {
namespace {

// In these formulas x is the level.

// The exponent by which the shadow or highlight control fades away from its end of the range.
float Falloff(float pivot) {
  return std::max(4.5f + (pivot - LumaParams::kNeutralPivot) * 4.5f, 0.01f);
}

float ShadowGain(const LumaParams& luma, float dark_weight, float x) {
  const float at_black = 1 + luma.shadows * 1.3f - dark_weight * 0.4f;
  const float fade = x > 0 ? 1 - std::pow(1 - x, Falloff(luma.shadows_pivot) - 2 * dark_weight) : 0;
  return fade + at_black * (1 - fade);
}

// The gain holds over the dark half and falls to 1 at white, with the knee between them smoothed.
double MidtoneGain(float midtones, float x) {
  if (!(x > 0 && midtones > 1)) return 1;
  const auto ramp = [](float level) { return Clamp(2 - 2 * level, 0, 1); };
  const double weight =
      x > 0.4f && x < 0.6f ? (ramp(x + 0.1f) + ramp(x) + ramp(x - 0.1f)) * 0.3333f : ramp(x);
  return midtones * weight + 1 - weight;
}

float BrightnessLift(float gamma, float x) {
  return x > 0 && gamma > 0 ? std::pow(x, 1 / gamma) - x : 0;
}

// A positive value flattens the curve and a negative one steepens it.
float ContrastLift(float contrast, float x) {
  const float gamma = contrast + 1;
  if (!(gamma > 0 && x > 0)) return 0;
  const float exponent = 1 / gamma;
  if (gamma > 1) return 1 - std::pow(1 - x, exponent) + std::pow(x, exponent) - x - x;
  if (x > 0.5f) return 1 - std::pow(2 * (1 - x), exponent) * 0.5f - x;
  return std::pow(2 * x, exponent) * 0.5f - x;
}

float HighlightLift(const LumaParams& luma, float x) {
  if (luma.highlights == 0 || x >= 1) return 0;
  const float weight = x > 0 ? std::pow(x, Falloff(luma.highlights_pivot)) : 0;
  const float slope = (1 - weight) + (1 + luma.highlights * 1.3f) * weight;
  return ((1 - slope) + slope * x) - x;
}

}  // namespace

ToneCurveValues ToneCurvePoint(const LumaParams& luma, float contrast, float dark_weight,
                               float level_mix, float level) {
  const auto gain =
      static_cast<float>(ShadowGain(luma, dark_weight, level) * MidtoneGain(luma.midtones, level));
  const float mix = level_mix + 0.5f * dark_weight;
  ToneCurveValues values;
  values.lift = (BrightnessLift(luma.brightness, level) + HighlightLift(luma, level)) +
                ContrastLift(contrast, level);
  values.gain = (1 - mix) + gain * mix;
  values.shadows_level = 0;
  values.highlights_level = mix + gain * (1 - mix);
  return values;
}

void ColorLightLutArgs::SetTones() {
  lut_scale = luma_params.scale();
  lut_offset = luma_params.offset();
  for (size_t i = 0; i < lift.size(); ++i) {
    const ToneCurveValues values =
        ToneCurvePoint(luma_params, contrast, dark_weight, level_mix, i * kByteToUnit);
    lift[i] = values.lift;
    gain[i] = values.gain;
    shadows_level[i] = values.shadows_level;
    highlights_level[i] = values.highlights_level;
  }
}

}  // namespace kelvra_editing_mobile
