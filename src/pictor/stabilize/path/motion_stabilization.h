// Batch after batch, one crop transform per frame from the frames' camera motions: the transform
// that maps the stabilised output frame into the input frame. The kind of path follows the option
// stabilized_type (translation, linear similarity, affine, or translation after Gaussian smoothing
// of rotation and scale). Each batch is one optimal path; what ties the batches together is kept
// here: the frames solved but not yet handed out (look-ahead), the path of the last frames handed
// out (constraints), the salient points of the look-ahead frames and the accumulated camera path.
//
// Contract violations (missing models of the chosen kind, loop closing with look-ahead) are fatal.
#pragma once

#include <deque>
#include <vector>

#include "pictor/stabilize/motion/support/vector2.h"
#include "pictor/stabilize/path/optimal_path.h"
#include "pictor/stabilize/schemas/camera_motion.pb.h"
#include "pictor/stabilize/schemas/motion_stabilization.pb.h"

namespace video::stabilization {

class MotionStabilization {
 public:
  MotionStabilization(const MotionStabilizationOptions& options, int frame_width, int frame_height);
  virtual ~MotionStabilization();

  // Adds the motions to the pending frames and appends crop transforms for all of them but the
  // last `look_ahead_frames`; `camera_motions_out` and `path_frames` (optional) get the motions
  // and path records of those frames. Returns the batch's crop scale.
  virtual Vector2f ComputeStabilizedPath(const std::vector<CameraMotion>& camera_motions,
                                         int look_ahead_frames, int num_constrain_frames,
                                         const std::deque<SalientPointFrame>* saliency,
                                         std::vector<AffineModel>* crop_transforms,
                                         std::vector<CameraMotion>* camera_motions_out,
                                         std::vector<StabilizedCameraPathFrame>* path_frames);

  // The same for a still camera, one frame per salient-point frame, following the points.
  virtual Vector2f ComputeRetargetedPath(int look_ahead_frames, int num_constrain_frames,
                                         const std::deque<SalientPointFrame>& saliency,
                                         std::vector<AffineModel>* crop_transforms);

  // The crop scale that the automatic crop chose for the last batch.
  void DynamicCropScale(float* crop_x, float* crop_y) const;

  // The smoothing of the pre-smoothed type: one translation and one pre-transform (rotation and
  // scale about the frame centre) per motion of `camera`, after the kept history.
  void ComputeSmoothedTranslations(const std::vector<CameraMotion>& camera,
                                   std::vector<TranslationModel>* translations,
                                   std::vector<AffineModel>* pre_transforms_affine) const;

  // Records of the accumulated and stabilised paths, continued across batches: one per crop
  // transform, for the camera motions of the range.
  using CameraMotionIterator = std::vector<CameraMotion>::const_iterator;
  void ComputeCameraPathFrames(CameraMotionIterator camera_motion_begin,
                               CameraMotionIterator camera_motion_end,
                               const std::vector<AffineModel>& crop_transforms,
                               std::vector<StabilizedCameraPathFrame>* camera_path_frames);

 private:
  template <typename PathModel>
  Vector2f ComputePathForModel(
      const std::vector<typename PathModelTraits<PathModel>::CameraModel>& models,
      int look_ahead_frames, int num_constrain_frames, bool retargeting,
      const std::deque<SalientPointFrame>* saliency, const std::vector<AffineModel>* pre_transforms,
      std::vector<AffineModel>* crop_transforms);

  template <typename PathModel>
  float DetermineAutoCrop(const OptimalPathParams<PathModel>& params, Vector2f frame_size,
                          bool retargeting) const;

  // Keeps the pending lists and the handed-out frames in step.
  void Release(int num_frames);

  MotionStabilizationOptions options_;
  int frame_width_;
  int frame_height_;
  float crop_scale_;
  std::vector<int> motion_types_;
  std::vector<AffineModel> constraint_crop_transforms_;
  std::vector<AffineModel> constraint_camera_motions_;
  std::deque<SalientPointFrame> prev_saliency_points_;
  std::vector<CameraMotion> pending_motions_;
  std::vector<CameraMotion> motion_history_;
  int history_length_;
  AffineModel camera_path_;
  AffineModel last_crop_transform_;
  bool has_path_frames_ = false;
};

// Re-expresses a constraint path for a crop scaled by `factor` about the centre of the frame.
template <typename PathModel>
void ScaleConstraints(const std::vector<PathModel>& constraints, Vector2f frame_size,
                      std::vector<PathModel>* scaled_constraints, float factor);

// Filters every parameter of the models over time with a Gaussian of the temporal sigma (0 leaves
// it alone), weighted by value differences when a value sigma is given and not 0.
void GaussianSmoothModels(const SimilarityModel& temporal_sigma, const SimilarityModel* value_sigma,
                          std::vector<SimilarityModel>* models);

}  // namespace video::stabilization
