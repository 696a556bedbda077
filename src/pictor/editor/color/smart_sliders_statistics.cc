#include <numeric>
#include <optional>

#include "base/logging.h"
#include "pictor/editor/color/neutral_color.h"
#include "pictor/editor/color/smart_sliders.h"
#include "pictor/image/buffer_util.h"

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/research/auto_balance/color_smart_sliders_util"

namespace kelvra_editing_mobile {
namespace {

constexpr int kSmoothingPasses = 4;
constexpr float kDarkestShare = 0.001f;
constexpr float kBrightestShare = 0.999f;

// The first row of a histogram, scaled so that its tallest bin is 1, and then blurred.
class SmoothedHistogram {
 public:
  static std::optional<SmoothedHistogram> Of(const buffer_t& histogram) {
    if (histogram.elem_size != sizeof(int32_t)) {
      LOG(ERROR) << "Histogram buffer_t elem_size is not the size of an int32_t";
      return std::nullopt;
    }
    if (histogram.stride[0] != 1) {
      LOG(ERROR) << "Histogram buffer_t is not planar as it should be";
      return std::nullopt;
    }
    return SmoothedHistogram(pictor::ElementAt<int32_t>(histogram, 0, 0), histogram.extent[0]);
  }

  int size() const { return static_cast<int>(heights_.size()); }
  bool empty() const { return running_sums_.back() <= 0; }

  // The share of the whole that lies in the bins up to this one.
  float ShareUpTo(int bin) const { return running_sums_[bin] / running_sums_.back(); }

  int FirstBinAbove(float share) const {
    int bin = 0;
    while (bin < size() - 1 && !(ShareUpTo(bin) > share)) ++bin;
    return bin;
  }

  float LevelAbove(float share) const {
    return static_cast<float>(FirstBinAbove(share)) / (size() - 1);
  }

  float Peak(int first_bin, int end_bin) const {
    return first_bin < end_bin
               ? *std::max_element(heights_.begin() + first_bin, heights_.begin() + end_bin)
               : 0;
  }

 private:
  SmoothedHistogram(const int32_t* counts, int size)
      : heights_(counts, counts + size), running_sums_(size) {
    std::vector<float>& h = heights_;
    if (const float tallest = Peak(0, size); tallest > 0) {
      for (float& height : h) height /= tallest;
    }
    // Each bin sees its left neighbour already smoothed.
    for (int pass = 0; pass < kSmoothingPasses; ++pass) {
      h[0] = (h[0] + h[1]) * 0.5f;
      for (int i = 1; i < size - 1; ++i) h[i] = ((h[i] + h[i - 1]) + h[i + 1]) * 0.3333f;
      h[size - 1] = (h[size - 1] + h[size - 2]) * 0.5f;
    }
    std::partial_sum(h.begin(), h.end(), running_sums_.begin());
  }

  std::vector<float> heights_;
  std::vector<float> running_sums_;
};

struct SaturationLevels {
  float p999 = 0.5f;
  float p95 = 0.4f;
};

std::optional<SaturationLevels> ComputeSaturationStatistics(const buffer_t& histogram) {
  const auto smoothed = SmoothedHistogram::Of(histogram);
  if (!smoothed) return std::nullopt;
  if (smoothed->empty()) return SaturationLevels();
  return {{smoothed->LevelAbove(kBrightestShare), smoothed->LevelAbove(0.95f)}};
}

class MeanColor {
 public:
  void Add(Rgb color) {
    sum_ = {sum_.red + color.red, sum_.green + color.green, sum_.blue + color.blue};
    ++count_;
  }

  // Black when nothing was added.
  Rgb Get() const {
    if (count_ == 0) return {};
    return {sum_.red / count_, sum_.green / count_, sum_.blue / count_};
  }

