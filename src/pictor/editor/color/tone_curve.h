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

// What the colour table's generators read, and no more: the luma parameters, contrast, dark
// weight and level mix, and the chroma offsets of the balance and of the casts with their pivot,
// are spent on the curves below and kept nowhere else, since no generator takes them.
struct ColorLightLutArgs {
  // Element i is for the level i / 255.
  using Curve = std::array<float, 256>;

  // Sets the level stretch and the four tone curves.
  void SetTones(const LumaParams& luma, float contrast, float dark_weight, float level_mix);

  float lut_offset = 0;
  float lut_scale = 0;
  float saturation_gain = 0;
  Curve lift = {};
  Curve gain = {};
  Curve shadows_level = {};
  Curve highlights_level = {};

  // For the advanced sliders only.
  float skin_tone_saturation = 0;
  float deep_blue_saturation = 0;
  Curve cb_translation = {};
  Curve cr_translation = {};
};

}  // namespace kelvra_editing_mobile
