#include "pictor/face_toolkit/vfr/rotate_image.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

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

}  // namespace pictor
