// Turns a stream of per-frame camera motions into one crop transform per frame. Each
// ProcessFrames filters the motions gathered so far, has MotionStabilization compute their crop
// transforms, keeps the per-frame results in a streaming buffer, ends output batches where the crop
// length recommendation says, and hands out the finished frames.
#pragma once

#include <memory>
#include <vector>

#include "pictor/stabilize/crop/cropper_util.h"
#include "pictor/stabilize/motion/filter/motion_filter.h"
#include "pictor/stabilize/motion/support/streaming_buffer.h"
#include "pictor/stabilize/path/motion_stabilization.h"
#include "pictor/stabilize/schemas/stabilizer.pb.h"

namespace video::stabilization {

class Stabilizer {
 public:
  // Loop closing needs clip_size 0 or less; otherwise construction is fatal.
  Stabilizer(const StabilizerOptions& options, int frame_width, int frame_height);
  ~Stabilizer();

  void AddCameraMotion(const CameraMotion& motion);

  // Appends the crop transforms (and, when asked for, the path frames and camera motions) of
  // every finished frame, in frame order. With flush every frame is finished; loop closing needs
  // it.
  void ProcessFrames(bool flush, std::vector<std::unique_ptr<CropTransform>>* crop_transforms,
                     std::vector<std::unique_ptr<StabilizedCameraPathFrame>>* path_frames,
                     std::vector<std::unique_ptr<CameraMotion>>* camera_motions);

 private:
  void OutputFrames(int last_index, std::vector<std::unique_ptr<CropTransform>>* crop_transforms,
                    std::vector<std::unique_ptr<StabilizedCameraPathFrame>>* path_frames,
                    std::vector<std::unique_ptr<CameraMotion>>* camera_motions);

  // The frame size is handed to the motion filter, the motion stabilisation and the crop length
  // recommendation at construction, which keep it; nothing here reads it afterwards.
  StabilizerOptions options_;
  bool close_loop_ = false;
  float crop_scale_x_;
  float crop_scale_y_;
  std::vector<CameraMotion> new_motions_;
  int num_frames_output_ = 0;
  std::unique_ptr<MotionStabilization> motion_stabilization_;
  std::unique_ptr<MotionFilter> motion_filter_;
  std::unique_ptr<CropLengthRecommendation> crop_length_recommendation_;
  std::unique_ptr<StreamingBuffer> buffer_;
};

// Whether the residual motion of a closed loop is small: the accumulated grid displacement of the
// path frames, over the frame diagonal, below 0.1. True for no frames.
bool IsLoopMotionSmall(const std::vector<const StabilizedCameraPathFrame*>& frames);

}  // namespace video::stabilization
