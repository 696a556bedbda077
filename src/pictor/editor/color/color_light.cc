#include "pictor/editor/color/color_light.h"

#include "base/logging.h"
#include "pictor/editor/color/image_statistics.h"
#include "pictor/image/buffer_util.h"
#include "pictor/pipelines/color/color_correction.h"
#include "pictor/pipelines/color/lookup_3d.h"

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/mobile/color_light_impl"

namespace kelvra_editing_mobile {
namespace {

namespace pipelines = pictor::pipelines;

// The curves of a record, as the generators take them. The generators read a curve along its first
// dimension only, so a one-dimensional view of the record's own 256 floats gives them the same
// samples as an image of 256 x 1 x 1 would, without a copy.
struct CurveImages {
  explicit CurveImages(const ColorLightLutArgs& args)
      : lift(Describe(args.lift)),
        gain(Describe(args.gain)),
        shadows_level(Describe(args.shadows_level)),
        highlights_level(Describe(args.highlights_level)),
        cb_translation(Describe(args.cb_translation)),
        cr_translation(Describe(args.cr_translation)) {}

  static buffer_t Describe(const ColorLightLutArgs::Curve& curve) {
    return pictor::MakeBufferT(curve.data(), {static_cast<int>(curve.size())});
  }

  buffer_t lift, gain, shadows_level, highlights_level, cb_translation, cr_translation;
};

bool Generated(const char* generator, int code) {
  LOG_IF(ERROR, code != 0) << "Halide filter " << generator << " failed with error code: " << code
                           << ".";
  return code == 0;
}

class ColorLightStandard : public ColorLightInterface {
 protected:
  bool ComputeOwnStatistics(const buffer_t& /*input_image*/, const buffer_t& ycbcr,
                            const std::vector<float>& /*awb_model*/) override {
    return SetHistogramStatistics(ycbcr);
  }

  bool FillTable(const PipelineParams& params, buffer_t lut) const override {
    ColorLightLutArgs args;
    if (!sliders_.PreComputeStandard(params.lightStrength, params.colorStrength, &args)) {
      return false;
    }
    CurveImages curves(args);
    return Generated("color_correction_3dlut_generator",
                     pipelines::color_correction_3dlut_generator(
                         args.lut_offset, args.lut_scale, args.saturation_gain, &curves.lift,
                         &curves.gain, &curves.shadows_level, &curves.highlights_level, &lut));
  }
};

class ColorLightAdvanced : public ColorLightInterface {
 protected:
  bool ComputeOwnStatistics(const buffer_t& input_image, const buffer_t& ycbcr,
                            const std::vector<float>& awb_model) override {
    if (awb_model.empty()) {
      LOG(ERROR) << "Invalid awb model blob.";
      return false;
    }
    return SetHistogramStatistics(ycbcr) &&
           sliders_.ComputeNeutralColorStatistics(input_image, awb_model);
  }

  bool Tints(const PipelineParams& params) const override {
    return params.temperature != 0 || params.tint != 0;
  }

  bool FillTable(const PipelineParams& params, buffer_t lut) const override {
    ColorLightLutArgs args;
    if (!sliders_.PreComputeFromAdvancedParams(params, &args)) return false;
    CurveImages curves(args);
    return Generated(
        "color_correction_3dlut_generator_v2",
        pipelines::color_correction_3dlut_generator_v2(
            args.lut_offset, args.lut_scale, args.saturation_gain, args.skin_tone_saturation,
            args.deep_blue_saturation, &curves.lift, &curves.gain, &curves.shadows_level,
            &curves.highlights_level, &curves.cb_translation, &curves.cr_translation, &lut));
  }
};

// Whether the first three channels are equal at every pixel.
bool IsWithoutChroma(const buffer_t& image) {
  for (int y = 0; y < image.extent[1]; ++y) {
    for (int x = 0; x < image.extent[0]; ++x) {
      const uint8_t red = *pictor::ElementAt(image, x, y, 0);
      if (*pictor::ElementAt(image, x, y, 1) != red || *pictor::ElementAt(image, x, y, 2) != red) {
        return false;
      }
    }
  }
  return true;
}

// Each entry takes its green level for red and blue too. Where the table keeps a grey a grey, its
// three channels already come out equal, so such a pixel renders as the table makes it; where the
// channels part, the pixel comes out as grey as its green.
void MakeGrey(buffer_t table) {
  for (int y = 0; y < table.extent[1]; ++y) {
    for (int x = 0; x < table.extent[0]; ++x) {
      const uint8_t green = *pictor::ElementAt(table, x, y, 1);
      *pictor::ElementAt(table, x, y, 0) = green;
      *pictor::ElementAt(table, x, y, 2) = green;
    }
  }
}

}  // namespace

bool ColorLightInterface::ComputeStatistics(const buffer_t& input_image,
                                            const buffer_t& /*low_res*/, const buffer_t& ycbcr,
                                            const std::vector<float>& awb_model) {
  // A failure leaves the statistics of the photo before, and with them what was known of its
  // chroma.
  if (!ComputeOwnStatistics(input_image, ycbcr, awb_model)) return false;
  without_chroma_ = input_image.host != nullptr && IsWithoutChroma(input_image);
  return true;
}

bool ColorLightInterface::GenerateLut(const PipelineParams& params, buffer_t lut) const {
  if (!FillTable(params, lut)) return false;
  // The generators' curves and saturation act on every channel apart, so their table gives the
  // greys of a photo without chroma a colour cast (light -0.7 with colour 1 tints a grey portrait);
  // such a photo gets a grey table, unless temperature or tint asks for the cast.
  if (without_chroma_ && !Tints(params)) MakeGrey(lut);
  return true;
}

bool ColorLightInterface::SetHistogramStatistics(const buffer_t& ycbcr) {
  ColorLightStatistics statistics;
  return ComputeImageStatistics(ycbcr, &statistics) &&
         sliders_.SetStatistics(statistics.ycbcr_histogram.buffer(),
                                statistics.saturation_histogram.buffer(),
                                statistics.shadows_saturation_histogram.buffer());
}

std::unique_ptr<ColorLightInterface> NewColorLightStandard() {
  return std::make_unique<ColorLightStandard>();
}

std::unique_ptr<ColorLightInterface> NewColorLightAdvanced() {
  return std::make_unique<ColorLightAdvanced>();
}

bool InitColorTable(pictor::PixelBytes* table) {
  return table->InitFromDimensions(pipelines::kColorTableSide, pipelines::kColorTableRows, 3);
}

bool ColorLightParamsEqual(const PipelineParams& a, const PipelineParams& b) {
  return IsNearlyEqual(a.lightStrength, b.lightStrength) &&
         IsNearlyEqual(a.colorStrength, b.colorStrength) &&
         std::all_of(kAdvancedFields.begin(), kAdvancedFields.end(), [&](AdvancedField field) {
           return IsNearlyEqual(a.*field.member, b.*field.member);
         });
}

bool ColorLightParamsIdentical(const PipelineParams& a, const PipelineParams& b) {
  return a.lightStrength == b.lightStrength && a.colorStrength == b.colorStrength &&
         std::all_of(kAdvancedFields.begin(), kAdvancedFields.end(),
                     [&](AdvancedField field) { return a.*field.member == b.*field.member; });
}

}  // namespace kelvra_editing_mobile
