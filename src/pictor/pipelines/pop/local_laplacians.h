// The local-Laplacian filter: it reshapes the detail of one 8-bit plane and leaves large edges
// alone.
//
// The plane is passed through num_precomputed_pyramids tone curves, each centred on its own
// intensity. The output pyramid takes each pixel's detail from the two remapped pyramids whose
// centres bracket the pixel's own smoothed value. The steps are in local_laplacian/.
#pragma once

#include "pictor/pipelines/frame/buffer.h"

namespace pictor::pipelines {

inline constexpr int kMaxPyramidLevels = 10;

// One member of the family, called like a function.
struct LocalLaplacians {
  // Filters the width x height image at the origin, whose edges repeat; `input` need hold only the
  // part that a bounds query names. The result is any region of at least 16 rows, and of at least
  // 16 columns unless the input is narrower. Differences below `sigma` (of 1) are raised to the
  // power `alpha`, larger ones scaled by `beta`. Returns a pipeline status (frame/pipeline.h).
  int operator()(buffer_t* input, int width, int height, int num_precomputed_pyramids, float sigma,
                 float alpha, float beta, buffer_t* result) const;

  // The level whose pixels go through the curves. The finer levels keep the input's own detail, and
  // each step up quarters the work.
  int remapping_level;
  int pyramid_levels;
};

// clang-format off
inline constexpr LocalLaplacians
    local_laplacians_0_1{0, 1}, local_laplacians_0_2{0, 2}, local_laplacians_0_3{0, 3},
    local_laplacians_0_4{0, 4}, local_laplacians_0_5{0, 5}, local_laplacians_0_6{0, 6},
    local_laplacians_0_7{0, 7}, local_laplacians_0_8{0, 8}, local_laplacians_0_9{0, 9},
    local_laplacians_0_10{0, 10},
    local_laplacians_1_6{1, 6}, local_laplacians_1_7{1, 7}, local_laplacians_1_8{1, 8},
    local_laplacians_1_9{1, 9}, local_laplacians_1_10{1, 10},
    local_laplacians_2_7{2, 7}, local_laplacians_2_8{2, 8}, local_laplacians_2_9{2, 9},
    local_laplacians_2_10{2, 10},
    local_laplacians_3_8{3, 8}, local_laplacians_3_9{3, 9}, local_laplacians_3_10{3, 10},
    local_laplacians_4_9{4, 9}, local_laplacians_4_10{4, 10},
    local_laplacians_5_10{5, 10};
// clang-format on

inline constexpr LocalLaplacians kLocalLaplacianFamily[] = {
    local_laplacians_0_1,  local_laplacians_0_2,  local_laplacians_0_3,  local_laplacians_0_4,
    local_laplacians_0_5,  local_laplacians_0_6,  local_laplacians_0_7,  local_laplacians_0_8,
    local_laplacians_0_9,  local_laplacians_0_10, local_laplacians_1_6,  local_laplacians_1_7,
    local_laplacians_1_8,  local_laplacians_1_9,  local_laplacians_1_10, local_laplacians_2_7,
    local_laplacians_2_8,  local_laplacians_2_9,  local_laplacians_2_10, local_laplacians_3_8,
    local_laplacians_3_9,  local_laplacians_3_10, local_laplacians_4_9,  local_laplacians_4_10,
    local_laplacians_5_10,
};

}  // namespace pictor::pipelines
