// The light and colour sliders, tuned to one photo. From the photo's statistics they propose
// automatic values, and turn slider values (-1 to 1) into the arguments of the colour table.
//
// Until statistics are set, every operation that reads them logs and returns false with its outputs
// untouched.
#pragma once

#include <vector>

#include "pictor/editor/color/color_math.h"
#include "pictor/editor/color/tone_curve.h"
#include "pictor/editor/pipeline_params.h"
#include "pictor/pipelines/frame/buffer.h"

namespace kelvra_editing_mobile {

// Added to what the light slider gives.
struct LumaOffsets {
  float brightness = 0;
  float shadows = 0;
  float shadows_pivot = 0;
  float highlights = 0;
  float highlights_pivot = 0;
};

class ColorSmartSlidersUtil {
 public:
  // The statistics (smart_sliders_statistics.cc). A failure leaves none set.

  // Reads the first row of each int32 histogram.
  bool SetStatistics(const buffer_t& ycbcr_histogram, const buffer_t& saturation_histogram,
                     const buffer_t& shadows_saturation_histogram);

  // After SetStatistics(), adds the colour casts that temperature and tint work against.
  bool ComputeNeutralColorStatistics(const buffer_t& input_image,
                                     const std::vector<float>& awb_model);

  // Whether the statistics are set; until they are, the other operations fail and log it.
  bool valid() const { return valid_; }

  // What the statistics say of the photo's levels beyond what the sliders read.
  float luma_median() const { return luma_median_; }
  float shadows_saturation_p95() const { return shadows_saturation_p95_; }
  // Luma x stretched to fill the levels is x * luma_scale() + luma_offset().
  float luma_scale() const { return luma_scale_; }
  float luma_offset() const { return luma_offset_; }
  // From 0.3 for a photo of strong contrast to 1.
  float contrast_factor() const { return contrast_factor_; }

  // The automatic values (smart_sliders_autofix.cc).

  bool GetAutofixValueForLight(float* light) const;
  bool GetAutofixValueForColor(float* color) const;
  bool GetAutofixValueForPop(float light, float* pop) const;

  // Moves the two values until skin of this saturation and luma comes out in a pleasing range.
  bool GetAdjustedAutoFixValueWithFaceInfo(float skin_saturation, float skin_luma, float* light,
                                           float* color) const;

  // The effect of slider values (smart_sliders.cc).

  bool GetLumaParams(float light, const LumaOffsets& offsets, LumaParams* out) const;

  // The advanced values that have about the effect of these two sliders.
  bool GetAdvancedParametersForLightAndColor(float light, float color, AdvancedParams* out) const;

  bool PreComputeStandard(float light, float color, ColorLightLutArgs* args) const;
  bool PreComputeFromAdvancedParams(const AdvancedParams& advanced, ColorLightLutArgs* args) const;

  // What the table of PreComputeStandard() does to one colour.
  bool ProcessColorCustomMatrixStandard(float light, float color, Rgb in, Rgb* out) const;

  // The luma and the saturation of that colour; 0 on failure.
  float ProcessedLuma(float light, float color, Rgb in) const;
  float ProcessedChroma(float light, float color, Rgb in) const;

 private:
  // Logs that `operation` was called without statistics, if it was.
  bool CheckValid(const char* operation) const;

  bool ComputeLumaStatistics(const buffer_t& histogram);
  void SetDerivedLevels();

  // The unused levels at each end, as far as the light slider takes them up.
  static constexpr float kMaxHeadroom = 0.24f;
  float dark_headroom() const { return std::min(black_level_, kMaxHeadroom); }
  float bright_headroom() const { return std::min(1 - white_level_, kMaxHeadroom); }

  // Above 0 for a photo that is mostly dark, below for one that is mostly bright.
  float darkness() const { return (1 - luma_p75_) - luma_p25_; }

  // How much light the photo asks for; 1 at most.
  float LightNeeded() const;

  // The slider position, as a distance below 0, by which darkening has compressed the highlights.
  float EndOfHighlightCompression(float start) const;

  LumaParams BrightenedLuma(float light) const;
  LumaParams DarkenedLuma(float darkening) const;
  float LevelMix() const;

  bool valid_ = false;

  // Levels from 0 to 1, and heights of the smoothed histogram, whose tallest bin was 1.
  float black_level_ = 0;  // 0.1 % of the pixels are darker.
  float white_level_ = 1;  // 0.1 % of the pixels are brighter.
  float luma_p25_ = 0.25f;
  float luma_median_ = 0.5f;
  float luma_p75_ = 0.75f;
  float mid_fraction_ = 0;       // The share of the pixels in the dark half.
  float shadow_peak_ = 0;        // The greatest height just above the black level.
  float highlight_peak_ = 0.3f;  // The greatest height in the top fifth of the levels.
  float saturation_p999_ = 0.3f;
  float saturation_p95_ = 0;
  float shadows_saturation_p999_ = 0.3f;
  float shadows_saturation_p95_ = 0.3f;
  float luma_offset_ = 0;
  float luma_scale_ = 1;
  float contrast_factor_ = 1;

  // The corrections that take the neutral colour, the highlights and the shadows to grey.
  TemperatureTint neutral_;
  TemperatureTint highlight_cast_;
  TemperatureTint shadow_cast_;
  float neutral_luma_ = 0;
};

}  // namespace kelvra_editing_mobile
