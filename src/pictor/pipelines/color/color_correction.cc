// Cells are truncated to bytes, so the order of the float operations here decides the table.
#include "pictor/pipelines/color/color_correction.h"

#include <cmath>

#include "pictor/pipelines/color/lookup_3d.h"
#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/elementary.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"

namespace pictor::pipelines {
namespace {

constexpr int kMinTableWidth = 4;

struct Color {
  float red;
  float green;
  float blue;

  template <class Function>
  Color Map(Function channel) const {
    return {channel(red), channel(green), channel(blue)};
  }
};

Color operator+(Color a, Color b) { return {a.red + b.red, a.green + b.green, a.blue + b.blue}; }
Color operator+(Color a, float offset) { return a + Color{offset, offset, offset}; }
Color operator*(Color a, float gain) { return {a.red * gain, a.green * gain, a.blue * gain}; }

// BT.709 luma and chroma.
struct LumaChroma {
  // `scale` brings the channels to the range 0 ... 1; it is folded into the weights.
  static LumaChroma Of(Color c, float scale = 1.0f) {
    const auto term = [&](float channel, float weight) { return channel * (weight * scale); };
    return {term(c.blue, 0.072169f) + (term(c.red, 0.212671f) + term(c.green, 0.71516f)),
            term(c.blue, 0.5f) + (term(c.red, -0.114572f) - term(c.green, 0.385428f)),
            (term(c.red, 0.5f) - term(c.green, 0.454153f)) - term(c.blue, 0.045847f)};
  }

  Color ToColor() const {
    return {luma + cr * 1.5748f, (luma - cb * 0.1873243f) - cr * 0.4681243f, luma + cb * 1.8556f};
  }
  float hue() const { return PositiveAngle(cb, cr); }
  float radius() const { return std::sqrt(cb * cb + cr * cr); }
  bool IsSkinTone() const {
    return radius() > 0.005f && radius() < 0.3f && hue() > 1.5f && hue() < 2.5f;
  }

  float luma;
  float cb;
  float cr;
};

// A buffer argument of 256 samples over the levels 0 ... 1.
class Curve : public Input<float> {
 public:
  Curve(const char* name, buffer_t* buffer) : Input<float>(name, buffer) {
    Needs({kByteValues}).DenseRows();
  }

  float At(float level) const {
    const float position = Clamp(level, 0.0f, 1.0f) * 255.0f;
    const int below = static_cast<int>(position);
    const float fraction = position - static_cast<float>(below);
    const View<const float> samples = view();
    return fraction * samples(kByteValues.Clamp(below + 1)) + (1.0f - fraction) * samples(below);
  }
};

// The four tone curves, read at one cell's luma.
struct Tone {
  LumaChroma MapLuma(LumaChroma color) const {
    return {shadows + color.luma * highlights, color.cb, color.cr};
  }

  float final_lift;
  float final_gain;
  float shadows;
  float highlights;
};

// The arguments that both generators take.
struct Correction {
  Correction(float initial_lift, float initial_gain, float saturation, buffer_t* lut_final_lift,
             buffer_t* lut_final_gain, buffer_t* lut_shadows_level, buffer_t* lut_highlights_level)
      : lift(initial_lift),
        gain(initial_gain),
        saturation(saturation),
        final_lift("lut_final_lift", lut_final_lift),
        final_gain("lut_final_gain", lut_final_gain),
        shadows("lut_shadows_level", lut_shadows_level),
        highlights("lut_highlights_level", lut_highlights_level) {}

  Arguments curves() const { return {&final_lift, &final_gain, &shadows, &highlights}; }

  LumaChroma Stretch(Color color) const { return LumaChroma::Of(color * gain + lift); }

  Tone ToneAt(float luma) const {
    const float level = lift + gain * luma;
    return {final_lift.At(level), final_gain.At(level), shadows.At(level), highlights.At(level)};
  }

  // A boost fades out towards grey and towards vivid colours, and is capped on skin.
  float SaturationFor(LumaChroma cell) const {
    if (!(saturation > 1.0f)) return saturation;
    const float radius = cell.radius();
    const float off_grey = radius < 0.04f ? 0.0f : std::min(radius * 15.0f - 0.59999996f, 1.0f);
    const float boost = (saturation - 1.0f) * ((radius * -2.0f + 1.0f) * off_grey) + 1.0f;
    if (!cell.IsSkinTone()) return boost;
    const float off_skin = Clamp(std::abs(cell.hue() - 2.0f) * 8.0f - 3.0f, 0.0f, 1.0f);
    return (1.0f - off_skin) * Clamp(boost, 0.0f, 1.3f) + off_skin * boost;
  }

