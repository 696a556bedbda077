// Reviews a run of camera motions before a path is planned over them: flags blurry frames, fades
// and overlays, spreads unreliable motion types to their neighbours, and picks the mixture that
// suits the camera's rolling shutter. Each stage runs only if the options ask for it.
#pragma once

#include <deque>
#include <vector>

#include "pictor/stabilize/schemas/camera_motion.pb.h"
#include "pictor/stabilize/schemas/motion_filter.pb.h"

namespace video::stabilization {

class MotionFilter {
 public:
  // Rolling-shutter detection without type propagation is fatal.
  MotionFilter(const MotionFilterOptions& options, int frame_width, int frame_height);

  // Filters the next clip of a stream in place. Unless flushing, the last `streaming_overlap`
  // motions are held back and lead the result of the next call, which knows what follows them.
  void ProcessStreaming(bool flush, std::vector<CameraMotion>* camera_motions);

  // Filters a whole sequence.
  void ProcessBatch(std::vector<CameraMotion>* camera_motions);

  // Forgets the motions that were held back, but not what is known about the rolling shutter.
  void Reset();

 private:
  // The level of the mixture spectrum to use, or -1 for none: the stronger the rolling shutter of
  // the recent frames, the lower (and less regularised) the level.
  int DetectRollingShutter(const std::vector<CameraMotion>& motions);

  void FilterMotions(std::vector<CameraMotion>* motions) const;
  void PropagateModelTypes(std::vector<CameraMotion>* motions) const;
  void SelectMixture(CameraMotion* model) const;
  void HoldBackOverlap(std::vector<CameraMotion>* motions);

  MotionFilterOptions options_;
  int frame_width_;
  int frame_height_;

  std::deque<float> rs_guesses_;  // Of the most recent frames, oldest first.
  int rs_frame_count_ = 0;
  int mixture_spectrum_idx_ = -1;

  // The end of the previous clip. The first `num_carried_output_` have been output already and only
  // serve as context.
  std::vector<CameraMotion> carried_motions_;
  int num_carried_output_ = 0;
};

}  // namespace video::stabilization
