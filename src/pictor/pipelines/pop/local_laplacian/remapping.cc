#include "pictor/pipelines/pop/local_laplacian/remapping.h"

#include "base/numeric.h"
#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/elementary.h"
#include "pictor/pipelines/frame/parallel.h"

namespace pictor::pipelines {

RemappingCurves::RemappingCurves(int count, float sigma, float alpha, float beta)
    : count_(count),
      intervals_(static_cast<float>(int64_t{count} - 1)),
      sigma_(sigma),
      alpha_(alpha),
      beta_(beta) {
  const Interval lower_curves(0, indices().last - 1);
  for (int value : kByteValues) {
    const float position = (intervals_ * static_cast<float>(value)) * kInverse255;
    const int lower = lower_curves.Clamp(base::SaturatingCast<int32_t>(position));
    const float fraction = position - static_cast<float>(lower);
    // With up to 130 curves the weights fit their widths. With more, the 16-bit weight of value 255
    // can reach 65536, and from 65,798 curves the 8-bit one 256: kept to their low bits they would
    // wrap to 0 and take the lower curve where the value lies on the upper one, so both saturate.
    positions_[value] = {lower, base::SaturatingCast<uint16_t>(fraction * 65535.0f),
                         TruncateToByte(fraction * 255.0f)};
  }
}

int RemappingCurves::Tabulate(Stage<uint8_t>& lookup) const {
  RETURN_IF_FAILED(lookup.Allocate("remapping_lookup", {kByteValues, indices()}));
  return ParallelFor(indices(), [&](int k) {
    for (int value : kByteValues) lookup(value, k) = Remap(value, k);
  });
}

uint8_t RemappingCurves::Remap(int value, int k) const {
  const float intensity = static_cast<float>(value) * kInverse255;
  const float centre = static_cast<float>(k) / intervals_;
  const float sign = centre > intensity ? -1.0f : 1.0f;
  const float distance = (intensity - centre) * sign;
  const float offset = sigma_ > distance ? (sigma_ * sign) * Pow(distance / sigma_, alpha_)
                                         : sign * (sigma_ + beta_ * (distance - sigma_));
  return TruncateToByte((centre + offset) * 255.0f);
}

}  // namespace pictor::pipelines