  float lift;
  float gain;
  float saturation;
  Curve final_lift;
  Curve final_gain;
  Curve shadows;
  Curve highlights;
};

// Moves a colour towards its luma until its channels fit 0 ... 1; dark colours move less. A colour
// whose luma has reached 1 is white.
Color PullIntoRange(Color color) {
  const float luma = LumaChroma::Of(color).luma;
  if (!(luma < 1.0f)) return {1.0f, 1.0f, 1.0f};
  float pull = -1.0f;
  for (float c : {color.red, color.green, color.blue}) {
    if (c > 1.0f) pull = std::max(pull, (1.0f - c) / (luma - c));
    if (c < 0.0f) pull = std::max(pull, -c / (luma - c));
  }
  const float weight = Clamp(luma * 1.4f, 0.0f, 1.0f);
  return color.Map([&](float c) {
    const float pulled = pull <= 0.0f ? c : luma < 0.0f ? 0.0f : c + (luma - c) * pull;
    return c * (1.0f - weight) + weight * pulled;
  });
}

Color CorrectStandard(const Correction& correction, Color levels) {
  const LumaChroma cell = LumaChroma::Of(levels, kInverse255);
  const Tone tone = correction.ToneAt(cell.luma);
  LumaChroma toned = tone.MapLuma(correction.Stretch(levels * kInverse255));
  const float saturation = correction.SaturationFor(cell);
  toned.cb *= saturation;
  toned.cr *= saturation;
  return PullIntoRange(toned.ToColor() * tone.final_gain + tone.final_lift);
}

// 1 over the deep blues, with a ramp down on either side.
float DeepBlueWeight(float hue) {
  if (hue >= 4.5f && hue <= 5.9f) return 1.0f;
  if (hue > 4.2f && hue < 4.5f) return hue * 3.3333333f - 13.999999f;
  if (hue > 5.9f && hue < 6.2f) return 20.666666f - hue * 3.3333333f;
  return 0.0f;
}

// How much of a deep blue follows the general saturation instead of its own slider.
float GeneralShare(float deep_blue, float saturation, float blue_weight) {
  const float general = saturation > 1.0f ? std::sqrt(saturation * 0.5f - 0.5f) : saturation - 1.0f;
  const float total = std::abs(deep_blue) + std::abs(general);
  const float loss = blue_weight * (total == 0.0f ? 0.0f : general / total - 1.0f);
  return (saturation < 1.0f ? saturation * loss : loss) + 1.0f;
}

// Applies the final gain and lift to a colour whose red is its smallest channel, and scales its
// saturation in the hue, saturation and value model.
Color SaturateInHsv(Color color, const Tone& tone, float factor) {
  const Color gained = color * tone.final_gain;
  const float largest = std::max(gained.green, gained.blue);
  const float spread = largest - gained.red;
  const float value = tone.final_lift + largest;
  const float saturation = (value > 0.0f ? spread / value : 0.0f) * factor;
  // Just below 4, so that equal red and green stay in the sector from cyan to blue.
  const float hue = gained.blue > gained.green
                        ? ((color.red - color.green) * tone.final_gain) / spread + 3.999999f
                        : ((color.blue - color.red) * tone.final_gain) / spread + 2.0f;
  const float sector = std::floor(hue);
  const auto dimmed = [&](float share) { return value * (1.0f - saturation * share); };
  if (sector == 2.0f) return {dimmed(1.0f), value, dimmed((sector - hue) + 1.0f)};
  if (sector == 3.0f) return {dimmed(1.0f), dimmed(hue - sector), value};
  return {value, value, value};
}

struct AdvancedSliders {
  float saturation_skin;
  float deep_blue;
  Curve cb_translation;
  Curve cr_translation;
};

Color CorrectAdvanced(const Correction& correction, const AdvancedSliders& sliders, Color levels) {
  const LumaChroma cell = LumaChroma::Of(levels, kInverse255);
  const LumaChroma shifted = {cell.luma, cell.cb + sliders.cb_translation.At(cell.luma),
                              cell.cr + sliders.cr_translation.At(cell.luma)};
  const Tone tone = correction.ToneAt(cell.luma);
  const Color toned = tone.MapLuma(correction.Stretch(shifted.ToColor())).ToColor();
  const Color gained = toned * tone.final_gain;
  const Color finished = gained + tone.final_lift;

  const LumaChroma look = LumaChroma::Of(finished);
  const bool is_skin = look.IsSkinTone() && look.luma >= 0.0f && look.luma <= 1.0f;
  const float skin_factor = is_skin ? sliders.saturation_skin + 1.0f : 1.0f;
  const float saturation = skin_factor * correction.SaturationFor(cell);
  Color result = finished.Map([&](float c) { return look.luma + (c - look.luma) * saturation; });

  const float hue = look.hue();
  const float deep_blue = sliders.deep_blue;
  const float blue_weight = DeepBlueWeight(hue);
  if (deep_blue != 0.0f && blue_weight > 0.0f && gained.blue > gained.red &&
      gained.green > gained.red) {
    const float share = GeneralShare(deep_blue, saturation, blue_weight);
    const float factor = ((deep_blue > 0.0f ? deep_blue * 1.5f : deep_blue) + 1.0f) * skin_factor;
    result = result * share + SaturateInHsv(toned, tone, factor) * (1.0f - share);
  }
  return hue > 4.5f && hue < 6.0f ? PullIntoRange(result) : result;
}

// The colour, in levels 0 ... 255, that the table cell at (x, y) stands for.
Color CellLevels(int x, int y) {
  const int green = (y % kColorTableSide + kColorTableSide) % kColorTableSide;
  const int blue = (y - green) / kColorTableSide;
  const auto level = [](int index) { return std::min(static_cast<float>(index) * 16.0f, 255.0f); };
  return {level(x), level(green), level(blue)};
}

template <class Corrector>
int GenerateTable(Arguments curves, buffer_t* correct, Corrector correct_color) {
  Output<uint8_t> table("correct", correct);
  table.Needs({table.range(0).WidenedTo(kMinTableWidth), table.range(1), kThreeChannels});
  table.FixStride(0, 3);
  curves.push_back(&table);

  return RunPipeline(std::move(curves), [&] {
    RETURN_IF_FAILED(CheckExplicitBounds("correct", "c", kThreeChannels, table.range(2)));
    const View<uint8_t> cells = table.view();
    return ParallelFor(table.range(1), [&](int y) {
      for (int x : table.range(0)) {
        const Color levels = correct_color(CellLevels(x, y)) * 255.0f;
        cells(x, y, 0) = TruncateToByte(levels.red);
        cells(x, y, 1) = TruncateToByte(levels.green);
        cells(x, y, 2) = TruncateToByte(levels.blue);
      }
    });
  });
}

}  // namespace

int color_correction_3dlut_generator(float initial_lift, float initial_gain, float saturation,
                                     buffer_t* lut_final_lift, buffer_t* lut_final_gain,
                                     buffer_t* lut_shadows_level, buffer_t* lut_highlights_level,
                                     buffer_t* correct) {
  const Correction correction(initial_lift, initial_gain, saturation, lut_final_lift,
                              lut_final_gain, lut_shadows_level, lut_highlights_level);
  return GenerateTable(correction.curves(), correct,
                       [&](Color levels) { return CorrectStandard(correction, levels); });
}

int color_correction_3dlut_generator_v2(float initial_lift, float initial_gain, float saturation,
                                        float saturation_skin, float deep_blue,
                                        buffer_t* lut_final_lift, buffer_t* lut_final_gain,
                                        buffer_t* lut_shadows_level, buffer_t* lut_highlights_level,
                                        buffer_t* lut_cb_translation, buffer_t* lut_cr_translation,
                                        buffer_t* correct) {
  const Correction correction(initial_lift, initial_gain, saturation, lut_final_lift,
                              lut_final_gain, lut_shadows_level, lut_highlights_level);
  const AdvancedSliders sliders = {saturation_skin, deep_blue,
                                   Curve("lut_cb_translation", lut_cb_translation),
                                   Curve("lut_cr_translation", lut_cr_translation)};
  Arguments curves = correction.curves();
  curves.insert(curves.end(), {&sliders.cb_translation, &sliders.cr_translation});
  return GenerateTable(std::move(curves), correct,
                       [&](Color levels) { return CorrectAdvanced(correction, sliders, levels); });
}

}  // namespace pictor::pipelines