 private:
  Rgb sum_;
  int count_ = 0;
};

// A pale blue is the sky's own colour, and no cast.
bool IsSky(Rgb color) {
  const Chroma chroma = ChromaOf(color);
  const float hue = HueOf(chroma);
  return hue > 4.95f && hue < 5.75f && Magnitude(chroma) < 0.15f;
}

struct ExtremeColors {
  MeanColor bright;
  MeanColor dark;
};

// Samples every second pixel of every second row.
ExtremeColors AverageExtremes(const buffer_t& image, float dark_limit, float bright_limit) {
  ExtremeColors extremes;
  for (int y = 0; y < image.extent[1]; y += 2) {
    for (int x = 0; x < image.extent[0]; x += 2) {
      const auto channel = [&](int c) { return *pictor::ElementAt(image, x, y, c) * kByteToUnit; };
      const Rgb color = {channel(0), channel(1), channel(2)};
      const float level = (color.red + color.green + color.blue) * 0.333333f;
      if (level > bright_limit) {
        if (!IsSky(color)) extremes.bright.Add(color);
      } else if (level < dark_limit) {
        extremes.dark.Add(color);
      }
    }
  }
  return extremes;
}

// The correction at `target_luma` on the line through the corrections of the neutral colour and of
// `mean`. None unless the cast there is within a radian of the neutral colour's hue.
TemperatureTint ToneCast(Rgb mean, Rgb neutral, float target_luma) {
  const float neutral_luma = LumaOf(neutral);
  const float luma_gap = neutral_luma - LumaOf(mean);
  if (luma_gap == 0) return {};
  const auto extrapolate = [&](float Chroma::*axis) {
    const float at_neutral = -(ChromaOf(neutral).*axis);
    const float slope = (at_neutral + ChromaOf(mean).*axis) / luma_gap;
    return (at_neutral - slope * neutral_luma) + slope * target_luma;
  };
  const Chroma correction = {extrapolate(&Chroma::cb), extrapolate(&Chroma::cr)};

  const auto [low, high] =
      std::minmax({HueOf(ChromaOf(neutral)), AngleOf({-correction.cb, -correction.cr})});
  const bool similar_hue = high - low < 1 || (low + kFullTurn) - high < 1;
  return similar_hue ? TemperatureTintOf(correction) : TemperatureTint();
}

}  // namespace

bool ColorSmartSlidersUtil::ComputeLumaStatistics(const buffer_t& histogram) {
  const auto luma = SmoothedHistogram::Of(histogram);
  if (!luma) return false;
  const bool empty = luma->empty();
  black_level_ = empty ? 0 : luma->LevelAbove(kDarkestShare);
  luma_p25_ = empty ? 0.25f : luma->LevelAbove(0.25f);
  luma_median_ = empty ? 0.5f : luma->LevelAbove(0.5f);
  luma_p75_ = empty ? 0.75f : luma->LevelAbove(0.75f);
  white_level_ = empty ? 1 : luma->LevelAbove(kBrightestShare);
  mid_fraction_ = 1;
  if (empty) return true;

  const int bins = luma->size();
  if (luma->FirstBinAbove(kBrightestShare) >= bins / 2) mid_fraction_ = luma->ShareUpTo(bins / 2);
  const int black_bin = luma->FirstBinAbove(kDarkestShare);
  const int shadows_end = std::min(static_cast<int>(black_bin + bins * 0.15f), bins - 1);
  shadow_peak_ = luma->Peak(black_bin, shadows_end);
  highlight_peak_ = luma->Peak(static_cast<int>(bins * 0.8f), bins);
  return true;
}

void ColorSmartSlidersUtil::SetDerivedLevels() {
  const float range = white_level_ - black_level_;
  luma_scale_ = range > 0 ? 1 / range : 1;
  luma_offset_ = -(black_level_ * luma_scale_);
  // The sum of the terms is taken in the order written.
  const float contrast =
      std::min(shadow_peak_ * 0.44f + darkness() * 0.4f + highlight_peak_ * 0.36f +
                   (bright_headroom() - dark_headroom()) * 1.24f,
               1.0f);
  contrast_factor_ = 1 - contrast + contrast * 0.3f;
}

bool ColorSmartSlidersUtil::SetStatistics(const buffer_t& ycbcr_histogram,
                                          const buffer_t& saturation_histogram,
                                          const buffer_t& shadows_saturation_histogram) {
  valid_ = false;
  if (!ComputeLumaStatistics(ycbcr_histogram)) return false;
  const auto overall = ComputeSaturationStatistics(saturation_histogram);
  if (!overall) return false;
  const auto shadows = ComputeSaturationStatistics(shadows_saturation_histogram);
  if (!shadows) return false;
  saturation_p999_ = overall->p999;
  saturation_p95_ = overall->p95;
  shadows_saturation_p999_ = shadows->p999;
  shadows_saturation_p95_ = shadows->p95;
  SetDerivedLevels();
  valid_ = true;
  return true;
}

bool ColorSmartSlidersUtil::ComputeNeutralColorStatistics(const buffer_t& input_image,
                                                          const std::vector<float>& awb_model) {
  valid_ = false;
  if (input_image.elem_size != 1) {
    LOG(ERROR) << "Argument input_image's elem_size is " << input_image.elem_size
               << " != 1. Expected are uint8 values.";
    return false;
  }
  float components[3] = {};
  if (!ComputeNeutralColor(input_image, MakeModelImage(awb_model),
                           pictor::MakeBufferT(components, {3}))) {
    return false;
  }
  const Rgb neutral = {components[0], components[1], components[2]};
  const Chroma cast = ChromaOf(neutral);
  neutral_luma_ = LumaOf(neutral);
  neutral_ = TemperatureTintOf({-cast.cb, -cast.cr});

  const ExtremeColors extremes =
      AverageExtremes(input_image, black_level_ + 0.15f, white_level_ - 0.04f);
  highlight_cast_ = ToneCast(extremes.bright.Get(), neutral, /*target_luma=*/1);
  shadow_cast_ = ToneCast(extremes.dark.Get(), neutral, /*target_luma=*/0);
  valid_ = true;
  return true;
}

}  // namespace kelvra_editing_mobile
