#include "pictor/face_toolkit/epi/converter_parts.h"

namespace pictor {

ets_FloatRect epi_subBox(const ets_FloatRect& box, const ets_FloatRect& share) {
  const float w = box.width();
  const float h = box.height();
  return ets_FloatRect(box.x1() + w * share.x1(), box.y1() + h * share.y1(),
                       box.x2() + (share.x2() - 1) * w, box.y2() + (share.y2() - 1) * h);
}

ets_IntRect epi_subBox(const ets_IntRect& box, const ets_FloatRect& share) {
  const auto part = [](int32_t length, float fraction) {
    return static_cast<int32_t>(length * fraction);
  };
  const int32_t w = box.width();
  const int32_t h = box.height();
  return ets_IntRect(box.x1() + part(w, share.x1()), box.y1() + part(h, share.y1()),
                     box.x2() + part(w, share.x2() - 1), box.y2() + part(h, share.y2() - 1));
}

}  // namespace pictor
