// The colour table of one photo: the light and colour sliders as a table of 17 x 17 x 17 colours.
#pragma once

#include <memory>
#include <vector>

#include "pictor/editor/color/smart_sliders.h"
#include "pictor/editor/pipeline_params.h"
#include "pictor/image/pixel_bytes.h"

namespace kelvra_editing_mobile {

// Only ComputeStatistics() writes; the other operations fail until it has succeeded. Every failure
// is logged.
class ColorLightInterface {
 public:
  virtual ~ColorLightInterface() = default;

  // `low_res` is the low-resolution copy of `input_image`, and `ycbcr` that copy in YCbCr. Neither
  // estimator needs more of the copy than its YCbCr form.
  bool ComputeStatistics(const buffer_t& input_image, const buffer_t& low_res,
                         const buffer_t& ycbcr, const std::vector<float>& awb_model);

  // Fills a table that was made by InitColorTable(). That of a photo without chroma, whose every
  // pixel is grey, is grey too unless the sliders tint it, so that the photo stays grey: at a grey
  // pixel a colour table mixes the colours of the entries around it, which the curves have moved
  // apart by a level or two.
  bool GenerateLut(const PipelineParams& params, buffer_t lut) const;

  bool GetAdvancedParams(float light, float color, AdvancedParams* out) const {
    return sliders_.GetAdvancedParametersForLightAndColor(light, color, out);
  }

  const ColorSmartSlidersUtil& GetColorSmartSlidersUtil() const { return sliders_; }

  // Whether ComputeStatistics() has succeeded; until then GenerateLut() fails before it makes
  // anything.
  bool HasStatistics() const { return sliders_.valid(); }

 protected:
  virtual bool ComputeOwnStatistics(const buffer_t& input_image, const buffer_t& ycbcr,
                                    const std::vector<float>& awb_model) = 0;
  virtual bool FillTable(const PipelineParams& params, buffer_t lut) const = 0;
  // Whether the sliders shift the colour of a grey pixel, as the temperature and the tint do.
  virtual bool Tints(const PipelineParams& /*params*/) const { return false; }

  bool SetHistogramStatistics(const buffer_t& ycbcr);

  ColorSmartSlidersUtil sliders_;

 private:
  bool without_chroma_ = false;
};

// Follows the light and colour strengths alone.
std::unique_ptr<ColorLightInterface> NewColorLightStandard();

// Follows the advanced values alone, and needs the white-balance model.
std::unique_ptr<ColorLightInterface> NewColorLightAdvanced();

// Gives an interleaved image the size of a colour table. False when there is no memory.
bool InitColorTable(pictor::PixelBytes* table);

// Whether the two records give the same colour table.
bool ColorLightParamsEqual(const PipelineParams& a, const PipelineParams& b);

// Whether they give it bit for bit: the fields that it is made of are equal exactly.
bool ColorLightParamsIdentical(const PipelineParams& a, const PipelineParams& b);

}  // namespace kelvra_editing_mobile
