#include "pictor/editor/color/smart_sliders.h"

namespace kelvra_editing_mobile {
namespace {

constexpr float kSliderStep = 0.02f;

struct Range {
  float low;
  float high;
};

constexpr Range kPleasingSkinLuma = {0.38f, 0.5f};
constexpr Range kPleasingSkinSaturation = {0.12f, 0.26f};

// Steps the slider in one direction until measure() reaches `goal` or the slider passes `limits`.
template <typename Measure>
void StepTowards(Range goal, Range limits, float* slider, Measure measure) {
  if (measure() < goal.low) {
    while (*slider <= limits.high && measure() < goal.low) *slider += kSliderStep;
  } else {
    while (*slider > limits.low && measure() > goal.high) *slider -= kSliderStep;
  }
}

}  // namespace

float ColorSmartSlidersUtil::LightNeeded() const {
  return std::min(shadow_peak_ * 0.44f + darkness() * 0.4f + highlight_peak_ * 0.36f +
                      (bright_headroom() - dark_headroom()) * 1.24f,
                  1.0f);
}

bool ColorSmartSlidersUtil::GetAutofixValueForLight(float* light) const {
  if (!CheckValid("GetAutofixValueForLight()")) return false;
  const bool washed_out = bright_headroom() - dark_headroom() < -0.1f && darkness() < -0.1f;
  if (!washed_out) {
    *light = LightNeeded();
    return true;
  }
  // Darken until the black point is reached, and on into the highlights as far as there are any.
  const float to_black = Clamp(3 * dark_headroom(), 0, 0.5f);
  const float darkening =
      to_black + (EndOfHighlightCompression(to_black) - to_black) * highlight_peak_;
  *light = std::max(-darkening, -0.33f);
  return true;
}

bool ColorSmartSlidersUtil::GetAutofixValueForColor(float* color) const {
  if (!CheckValid("GetAutofixValueForColor()")) return false;
  const float dullness = Clamp(0.48214287f + saturation_p95_ * -1.0714285f, 0, 0.375f);
  const float room_before_clipping = Clamp(3.2500002f + saturation_p999_ * -5.0000005f, 0, 1);
  *color = dullness * room_before_clipping;
  return true;
}

bool ColorSmartSlidersUtil::GetAutofixValueForPop(float light, float* pop) const {
  if (!CheckValid("GetAutofixValueForPop()")) return false;
  *pop = Clamp(std::fabs(light) * 0.6f, 0.225f, 0.5f);
  return true;
}

bool ColorSmartSlidersUtil::GetAdjustedAutoFixValueWithFaceInfo(float skin_saturation,
                                                                float skin_luma, float* light,
                                                                float* color) const {
  if (!CheckValid("GetAdjustedAutoFixValueWithFaceInfo")) return false;
  const Rgb skin = RgbOf(skin_luma, {0, skin_saturation * 0.5f});
  const Range light_limits = {std::max(*light - 0.5f, -0.2f), std::min(*light + 0.5f, 1.0f)};
  StepTowards(kPleasingSkinLuma, light_limits, light,
              [&] { return ProcessedLuma(*light, *color, skin); });
  StepTowards(kPleasingSkinSaturation, {-0.02f, 0.3f}, color,
              [&] { return ProcessedChroma(*light, *color, skin); });
  return true;
}

}  // namespace kelvra_editing_mobile
