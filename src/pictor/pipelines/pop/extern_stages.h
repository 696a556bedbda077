// The two stages that pop_details hands to other pipelines. Both answer bounds queries, and return
// the status of the pipeline that they run.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

inline constexpr int kMinRemappingOffset = 4;
inline constexpr int kMaxRemappingOffset = 9;

// The pyramid depth for an image, 1 to 10: its top level is then about 11 pixels across.
void NumPyramidLevels(int width, int height, int* levels);

// Runs the local-Laplacian member (local_laplacians.h) whose depth suits the image and that remaps
// remapping_offset_from_top levels below the top one, or at level 0 if the pyramid is not that
// deep. An offset outside 4 ... 9 is fatal.
int extern_local_laplacians(buffer_t* input, int width, int height, int num_precomputed_pyramids,
                            float sigma, float alpha, float beta, int remapping_offset_from_top,
                            buffer_t* output);

// Runs structure_mask (structure_mask.h).
int extern_structure_mask(buffer_t* face_mask, buffer_t* input, int mask_height, int mask_width,
                          buffer_t* output);

}  // namespace pictor::pipelines
