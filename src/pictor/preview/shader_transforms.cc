#include "pictor/preview/shader_transforms.h"

#include "pictor/editor/geometry/crop_coordinates.h"
#include "pictor/editor/render/render_chain.h"

namespace kelvra_editing_mobile {
namespace {

// Turns as RotatePoint() does, and shrinks by `zoom`.
Matrix2 Rotation(float angle, float zoom = 1) {
  const float cos = std::cos(angle) / zoom;
  const float sin = std::sin(angle) / zoom;
  return {cos, sin, -sin, cos};
}

// Half the width in clip space of the unturned quad, whose aspect is `quad_aspect`.
float VertexScale(const PreviewGeometry& geometry, const PipelineParams& params, float quad_aspect,
                  bool quad_is_sideways) {
  const PixelSize surface = geometry.GetSurfaceSize();
  const Point available = geometry.AvailableSize(params);
  if (geometry.IsCropWidthConstrained(params, PreviewGeometry::CropWindow(params))) {
    return (quad_is_sideways ? quad_aspect : 1) * (available.x / surface.width);
  }
  return (quad_is_sideways ? 1 : quad_aspect) / surface.aspect() * (available.y / surface.height);
}

// The vignette belongs to the crop even while the whole photo is shown. Its centre and size are
// measured in widths of the texture, turned back by the photo's rotation and straightening. The
// steps keep their order, which fixes every value to the last bit.
void SetVignette(const PipelineParams& params, float image_aspect, float straighten_zoom,
                 PhotoTransforms* out) {
  const bool sideways = IsSideways(params.rotateAngle);
  const CropRect crop = params.crop();
  const auto along = [](float share, float low, float high) {
    return share * high + (1 - share) * low - 0.5f;
  };
  const float x = along(params.vignetteCenterX, crop.left, crop.right) / straighten_zoom;
  float y = along(params.vignetteCenterY, crop.top, crop.bottom) / straighten_zoom;
  y = sideways ? y * image_aspect : y / image_aspect;
  const float angle = params.rotateAngle + params.straightenAngle;
  const float cos = std::cos(angle);
  const float sin = std::sin(angle);
  Point center = {sin * y + cos * x, cos * y - sin * x};
  if (sideways) {
    center.x /= image_aspect;
  } else {
    center.y *= image_aspect;
  }
  out->vignette_center = {center.x + 0.5f, center.y + 0.5f};

  const float radius = VignetteDiameter(params.vignetteStrength) * 0.5f;
  const float divisor = std::max(radius, 0.0001f);
  float width = crop.width();
  float height = crop.height();
  if (sideways) {
    width /= image_aspect;
  } else {
    height /= image_aspect;
  }
  out->vignette_scale =
      std::sqrt(width * width + height * height) * 0.5f * divisor / straighten_zoom;
  out->vignette_blend = static_cast<float>((std::exp(5 * radius - 3) + 1.25f) / kSqrt2 / divisor);
}

}  // namespace

PhotoTransforms ComputePhotoTransforms(const PreviewGeometry& geometry,
                                       const PipelineParams& params) {
  const PixelSize texture = geometry.GetTextureSize();
  const float zoom = StraightenZoom(texture.width, texture.height, params.straightenAngle);
  const CropRect window = PreviewGeometry::CropWindow(params);

  PhotoTransforms out;
  out.quad = QuadOver(window);
  float quad_aspect = geometry.ImageAspectRatio();
  bool quad_is_sideways = false;
  if (params.outsideCropTool) {
    const Point size = geometry.DisplayedSize(params, window);
    quad_aspect = size.x / size.y;
    out.texture_prerotation = Rotation(-params.rotateAngle);
    out.texture_transform = Rotation(-params.straightenAngle, zoom);
  } else {
    quad_is_sideways = IsSideways(params.rotateAngle);
    out.crop_zoom_scale = zoom;
    // Clip space has y up, so clockwise is negative there.
    out.vertex_transform = Rotation(-(params.rotateAngle + params.straightenAngle));
  }
  out.vertex_scale = VertexScale(geometry, params, quad_aspect, quad_is_sideways);
  out.vertex_aspect_ratio = quad_is_sideways ? Point{quad_aspect, 1} : Point{1, quad_aspect};
  SetVignette(params, geometry.ImageAspectRatio(), zoom, &out);
  return out;
}

CropFrameTransforms ComputeCropFrameTransforms(const PreviewGeometry& geometry,
                                               const PipelineParams& params,
                                               const ScreenRect& image, float pixel_scale) {
  const float width = std::floor(geometry.GetSurfaceSize().width * pixel_scale);
  const float height = std::floor(geometry.GetSurfaceSize().height * pixel_scale);
  const auto to_pixel = [&](float x, float y) {
    return Point{std::round(pixel_scale * (image.x + image.width * x)),
                 std::round(height - pixel_scale * (image.y + image.height * y))};
  };
  CropFrameTransforms out;
  out.quad = QuadOver({0, height, width, 0});
  out.screen_center = {width / 2, height / 2};
  out.screen_rotation = Rotation(params.cropAngle);
  out.left_top = to_pixel(params.cropLeft, params.cropTop);
  out.right_bottom = to_pixel(params.cropRight, params.cropBottom);
  return out;
}

QuadVertices ComputeEasterEggQuad(const PreviewGeometry& geometry, const PipelineParams& params,
                                  int size) {
  const PixelSize surface = geometry.GetSurfaceSize();
  const float half_height = static_cast<float>(size) / surface.width;
  QuadVertices quad = QuadOver({});
  for (Vertex& vertex : quad) {
    const Point corner = {vertex.position.x * half_height / 2, vertex.position.y * half_height};
    const Point turned = RotatePoint(corner, params.easterEggAngle);
    vertex.position = {turned.x + (2 * params.easterEggX - 1),
                       turned.y * surface.aspect() + (1 - 2 * params.easterEggY)};
  }
  return quad;
}

}  // namespace kelvra_editing_mobile
