// The tone mapping behind the light sliders, and the arguments of the colour table's generators.
// Levels run from 0 to 1.
#pragma once

#include <array>

namespace kelvra_editing_mobile {

// As it starts, it changes nothing.
struct LumaParams {
  static constexpr float kNeutralPivot = 0.18f;

  // level * scale() + offset() takes the black point to 0 and the white point to 1.
  float scale() const {
    return white_point - black_point > 0 ? 1 / (white_point - black_point) : 1;
  }
  float offset() const { return -(black_point * scale()); }

  float black_point = 0;
  float white_point = 1;
  float shadows = 0;  // How much the shadows are brightened.
  float shadows_pivot = kNeutralPivot;
  float brightness = 1;  // The gamma.
  float highlights = 0;  // How much the highlights are compressed.
  float highlights_pivot = kNeutralPivot;
  float midtones = 1;  // The gain of the dark half.
};

// At one level: out = lift + gain * (shadows_level + highlights_level * luma + chroma).
struct ToneCurveValues {
  float lift;
  float gain;
  float shadows_level;
  float highlights_level;
};

// `dark_weight` tempers the shadows of a mostly dark photo. `level_mix` is the share of the
// brightening that also scales the chroma.
ToneCurveValues ToneCurvePoint(const LumaParams& luma, float contrast, float dark_weight,
                               float level_mix, float level);

// What the colour table's generators read, and what their curves are made of. A fresh record is
// all zeros but for the pivot.
struct ColorLightLutArgs {
  // Element i is for the level i / 255.
  using Curve = std::array<float, 256>;

  // From `luma_params`, `contrast`, `dark_weight` and `level_mix`: the level stretch and the four
  // tone curves.
  void SetTones();

  LumaParams luma_params = {0, 0, 0, 0, 0, 0, 0, 0};
  float contrast = 0;
  float dark_weight = 0;
  float saturation_gain = 0;
  float level_mix = 0;
  float lut_offset = 0;
  float lut_scale = 0;
  Curve lift = {};
  Curve gain = {};
  Curve shadows_level = {};
  Curve highlights_level = {};

  // For the advanced sliders only.
  float skin_tone_saturation = 0;
  float deep_blue_saturation = 0;
  // The chroma offsets of the temperature and tint sliders, and of the casts of the shadows and
  // highlights that they remove. The translation curves run from the shadow cast at black to the
  // balance at the pivot level, and on to the highlight cast at white.
  float balance_cb = 0;
  float balance_cr = 0;
  float highlight_cast_cb = 0;
  float highlight_cast_cr = 0;
  float shadow_cast_cb = 0;
  float shadow_cast_cr = 0;
  float pivot = 0.5f;
  Curve cb_translation = {};
  Curve cr_translation = {};
};

}  // namespace kelvra_editing_mobile
