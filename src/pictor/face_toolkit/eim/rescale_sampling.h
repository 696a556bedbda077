// The bilinear sampling shared by the rescale operations: the step between output positions and
// the two source pixels and weight at each position, the last pixel taken whole.
#pragma once

#include <algorithm>
#include <cstdint>

namespace pictor {
namespace eim_rescale {

// How the weight of the second pixel is taken from a position p: the grey images take
// p - trunc(p), the colour images (p + 1) - trunc(p + 1), which can differ in the last bit.
enum class Fraction { kOfPosition, kOfNext };

struct Tap {
  int32_t first;
  int32_t second;
  float weight;
};

inline Tap tapAt(float position, int32_t size, Fraction fraction) {
  auto first = static_cast<int32_t>(position);
  const float after = position + 1;
  const auto next = static_cast<int32_t>(after);
  float weight = fraction == Fraction::kOfPosition ? position - static_cast<float>(first)
                                                   : after - static_cast<float>(next);
  if (next == first) weight = 0;
  // The last pixel is taken whole (a source of one pixel has no pixel before it).
  if (after >= static_cast<float>(size) && first >= size - 1) {
    first = size - 1;
    weight = 0;
  }
  first = std::clamp(first, 0, size - 1);
  return {first, std::min(first + 1, size - 1), weight};
}

// Output positions advance by the source size over the target size when shrinking, so that the
// ends meet when enlarging, and by 1 otherwise.
inline float stepFor(int32_t target, int32_t source) {
  if (target < source) return static_cast<float>(source) / static_cast<float>(target);
  if (target > source) return static_cast<float>(source - 1) / static_cast<float>(target - 1);
  return 1;
}

}  // namespace eim_rescale
}  // namespace pictor
