// Where the photo lands on the preview's surface, how it zooms, and the frames of the quarter-turn
// animation. Nothing here touches GL. An operation that fails logs why.
#pragma once

#include <optional>

#include "pictor/editor/pipeline_params.h"

namespace kelvra_editing_mobile {

// In pixels from the surface's top left.
struct ScreenRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

struct PixelSize {
  float aspect() const { return static_cast<float>(width) / height; }

  int width;
  int height;
};

// How much the photo grows during each half of a quarter turn.
struct SmoothFactors {
  float first_half = 1;
  float second_half = 1;
};

class PreviewGeometry {
 public:
  PreviewGeometry() = default;
  PreviewGeometry(PixelSize surface, PixelSize texture)
      : surface_(surface), texture_(texture), margin_override_(-1) {}

  PixelSize GetSurfaceSize() const { return surface_; }
  PixelSize GetTextureSize() const { return texture_; }

  // Of the input image; 1 until there is one.
  float ImageAspectRatio() const { return texture_.width == 0 ? 1 : texture_.aspect(); }

  // The part of the surface inside the margins.
  Point AvailableSize(const PipelineParams& params) const;
  float AvailableAspectRatio(const PipelineParams& params) const;

  // Twice the way from the surface's centre to that part's centre.
  Point MarginImbalance(const PipelineParams& params) const;

  // The part of the photo that is shown: the crop, or all of it while the crop tool is open.
  static CropRect CropWindow(const PipelineParams& params);

  // The size in image pixels of a rectangle of the turned photo.
  Point DisplayedSize(const PipelineParams& params, const CropRect& rect) const;

  // Where the shown part lies. None until there is an input image.
  std::optional<ScreenRect> GetImageScreenRect(const PipelineParams& params) const;

  // Whether the rectangle, enlarged to fit inside the margins, meets the left and right ones.
  bool IsCropWidthConstrained(const PipelineParams& params, const CropRect& rect) const;

  // Sets the zoom at which the rectangle fills the space inside the margins.
  bool ZoomToFitRect(const CropRect& rect, PipelineParams* params) const;

  // The zoom centre, held where a dragged photo leaves no needless gap.
  std::optional<Point> ZoomCenterForMove(const PipelineParams& params) const;

  // The state after a quarter turn to `rotate_angle`. Leaves `end` alone if that is no change.
  bool ComputeEndPipelineParamsForResetRotateAnimation(const PipelineParams& start,
                                                       float rotate_angle, bool clockwise,
                                                       PipelineParams* end) const;

  std::optional<SmoothFactors> ComputeSmoothFactorForResetRotateAnimation(
      const PipelineParams& start, const PipelineParams& end) const;

  // Writes the angles, the zoom and the crop of the frame at `progress`, from 0 to 1.
  void ComputeRotationAnimationPipelineParams(const PipelineParams& start,
                                              const PipelineParams& end, float progress,
                                              SmoothFactors factors, PipelineParams* frame) const;

 protected:
  PixelSize surface_ = {1, 1};
  PixelSize texture_ = {0, 0};
  int margin_override_ = 0;  // Stands for every margin unless it is negative.

 private:
  float Margin(float margin) const { return margin_override_ >= 0 ? margin_override_ : margin; }
};

}  // namespace kelvra_editing_mobile
