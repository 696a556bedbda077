// The sizes that region flow works with, as they follow from its options and the frame size.
#pragma once

#include "pictor/stabilize/motion/support/mat.h"
#include "pictor/stabilize/schemas/region_flow_computation.pb.h"

namespace video::stabilization {

// Images are processed at the tracking size; results are in pixels of the input size.
struct FlowGeometry {
  // A downsampling factor below 1 is fatal.
  FlowGeometry(const RegionFlowComputationOptions& options, cvx::Size input_size);

  // The depth of the tracker's pyramid that can follow a motion of `distance` tracking pixels.
  int ComputeTrackingLevels(float distance) const;

  cvx::Size input_size;
  cvx::Size tracking_size;
  float downsample_scale = 1;  // Input pixels per tracking pixel.
  bool resizes_frames;         // False where frames arrive at the tracking size.
  int extraction_levels;
  int tracking_window_size;
};

inline float Diagonal(cvx::Size size) { return std::hypot(size.width, size.height); }

inline cvx::Size HalfSize(cvx::Size size) { return {(size.width + 1) / 2, (size.height + 1) / 2}; }

// A block size option, which must be positive, is a fraction of the frame if it is below 1.
cvx::Size BlockSizeInPixels(float block_size, cvx::Size frame_size);

// The columns and rows of blocks that it takes to cover an area.
inline cvx::Size BlocksToCover(cvx::Size area, cvx::Size block) {
  return {(area.width + block.width - 1) / block.width,
          (area.height + block.height - 1) / block.height};
}

}  // namespace video::stabilization
