#include "pictor/face_toolkit/vfr/rotate_image.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {
namespace {

// Below this many radians a roll step scans the picture as it is.
constexpr float kUpright = 0.0001f;

// A window's centre, half sizes rounded down, relative to its upper left corner.
ets_Float2DVec centreOffset(float scale, int32_t width, int32_t height) {
  return {scale * static_cast<float>(width / 2), scale * static_cast<float>(height / 2)};
}

}  // namespace

ets_Float2DAlt vfr_rotateImage(const eim_ByteImage& picture, eim_ByteImage& target, float angle) {
  const float width = static_cast<float>(picture.width());
  const float height = static_cast<float>(picture.height());
  const ets_Float2DVec center(static_cast<float>(picture.width() / 2),
                              static_cast<float>(picture.height() / 2));
  ets_Float2DAlt transform;
  transform.setRotation(angle, center);

  float minX = FLT_MAX, maxX = -FLT_MAX, minY = FLT_MAX, maxY = -FLT_MAX;
  for (const ets_Float2DVec corner : {ets_Float2DVec(0, 0), ets_Float2DVec(width, 0),
                                      ets_Float2DVec(width, height), ets_Float2DVec(0, height)}) {
    const ets_Float2DVec turned = transform * corner;
    minX = std::min(minX, turned.x);
    maxX = std::max(maxX, turned.x);
    minY = std::min(minY, turned.y);
    maxY = std::max(maxY, turned.y);
  }
  // The turned picture starts at (0, 0).
  transform.vec = transform.vec + ets_Float2DVec(-minX, -minY);
  target.warp(picture, transform, static_cast<int16_t>(std::lrint(maxX - minX)),
              static_cast<int16_t>(std::lrint(maxY - minY)));
  return transform;
}

ets_Float2DAlt vfr_turnForStep(const eim_ByteImage& picture, eim_ByteImage& work, float angle) {
  ets_Float2DAlt toWork = ets_Float2DAlt::identity();
  if (std::fabs(angle) < kUpright) {
    work = picture;
  } else {
    toWork = vfr_rotateImage(picture, work, angle);
  }
  ets_Float2DAlt toPicture = toWork;
  toPicture.invert();
  return toPicture;
}

ets_Float3DVec vfr_windowBack(const ets_Float2DAlt& toPicture, const ets_Float3DVec& uls,
                              int32_t width, int32_t height) {
  const ets_Float2DVec offset = centreOffset(uls.z, width, height);
  const ets_Float2DVec centre = toPicture * (uls.xy() + offset);
  ets_Float3DVec moved = uls;
  moved.x = centre.x - offset.x;
  moved.y = centre.y - offset.y;
  return moved;
}

void vfr_placeOnWindow(egp_SpatialGraph& graph, const ets_Float3DVec& uls, double roll,
                       int32_t width, int32_t height) {
  graph.scale(uls.z, ets_Float3DVec(0, 0, 0), graph);
  graph.translate3D(ets_Float3DVec(uls.x, uls.y, 0));
  if (roll != 0) {
    const ets_Float2DVec centre = uls.xy() + centreOffset(uls.z, width, height);
    graph.rotateXY(roll, ets_Float3DVec(centre.x, centre.y, 0), graph);
  }
}

}  // namespace pictor
