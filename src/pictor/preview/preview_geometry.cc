#include "pictor/preview/preview_geometry.h"

#include "pictor/editor/failure.h"
#include "pictor/editor/geometry/crop_coordinates.h"

namespace kelvra_editing_mobile {
namespace {

// Where a side of the photo starts on one axis, before the margins shift it. At zoom 1 the zoom
// centre is moved to the middle; at any other it stays where it lies on the centred, unzoomed
// photo.
float StartOfSide(float surface_length, float length, float zoom, float zoom_center) {
  const float start = (surface_length - length) * 0.5f + (1 - zoom) * length * zoom_center;
  return zoom == 1 ? start - (length * zoom_center - length * 0.5f) : start;
}

// Brings the rectangle's centre to the middle at the zoom that `params` has.
void SetZoomForRect(const CropRect& rect, PipelineParams* params) {
  Point center = rect.center();
  const float growth = params->zoomScale - 1;
  if (IsNearlyEqual(growth, 0)) {
    params->zoomScale = 1;
  } else {
    center = center - (Point{0.5f, 0.5f} - center) / growth;
  }
  params->zoomCenterX = center.x;
  params->zoomCenterY = center.y;
}

// On one axis. A photo longer than the space keeps covering it, and a shorter one stays inside it.
// `half_space` is half the space in lengths of the unzoomed photo.
float HeldZoomCenter(float center, float zoom, float half_space, float space, float length) {
  const float flush_at_start = (0.5f - half_space) / (1 - zoom);
  const float flush_at_end = (zoom - (half_space + 0.5f)) / (zoom - 1);
  if (space > length) return std::max(flush_at_end, std::min(center, flush_at_start));
  if (space < length) return std::min(flush_at_end, std::max(flush_at_start, center));
  return 0.5f;
}

// The progress at which the straighten angle reaches its limit, and the rotation takes over.
float HandOverProgress(const PipelineParams& start) {
  return static_cast<float>((start.straightenAngle + kPi / 4) / (kPi / 2));
}

}  // namespace

Point PreviewGeometry::AvailableSize(const PipelineParams& params) const {
  return {surface_.width - Margin(params.marginLeft) - Margin(params.marginRight),
          surface_.height - Margin(params.marginTop) - Margin(params.marginBottom)};
}

float PreviewGeometry::AvailableAspectRatio(const PipelineParams& params) const {
  const Point available = AvailableSize(params);
  return available.x / std::max(available.y, 1.0f);
}

Point PreviewGeometry::MarginImbalance(const PipelineParams& params) const {
  return {Margin(params.marginLeft) - Margin(params.marginRight),
          Margin(params.marginTop) - Margin(params.marginBottom)};
}

CropRect PreviewGeometry::CropWindow(const PipelineParams& params) {
  return params.outsideCropTool ? params.crop() : CropRect();
}

Point PreviewGeometry::DisplayedSize(const PipelineParams& params, const CropRect& rect) const {
  const bool sideways = IsSideways(params.rotateAngle);
  return {(sideways ? texture_.height : texture_.width) * rect.width(),
          (sideways ? texture_.width : texture_.height) * rect.height()};
}

std::optional<ScreenRect> PreviewGeometry::GetImageScreenRect(const PipelineParams& params) const {
  if (texture_.width == 0 || texture_.height == 0) {
    LOG(ERROR) << "GPURenderer: Cannot get image screen rect for null texture.";
    return std::nullopt;
  }
  const Point shown = DisplayedSize(params, CropWindow(params));
  Point size = AvailableSize(params);
  if (AvailableAspectRatio(params) < shown.x / shown.y) {
    size.y = shown.y * (size.x / shown.x);
  } else {
    size.x = shown.x * (size.y / shown.y);
  }
  const float zoom = params.zoomScale;
  const Point shift = MarginImbalance(params) * 0.5f;
  return {{StartOfSide(surface_.width, size.x, zoom, params.zoomCenterX) + shift.x,
           StartOfSide(surface_.height, size.y, zoom, params.zoomCenterY) + shift.y, size.x * zoom,
           size.y * zoom}};
}

bool PreviewGeometry::IsCropWidthConstrained(const PipelineParams& params,
                                             const CropRect& rect) const {
  const Point size = DisplayedSize(params, rect);
  return AvailableAspectRatio(params) <= size.x / size.y;
}

bool PreviewGeometry::ZoomToFitRect(const CropRect& rect, PipelineParams* params) const {
  const std::optional<ScreenRect> screen = GetImageScreenRect(*params);
  if (!screen) return FAIL_WITH("GPURenderer: GetImageScreenRect failed in ZoomToFitRect");
  if (IsNearlyEqual(screen->width, 0) || IsNearlyEqual(screen->height, 0)) {
    return FAIL_WITH("GPURenderer: Cannot ZoomToFitRect on zero-sized screen.");
  }
  const Point available = AvailableSize(*params);
  const Point unzoomed = Point{screen->width, screen->height} / params->zoomScale;
  params->zoomScale = IsCropWidthConstrained(*params, rect)
                          ? available.x / unzoomed.x / rect.width()
                          : available.y / unzoomed.y / rect.height();
  SetZoomForRect(rect, params);
  return true;
}

std::optional<Point> PreviewGeometry::ZoomCenterForMove(const PipelineParams& params) const {
  const std::optional<ScreenRect> screen = GetImageScreenRect(params);
  if (!screen) {
    LOG(ERROR) << "GPURenderer: GetImageScreenRect failed in ZoomCenterForMove";
    return std::nullopt;
  }
  const float zoom = params.zoomScale;
  if (zoom == 1) return Point{params.zoomCenterX, params.zoomCenterY};

  const Point space = AvailableSize(params);
  const float relative_aspect = screen->width / screen->height / AvailableAspectRatio(params);
  const Point half_space = {0.5f * std::max(1 / relative_aspect, 1.0f),
                            0.5f * std::max(relative_aspect, 1.0f)};
  return Point{HeldZoomCenter(params.zoomCenterX, zoom, half_space.x, space.x, screen->width),
               HeldZoomCenter(params.zoomCenterY, zoom, half_space.y, space.y, screen->height)};
}

bool PreviewGeometry::ComputeEndPipelineParamsForResetRotateAnimation(const PipelineParams& start,
                                                                      float rotate_angle,
                                                                      bool clockwise,
                                                                      PipelineParams* end) const {
  if (rotate_angle == start.rotateAngle) return true;
  *end = start;
  end->rotateAngle = rotate_angle;
  end->set_crop(clockwise ? TurnCropClockwise(start.crop())
                          : TurnCropCounterclockwise(start.crop()));
  return ZoomToFitRect(end->crop(), end) ||
         FAIL_WITH("GPURenderer: ZoomToFitRect failed in "
                   << "ComputeEndPipelineParamsForResetRotateAnimation");
}

std::optional<SmoothFactors> PreviewGeometry::ComputeSmoothFactorForResetRotateAnimation(
    const PipelineParams& start, const PipelineParams& end) const {
  if (end.rotateAngle == start.rotateAngle) return SmoothFactors();
  const std::optional<ScreenRect> from = GetImageScreenRect(start);
  const std::optional<ScreenRect> to = from ? GetImageScreenRect(end) : std::nullopt;
  if (!to) {
    LOG(ERROR) << "GPURenderer: Cannot compute " << (from ? "ending" : "starting") << " rectangle";
    return std::nullopt;
  }
  // A quarter turn makes the height the width.
  const float growth = to->width / from->height;
  const float hand_over = HandOverProgress(start);
  return {{std::pow(growth, hand_over), std::pow(growth, 1 - hand_over)}};
}

void PreviewGeometry::ComputeRotationAnimationPipelineParams(const PipelineParams& start,
                                                             const PipelineParams& end,
                                                             float progress, SmoothFactors factors,
                                                             PipelineParams* frame) const {
  // The photo turns by its straighten angle: away from the start's rotation during the first half,
  // and towards the end's during the second.
  const float turned = progress * kPi * 0.5;
  const float from_start = start.straightenAngle - turned;
  const bool first_half = from_start >= -kPi / 4;
  const PipelineParams& source = first_half ? start : end;
  float zoom;
  float straighten_angle;
  float crop_angle;
  if (first_half) {
    // A start at -45 degrees hands over at once, at progress 0, which would make the share 0 / 0:
    // the zoom is then the start's, as it is at progress 0 for any other start.
    const float hand_over = HandOverProgress(start);
    const float share = hand_over > 0 ? progress / hand_over : 0;
    zoom = start.zoomScale + (factors.first_half - 1) * start.zoomScale * share;
    straighten_angle = from_start;
    crop_angle = -turned;
  } else {
    // The share of the animation that the second half takes. Only a start of 45 degrees, which as
    // a float lies just above a quarter of pi, comes here with a share of 0 or less, in the last
    // frame; that frame takes the end's zoom rather than divide by the share.
    const float second_share = static_cast<float>((kPi / 4 - start.straightenAngle) / (kPi / 2));
    const float remaining = second_share > 0 ? progress - (1 - second_share) : 1;
    zoom = (1 - 1 / factors.second_half) * end.zoomScale * remaining /
               (second_share > 0 ? second_share : 1) +
           end.zoomScale / factors.second_half;
    straighten_angle = static_cast<float>(from_start + kPi / 2);
    crop_angle = static_cast<float>(kPi / 2 - turned);
  }

  const auto zoom_to_cover = [&](float angle) {
    return StraightenZoom(texture_.width, texture_.height, angle);
  };
  frame->zoomScale = std::max(zoom, 0.0f) *
                     (zoom_to_cover(source.straightenAngle) / zoom_to_cover(straighten_angle));
  frame->set_crop(FollowCrop(source.rotateAngle, source.straightenAngle, straighten_angle,
                             texture_.width, texture_.height, source.crop()));
  frame->rotateAngle = source.rotateAngle;
  frame->straightenAngle = straighten_angle;
  frame->cropAngle = crop_angle;
}

}  // namespace kelvra_editing_mobile
