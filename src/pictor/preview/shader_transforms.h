// The values that the programs of shaders.h read, derived from the parameters and the geometry.
#pragma once

#include "pictor/preview/gl_objects.h"
#include "pictor/preview/preview_geometry.h"

namespace kelvra_editing_mobile {

inline constexpr Matrix2 kIdentity = {1, 0, 0, 1};

// With the crop tool open the whole photo is drawn and its quad turns. Otherwise the quad is the
// upright crop, and its texture coordinates turn.
struct PhotoTransforms {
  QuadVertices quad = QuadOver({});
  Matrix2 vertex_transform = kIdentity;
  float vertex_scale = 1;
  Point vertex_aspect_ratio = {1, 1};
  float crop_zoom_scale = 1;
  Matrix2 texture_prerotation = kIdentity;
  Matrix2 texture_transform = kIdentity;

  Point vignette_center;     // In the texture.
  float vignette_scale = 1;  // The radius of the bright disc, in widths of the texture.
  float vignette_blend = 1;
};

// In pixels, with y up.
struct CropFrameTransforms {
  QuadVertices quad = QuadOver({});
  Point screen_center;
  Matrix2 screen_rotation = kIdentity;
  Point left_top;
  Point right_bottom;
};

PhotoTransforms ComputePhotoTransforms(const PreviewGeometry& geometry,
                                       const PipelineParams& params);

// `image` is where the whole photo lies.
CropFrameTransforms ComputeCropFrameTransforms(const PreviewGeometry& geometry,
                                               const PipelineParams& params,
                                               const ScreenRect& image, float pixel_scale);

// The sprite is `size` pixels high and half as wide.
QuadVertices ComputeEasterEggQuad(const PreviewGeometry& geometry, const PipelineParams& params,
                                  int size);

}  // namespace kelvra_editing_mobile
