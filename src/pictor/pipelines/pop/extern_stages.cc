#include "pictor/pipelines/pop/extern_stages.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "base/numeric.h"
#include "pictor/pipelines/pop/local_laplacians.h"
#include "pictor/pipelines/pop/structure_mask.h"

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/filters/halide/local_laplacians_pop"

namespace pictor::pipelines {

void NumPyramidLevels(int width, int height, int* levels) {
  constexpr float kInverseLn2 = 1.442695f;
  // In doubles: the product in 32-bit integers would wrap for a photo of 2^31 pixels or more.
  const double pixels = static_cast<double>(width) * height;
  const float side_in_octaves = static_cast<float>(std::log(std::sqrt(pixels))) * kInverseLn2;
  *levels = std::clamp(base::SaturatingCast<int>(std::round(side_in_octaves - 2.5f)), 1,
                       kMaxPyramidLevels);
}

int extern_local_laplacians(buffer_t* input, int width, int height, int num_precomputed_pyramids,
                            float sigma, float alpha, float beta, int remapping_offset_from_top,
                            buffer_t* output) {
  CHECK(remapping_offset_from_top >= 4);
  CHECK(remapping_offset_from_top <= 9);
  int levels;
  NumPyramidLevels(width, height, &levels);
  const int remapping_level = std::max(0, levels - remapping_offset_from_top - 1);

  for (const LocalLaplacians& member : kLocalLaplacianFamily) {
    if (member.pyramid_levels == levels && member.remapping_level == remapping_level) {
      return member(input, width, height, num_precomputed_pyramids, sigma, alpha, beta, output);
    }
  }
  LOG(ERROR) << (levels < 1 || levels > kMaxPyramidLevels
                     ? "num_pyramid_levels must be in [1, 10]."
                     : "0 <= remapping_level <= max(0, num_pyramid_levels - 5) is false.")
             << " remapping_level = " << remapping_level << ", num_pyramid_levels = " << levels;
  return -1;
}

int extern_structure_mask(buffer_t* face_mask, buffer_t* input, int mask_height, int mask_width,
                          buffer_t* output) {
  return structure_mask(face_mask, input, mask_height, mask_width, output);
}

}  // namespace pictor::pipelines
