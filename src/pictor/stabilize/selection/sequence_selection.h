// Sequence selection judges the camera motions of a burst: whether the motion between two frames
// is small enough to belong to one shot, the longest run of such frames, the longest run whose
// stabilised output stands still, and the drift left after stabilisation. Its thresholds adapt to
// the burst: each is the larger of a fixed bound and a multiple of the burst's median motion.
#pragma once

#include <vector>

#include "pictor/stabilize/schemas/camera_motion.pb.h"
#include "pictor/stabilize/schemas/cropper_util.pb.h"
#include "pictor/stabilize/schemas/motion_models.pb.h"
#include "pictor/stabilize/schemas/sequence_selection.pb.h"

namespace video::stabilization {

// Bits of the judging operations' verdicts. A rejection always comes with SELECTION_OK.
enum SelectionVerdict {
  SELECTION_OK = 1,
  SELECTION_ERROR = 2,
  SELECTION_KEEP_ALL = 4,
  SELECTION_REJECT = 8,
  SELECTION_OPEN_LOOP = 16,
};

class SequenceSelection {
 public:
  SequenceSelection(const SequenceSelectionOptions& options, int frame_width, int frame_height);

  // Computes the thresholds from the motions; false when the options contradict loop closing.
  bool Initialize(const std::vector<CameraMotion>& motions, bool close_loop);

  // Whether the motion is small enough; `span` scales the magnitude bound of valid motions, for a
  // motion that bridges that many frames.
  bool IsContinuous(const CameraMotion& motion, int span) const;

  // OK without discontinuities; KEEP_ALL when the frames between them all stand still; ERROR else.
  int CheckDiscontinuities(const std::vector<CameraMotion>& motions) const;

  // The longest continuous run (every position when continuity selection is off).
  int SelectContinuousSequence(const std::vector<CameraMotion>& motions,
                               std::vector<int>* selection) const;

  // What each frame still moves after stabilisation: residual 0 is the identity.
  std::vector<AffineModel> ComputeResidualMotions(
      const std::vector<CameraMotion>& motions,
      const std::vector<CropTransform>& crop_transforms) const;

  // OK, possibly with REJECT (too much drift) and OPEN_LOOP (too much for a closed loop); ERROR.
  int JudgeResidualMotion(const std::vector<CameraMotion>& motions,
                          const std::vector<CropTransform>& crop_transforms,
                          bool closed_loop) const;

  // The longest run whose output stands still (every position unless that is asked for).
  int SelectZeroMotionSequence(const std::vector<CameraMotion>& motions,
                               const std::vector<CropTransform>& crop_transforms,
                               std::vector<int>* selection) const;

 private:
  void ComputeThresholds(const std::vector<CameraMotion>& motions, bool close_loop);
  // The longest run of good positions, merged with neighbours until it is long enough.
  bool SelectLongestSequence(const std::vector<bool>& good, std::vector<int>* selection) const;

  const SequenceSelectionOptions options_;
  const int frame_width_;
  const int frame_height_;
  const bool continuity_enabled_;
  bool initialized_ = false;
  // Rows: magnitude, scale change, rotation. Columns by motion type: 0 for VALID and
  // UNSTABLE_HOMOG, 2 for UNSTABLE_SIM, 3 for UNSTABLE. Empty when nothing needs them.
  std::vector<std::vector<float>> thresholds_;
};

}  // namespace video::stabilization
