#include "pictor/editor/color/smart_sliders.h"

#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/research/auto_balance/color_smart_sliders_util"

namespace kelvra_editing_mobile {
namespace {

constexpr float kLeastLight = 0.0001f;

// From 0 at `low` to 1 at `high`.
float Ramp(float x, float low, float high) {
  return Clamp((x - low) * (high == low ? 1 : 1 / (high - low)), 0, 1);
}

float Mix(float from, float to, float share) { return from * (1 - share) + to * share; }

// The first stretch of the light slider only takes up unused levels.
struct HeadroomSplit {
  explicit HeadroomSplit(float headroom) : end(std::max(3 * headroom, 0.0f)) {
    if (end > 0.5f) {
      end = 0.5f;
      travel_per_level = 0.5f / headroom;
    }
  }

  // How far the opposite end of the range moves in meanwhile, to keep the contrast.
  float OppositeShift(float slider, float limit, float opposite_headroom) const {
    return std::min(limit, std::min(slider / travel_per_level * 0.6f, opposite_headroom));
  }

  float end;
  float travel_per_level = 3;
};

float SaturationGain(float color) {
  return 1 + (color > 0 ? color * color + color * color : color);
}

// A gain above 1 spares greys and vivid colours, and is held back on skin.
float ShapedSaturationGain(float gain, Chroma chroma) {
  if (gain <= 1) return gain;
  const float magnitude = Magnitude(chroma);
  const float chroma_weight = Clamp((magnitude - 0.04f) * 15, 0, 1);
  const float share = (1 - 2 * magnitude) * chroma_weight;
  const float shaped = 1 + gain * share - share;

  const float hue = AngleOf(chroma);
  const bool is_skin = hue > 1.5f && hue < 2.5f && magnitude > 0.005f && magnitude < 0.3f;
  if (!is_skin) return shaped;
  const float distance_from_skin = Clamp(8.0 * std::fabs(hue - 2) - 3, 0, 1);
  return Mix(Clamp(shaped, 0, 1.3f), shaped, distance_from_skin);
}

// The share of an estimated correction that a slider covers; 0 when it points the other way.
float FractionToward(float slider, float correction) {
  if (correction > 0) return Clamp(slider, 0, correction) / correction;
  if (correction < 0) return Clamp(-slider, 0, -correction) / -correction;
  return 0;
}

// The chroma shift is the balance at the pivot, and blends into the casts towards black and white.
void SetTranslationCurves(ColorLightLutArgs* args) {
  const float pivot = Clamp(args->pivot, 0.01f, 0.99f);
  for (size_t i = 0; i < args->cb_translation.size(); ++i) {
    const float level = i * kByteToUnit;
    const bool dark = level <= pivot;
    const float cast_cb = dark ? args->shadow_cast_cb : args->highlight_cast_cb;
    const float cast_cr = dark ? args->shadow_cast_cr : args->highlight_cast_cr;
    const float share = dark ? level / pivot : 1 - std::pow(1 - (1 - level) / (1 - pivot), 1.33f);
    args->cb_translation[i] = Mix(cast_cb, args->balance_cb, share);
    args->cr_translation[i] = Mix(cast_cr, args->balance_cr, share);
  }
}

}  // namespace

bool ColorSmartSlidersUtil::CheckValid(const char* operation) const {
  LOG_IF(ERROR, !valid_) << operation << " called on invalid data";
  return valid_;
}

// Colourful shadows keep their chroma when they are brightened.
float ColorSmartSlidersUtil::LevelMix() const {
  return Clamp(1.1f + shadows_saturation_p999_ * -1.4999999f, 0, 0.5f);
}

float ColorSmartSlidersUtil::EndOfHighlightCompression(float start) const {
  return start + (1 - start) * Clamp(highlight_peak_ * 0.8f, 0.15f, 0.5f);
}

// Along the slider: lower the white point, then lift the shadows, then the midtones.
LumaParams ColorSmartSlidersUtil::BrightenedLuma(float light) const {
  const float headroom = bright_headroom();
  const HeadroomSplit stretch(headroom);
  const float shadows_end = stretch.end + (1 - stretch.end) * 0.5f;

  // Both headrooms are levels of the luma histogram and never below 0, so neither end of the range
  // needs a guard for a negative headroom of the other.
  LumaParams luma;
  luma.black_point = stretch.OppositeShift(light, std::max(headroom * 0.5f, 0.1f), dark_headroom());
  if (headroom > 0) luma.white_point = Mix(1, 1 - headroom, Ramp(light, 0, stretch.end));
  luma.shadows = Clamp(shadow_peak_ * 1.2f, 0.8f, 1.2f) * Ramp(light, stretch.end, shadows_end);
  luma.midtones = Mix(1, 1.4f, Ramp(light, shadows_end, 1));
  luma.highlights = Ramp(light, stretch.end, 1) * highlight_peak_;
  return luma;
}

// Along the slider: raise the black point, then compress the highlights, then dim twice over.
LumaParams ColorSmartSlidersUtil::DarkenedLuma(float darkening) const {
  const float headroom = dark_headroom();
  const HeadroomSplit stretch(headroom);
  const float highlights_end = EndOfHighlightCompression(stretch.end);
  const float dimming_middle = (highlights_end + 1) * 0.5f;
  const float first_dimming = Ramp(darkening, highlights_end, dimming_middle);
  const float second_dimming = Ramp(darkening, dimming_middle, 1);
  const float white_shift =
      stretch.OppositeShift(darkening, std::max(headroom * 0.5f, 0.04f), bright_headroom());

  LumaParams luma;
  luma.black_point = headroom * Ramp(darkening, 0, stretch.end);
  luma.white_point = (1 - white_shift) * Mix(1, 1.5f, first_dimming) * Mix(1, 1.5f, second_dimming);
  luma.highlights = Ramp(darkening, stretch.end, highlights_end);
  luma.shadows = second_dimming * 0.5f;
  return luma;
}

bool ColorSmartSlidersUtil::GetLumaParams(float light, const LumaOffsets& offsets,
                                          LumaParams* out) const {
  if (!CheckValid("GetLumaParams()")) return false;
  const bool brightens = light >= kLeastLight;
  *out = brightens               ? BrightenedLuma(light)
         : light <= -kLeastLight ? DarkenedLuma(-light)
                                 : LumaParams();
  out->brightness += offsets.brightness;
  out->shadows += offsets.shadows;
  out->shadows_pivot += offsets.shadows_pivot;
  out->highlights += offsets.highlights;
  out->highlights_pivot += offsets.highlights_pivot;
  if (brightens) out->shadows = std::min(out->shadows, 2.0f);
  return true;
}

bool ColorSmartSlidersUtil::GetAdvancedParametersForLightAndColor(float light, float color,
                                                                  AdvancedParams* out) const {
  LumaParams luma;
  if (!CheckValid("GetAdvancedParametersForLightAndColor()") || !GetLumaParams(light, {}, &luma)) {
    return false;
  }
  *out = {};
  out->exposure = (luma.white_point - 1) * -2;
  out->highlights = -luma.highlights;
  out->midtones = (luma.midtones - 1) * 2;
  out->shadows = luma.shadows * 0.5f;
  out->blackPoint = luma.black_point / 0.3f;
  out->saturation = color;
  out->saturationSkinTone = -(std::max(color, 0.0f) * 0.1f);
  out->saturationDeepBlue = std::max(color, 0.0f) * 0.2f;
  return true;
}

bool ColorSmartSlidersUtil::PreComputeStandard(float light, float color,
                                               ColorLightLutArgs* args) const {
  if (!CheckValid("PreComputeStandard()") || !GetLumaParams(light, {}, &args->luma_params)) {
    return false;
  }
  args->contrast = 0;
  args->dark_weight = 0;
  args->level_mix = LevelMix();
  args->saturation_gain = SaturationGain(color);
  args->SetTones();
  return true;
}

bool ColorSmartSlidersUtil::PreComputeFromAdvancedParams(const AdvancedParams& advanced,
                                                         ColorLightLutArgs* args) const {
  if (!CheckValid("PreComputeFromAdvancedParams()")) return false;
  LumaParams& luma = args->luma_params;
  luma = LumaParams();
  luma.black_point = advanced.blackPoint * 0.3f;
  luma.white_point = 1 + advanced.exposure * -0.5f;
  luma.shadows = advanced.shadows * 2;
  luma.brightness = advanced.brightness + 1;
  luma.highlights = -advanced.highlights;
  luma.midtones = 1 + advanced.midtones * 0.5f;
  args->contrast = advanced.contrast * -0.6f;
  args->level_mix = LevelMix();
  args->saturation_gain = SaturationGain(advanced.saturation);
  args->skin_tone_saturation = advanced.saturationSkinTone;
  args->deep_blue_saturation = advanced.saturationDeepBlue;

  // The casts of shadows and highlights are removed as far as the sliders remove the neutral one.
  const float temperature_share = FractionToward(advanced.temperature, neutral_.temperature);
  const float tint_share = FractionToward(advanced.tint, neutral_.tint);
  const auto covered_part = [&](TemperatureTint cast) {
    return ChromaOffsetOf({temperature_share * cast.temperature, tint_share * cast.tint});
  };
  args->pivot = neutral_luma_;
  const Chroma balance = ChromaOffsetOf({advanced.temperature, advanced.tint});
  const Chroma shadow_cast = covered_part(shadow_cast_);
  const Chroma highlight_cast = covered_part(highlight_cast_);
  args->balance_cb = balance.cb;
  args->balance_cr = balance.cr;
  args->shadow_cast_cb = shadow_cast.cb;
  args->shadow_cast_cr = shadow_cast.cr;
  args->highlight_cast_cb = highlight_cast.cb;
  args->highlight_cast_cr = highlight_cast.cr;

  args->dark_weight = std::max(mid_fraction_ * 2 - 1, 0.0f) * Clamp(luma.shadows, 0, 1);
  args->SetTones();
  SetTranslationCurves(args);
  return true;
}

bool ColorSmartSlidersUtil::ProcessColorCustomMatrixStandard(float light, float color, Rgb in,
                                                             Rgb* out) const {
  LumaParams luma;
  if (!CheckValid("ProcessColorCustomMatrixStandard") || !GetLumaParams(light, {}, &luma)) {
    return false;
  }
  const auto stretch = [&](float level) { return luma.offset() + luma.scale() * level; };
  const ToneCurveValues tone = ToneCurvePoint(luma, /*contrast=*/0, /*dark_weight=*/0, LevelMix(),
                                              Clamp(stretch(LumaOf(in)), 0, 1));
  const float saturation = ShapedSaturationGain(SaturationGain(color), ChromaOf(in));

  const Rgb stretched = {stretch(in.red), stretch(in.green), stretch(in.blue)};
  const Chroma chroma = ChromaOf(stretched);
  const Rgb mapped = RgbOf(tone.shadows_level + LumaOf(stretched) * tone.highlights_level,
                           {chroma.cb * saturation, chroma.cr * saturation});
  *out = {tone.lift + mapped.red * tone.gain, tone.lift + mapped.green * tone.gain,
          tone.lift + mapped.blue * tone.gain};
  return true;
}

float ColorSmartSlidersUtil::ProcessedLuma(float light, float color, Rgb in) const {
  Rgb out;
  return ProcessColorCustomMatrixStandard(light, color, in, &out) ? LumaOf(out) : 0;
}

float ColorSmartSlidersUtil::ProcessedChroma(float light, float color, Rgb in) const {
  Rgb out;
  return ProcessColorCustomMatrixStandard(light, color, in, &out) ? 2 * Magnitude(ChromaOf(out))
                                                                  : 0;
}

}  // namespace kelvra_editing_mobile
