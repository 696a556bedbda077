// Rejects tracks that disagree with their surroundings, without assuming one motion for the frame.
// Many grids of blocks, of several sizes and shifted against each other, are laid over the frame;
// each block looks for its dominant translations by random sampling. All in input pixels.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/flow/tracking_data.h"
#include "pictor/stabilize/schemas/region_flow.pb.h"

namespace video::stabilization {

// How the grids bin their features. Both multiply by 1 / side in single precision rather than
// divide: at a whole number of blocks the product may round either way, so that a grid can have
// one block more than it takes to cover the extent, and a feature on a block edge can fall into
// the block before it.
// The blocks across a grid of `side`-pixel blocks over `extent` pixels.
int GridBlocks(int extent, int side);
// The block of the `count` across that holds a feature at `coordinate` in a grid shifted by
// `shift` pixels: its pixel, rounded to the nearest, plus the shift, times 1 / side.
int GridBlockOf(float coordinate, int shift, int side, int count);

class BlockFlow {
 public:
  // The options must outlive the object. A block size that is not positive is fatal.
  BlockFlow(const RegionFlowComputationOptions& options, cvx::Size frame_size);

  // Keeps, in their order, the features that follow a dominant translation of at least one block,
  // and records their votes in `irls_weight` and `num_cells`.
  void ComputeBlockBasedFlow(std::vector<TrackedFeature>* features) const;

  // Regroups a feature list into the smallest blocks.
  RegionFlowFrame GetFrameForm(const RegionFlowFeatureList& list) const;

 private:
  struct GridLayout {
    cvx::Size block;
    cvx::Size shift;
  };

  void DropExcessiveFlow(std::vector<TrackedFeature>* features) const;

  const RegionFlowComputationOptions& options_;
  cvx::Size frame_size_;
  cvx::Size smallest_block_;
  std::vector<GridLayout> layouts_;
};

}  // namespace video::stabilization
