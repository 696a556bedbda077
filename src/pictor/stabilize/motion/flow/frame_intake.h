// Checks incoming frames and turns them into grey images at the tracking size.
#pragma once

#include "pictor/stabilize/motion/flow/tracking_data.h"

namespace video::stabilization {

class FrameIntake {
 public:
  // Both must outlive the object.
  FrameIntake(const RegionFlowComputationOptions& options, const FlowGeometry& geometry);

  // False, with an error line, when a size or the number of channels is not the expected one. A
  // one-channel frame is always accepted, and makes grey the expected format from then on.
  bool Accepts(const cvx::Mat& frame, const cvx::Mat& mask);

  // Fills the images of the record from a frame that was accepted. The mask may be empty.
  void InitFrame(const cvx::Mat& frame, const cvx::Mat& mask, FrameTrackingData* data);

 private:
  bool HasExpectedSize(const cvx::Mat& frame, const cvx::Mat& mask) const;

  const RegionFlowComputationOptions& options_;
  const FlowGeometry& geometry_;
  RegionFlowComputationOptions::ImageFormat image_format_;
  cvx::Mat resized_frame_;
};

}  // namespace video::stabilization
