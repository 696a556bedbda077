// The white-balance estimate: the colour that grey has in a photo.
#pragma once

#include <cstddef>
#include <vector>

#include "pictor/pipelines/frame/buffer.h"

namespace kelvra_editing_mobile {

// The model is two square filters of floats, x fastest.
inline constexpr int kModelSide = 128;
inline constexpr int kModelFilters = 2;
inline constexpr size_t kModelSize = kModelSide * kModelSide * kModelFilters;

// Describes the model without copying it. Any size but kModelSize is fatal.
buffer_t MakeModelImage(const std::vector<float>& model);

// Writes the red, green and blue floats of `neutral_color`. Logs and returns false on failure.
bool ComputeNeutralColor(buffer_t image, buffer_t model, buffer_t neutral_color);

}  // namespace kelvra_editing_mobile
