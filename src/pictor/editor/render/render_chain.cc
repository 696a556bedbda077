#include "pictor/editor/render/render_chain.h"

#include "pictor/editor/failure.h"
#include "pictor/editor/render/stage_timers.h"
#include "pictor/editor/render/straighten_and_crop.h"
#include "pictor/pipelines/color/lookup_3d.h"
#include "pictor/pipelines/color/vignette.h"
#include "pictor/pipelines/pop/pop_blender.h"

namespace kelvra_editing_mobile {
namespace {

namespace pipelines = pictor::pipelines;

float ToDegrees(float radians) { return static_cast<float>(radians / kPi * 180); }

// The straightened and cropped result's geometry for the parameters.
struct StraightenAndCrop {
  int width = 0;
  int height = 0;
  int x_offset = 0;
  int y_offset = 0;
  float canvas_width = 0;
  float canvas_height = 0;
};

std::optional<StraightenAndCrop> StraightenAndCropOf(int width, int height,
                                                     const PipelineParams& params) {
  StraightenAndCrop sizes;
  if (!ComputeStraightenAndCropSizes(
          width, height, ToDegrees(params.rotateAngle), ToDegrees(params.straightenAngle),
          params.cropLeft, params.cropTop, params.cropRight, params.cropBottom,
          params.straightenFromEditList, params.editListCropLeft, params.editListCropTop,
          params.editListCropRight, params.editListCropBottom, &sizes.width, &sizes.height,
          &sizes.x_offset, &sizes.y_offset, &sizes.canvas_width, &sizes.canvas_height)) {
    return std::nullopt;
  }
  return sizes;
}

bool TurnsStraightensOrCrops(const PipelineParams& params) {
  return !IsNearlyEqual(params.rotateAngle, 0) || !IsNearlyEqual(params.straightenAngle, 0) ||
         !IsNearlyEqual(params.crop(), CropRect());
}

class RenderChain {
 public:
  RenderChain(const PipelineParams& params, AutoEnhanceBufferManager* buffers)
      : params_(params),
        buffers_(*buffers),
        width_(buffers->output()->extent[0]),
        height_(buffers->output()->extent[1]),
        timers_("Auto Enhance", width_ * height_) {}

  bool ApplyColorAndLight(const ColorLightInterface& color_light) {
    if (ColorLightParamsEqual(params_, PipelineParams())) return true;
    pictor::PixelBytes table(pictor::PixelBytes::kChunky);
    {
      const auto timer = Time("color_light_lut");
      if (!InitColorTable(&table) || !color_light.GenerateLut(params_, table.buffer()))
        return false;
    }
    if (!buffers_.Swap()) return FailedToSwap("color and light");
    const auto timer = Time("color_light_filter");
    return pipelines::apply_3d_lookup_planar(buffers_.input(), table.mutable_buffer(),
                                             buffers_.output()) == 0 ||
           FAIL_WITH("Color and light filter could not be applied");
  }

  bool ApplyPop(buffer_t pop_image) {
    if (IsNearlyEqual(params_.popStrength, 0)) return true;
    if (!buffers_.Swap()) return FailedToSwap("pop");
    if (pop_image.extent[0] != width_ || pop_image.extent[1] != height_) {
      return FAIL_WITH("Input image and pop image have different sizes.");
    }
    if (pop_image.extent[2] != 4) return FAIL_WITH("pop_image does not have 4 channels.");
    const auto timer = Time("pop_blender");
    return pipelines::pop_blender(buffers_.input(), &pop_image, kMaxFacePopStrength,
                                  params_.popStrength, buffers_.output()) == 0 ||
           FAIL_WITH("Linear blend with pop image failed");
  }

  bool ApplyStraightenAndCrop() {
    if (!TurnsStraightensOrCrops(params_)) return true;
    const auto sizes = StraightenAndCropOf(width_, height_, params_);
    if (!sizes) return false;
    if (!buffers_.SwapAndResize(sizes->width, sizes->height)) return FailedToSwap("straighten");
    const auto timer = Time("straighten-crop");
    return ApplyTransform(buffers_.input(), width_, height_, sizes->canvas_width,
                          sizes->canvas_height, ToDegrees(params_.rotateAngle),
                          ToDegrees(params_.straightenAngle), sizes->x_offset, sizes->y_offset,
                          buffers_.output()) ||
           FAIL_WITH("ApplyTransform failed");
  }

  bool ApplyLook(const LookDefinitions* looks) {
    if (params_.look == 0) return true;
    if (looks == nullptr) return FAIL_WITH("Look definitions are not loaded");
    // A look number past the definitions would read a table that is not there.
    if (!HoldsLook(looks, params_.look)) {
      return FAIL_WITH("Look " << params_.look << " does not exist");
    }
    if (!buffers_.Swap()) return FailedToSwap("looks");
    const auto timer = Time("look");
    return RenderLook(*buffers_.input(), *looks, params_.look, params_.lookIntensity,
                      buffers_.output()) ||
           FAIL_WITH("Look filter failed");
  }

  bool ApplyVignette() {
    if (IsNearlyEqual(params_.vignetteStrength, 0)) return true;
    if (!buffers_.Swap()) return FailedToSwap("vignette");
    const auto timer = Time("vignette");
    return pipelines::vignette_v2_filter(
               buffers_.input(), params_.vignetteCenterX, params_.vignetteCenterY,
               VignetteDiameter(params_.vignetteStrength), buffers_.output()) == 0 ||
           FAIL_WITH("Vignette filter failed");
  }

  void ReportTimes() { timers_.Report(); }

 private:
  static bool FailedToSwap(const char* stage) {
    return FAIL_WITH("Buffer manager failed to swap for " << stage);
  }

  ScopedStageTimer Time(const char* stage) { return {&timers_, "filter", stage}; }

  const PipelineParams& params_;
  AutoEnhanceBufferManager& buffers_;
  const int width_;
  const int height_;
  StageTimerSet timers_;
};

}  // namespace

// Every stage but the straightening and cropping keeps the size.
std::optional<RenderSize> RenderedSize(int width, int height, const PipelineParams& params) {
  if (!TurnsStraightensOrCrops(params)) return RenderSize{width, height};
  const auto sizes = StraightenAndCropOf(width, height, params);
  if (!sizes) return std::nullopt;
  return RenderSize{sizes->width, sizes->height};
}

bool RunAutoEnhancePipeline(const buffer_t& pop_image, const PipelineParams& params,
                            const LookDefinitions* looks, const ColorLightInterface& color_light,
                            AutoEnhanceBufferManager* buffers) {
  RenderChain chain(params, buffers);
  const bool rendered = chain.ApplyColorAndLight(color_light) && chain.ApplyPop(pop_image) &&
                        chain.ApplyStraightenAndCrop() && chain.ApplyLook(looks) &&
                        chain.ApplyVignette();
  if (rendered) chain.ReportTimes();
  return rendered;
}

}  // namespace kelvra_editing_mobile
