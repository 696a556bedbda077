// The full-resolution photo and its pop image: estimates the automatic values, and renders. It
// takes no locks. A failing operation logs and returns false.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "pictor/editor/color/color_light.h"
#include "pictor/editor/looks.h"
#include "pictor/editor/pipeline_params.h"
#include "pictor/faces/face_util.h"
#include "pictor/image/pixel_bytes.h"

namespace kelvra_editing_mobile {

class AutoEnhanceProcessor {
 public:
  // Starts over with a copy of the colours of an image of bytes with 3 or 4 channels.
  bool Initialize(const buffer_t& image);
  void Reset();

  // Whether EstimateParams() turns the photo so that its faces stand upright.
  void SetAutoOrientationEnabled(bool enabled) { auto_orientation_ = enabled; }

  // Writes the rotation, the straighten angle and the crop, and unless `geometry_only` the light,
  // colour, pop and vignette. The faces may refer to any size of the photo. Here and in the renders
  // the colour-and-light estimator is a reference: the edit processor always has one to give.
  bool EstimateParams(const buffer_t& low_res, const buffer_t& ycbcr,
                      const pictor::EditListFaceData& faces, bool geometry_only,
                      const ColorLightInterface& color_light, PipelineParams* out) const;

  bool ComputePopImage(const pictor::EditListFaceData& faces);

  // Renders into a new planar RGB image. The pop image is needed even at a strength of 0; `looks`
  // may be null when there is no look.
  bool RunPipeline(const PipelineParams& params, const LookDefinitions* looks,
                   const ColorLightInterface& color_light,
                   std::unique_ptr<pictor::PixelBytes>* out) const;

  // Called with the result's size before the photo is touched. False leaves the photo as it was,
  // and the render is not made.
  using Reservation = std::function<bool(int width, int height)>;

  // The same in the photo's own memory, so it ends with Reset() once the render has begun. What
  // refuses it before, as a missing pop image, a size out of range or the reservation's refusal,
  // leaves the photo.
  bool RunPipelineAndReset(const PipelineParams& params, const LookDefinitions* looks,
                           const ColorLightInterface& color_light, const Reservation& reserve,
                           std::unique_ptr<pictor::PixelBytes>* out);

  // Planar; null until made.
  const pictor::PixelBytes* input_image() const { return input_image_.get(); }
  const pictor::PixelBytes* pop_image() const { return pop_image_.get(); }

 private:
  // Whether the render has what it needs besides the photo. Logs why not.
  bool CanRender(const PipelineParams& params, const LookDefinitions* looks) const;
  bool Render(std::unique_ptr<pictor::PixelBytes> image, const PipelineParams& params,
              const LookDefinitions* looks, const ColorLightInterface& color_light,
              std::unique_ptr<pictor::PixelBytes>* out) const;

  std::unique_ptr<pictor::PixelBytes> input_image_;
  std::unique_ptr<pictor::PixelBytes> pop_image_;
  std::atomic<bool> auto_orientation_ = false;
};

}  // namespace kelvra_editing_mobile
