// The full-resolution render: colour and light, pop, straighten and crop, look, vignette.
#pragma once

#include <optional>

#include "pictor/editor/color/color_light.h"
#include "pictor/editor/looks.h"
#include "pictor/editor/pipeline_params.h"
#include "pictor/editor/render/buffer_manager.h"

namespace kelvra_editing_mobile {

// The most pop that a face gets.
inline constexpr float kMaxFacePopStrength = 0.4f;

// The vignette leaves a disc alone whose diameter is this many half diagonals of the image.
inline float VignetteDiameter(float strength) { return 0.5f + std::exp(-4 * std::fabs(strength)); }

struct RenderSize {
  int width;
  int height;
};

// The size of the render of a photo of `width` x `height` pixels. None, with a log line, when the
// parameters crop it out of range, which the render too would refuse.
std::optional<RenderSize> RenderedSize(int width, int height, const PipelineParams& params);

// Renders the current image of `buffers`, skipping the stages that would change nothing. `looks`
// may be null. A failing stage logs and ends the render with false.
bool RunAutoEnhancePipeline(const buffer_t& pop_image, const PipelineParams& params,
                            const LookDefinitions* looks, const ColorLightInterface& color_light,
                            AutoEnhanceBufferManager* buffers);

}  // namespace kelvra_editing_mobile
