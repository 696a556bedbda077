// The camera path of one clip as one L1 linear program over all its frames. For every frame the
// variables form one transform of the path model (translation, linear similarity or affine). The
// objective penalises the first three temporal differences of the stabilised camera motion; the
// constraints keep the crop window inside the frame, bound the parameters, tie the first frames to
// the path already fixed for the previous clip, honour salient points and per-frame restrictions,
// and, when retargeting, limit the velocity and acceleration of the crop window. The program may be
// stated at a reduced frame rate and the path interpolated back to every frame.
//
// Two forms: stabilisation, where the variables are the crop transform and a camera motion is
// composed after it; and retargeting, where the variables are the inverse crop transform, composed
// before the camera motion, and the window moves over the whole frame following salient points.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "pictor/stabilize/path/path_models.h"
#include "pictor/stabilize/path/path_solver_l1.h"
#include "pictor/stabilize/schemas/optimal_feature_path.pb.h"
#include "pictor/stabilize/schemas/region_flow.pb.h"

namespace video::stabilization {

// The input and output record of one call.
template <typename PathModel>
struct OptimalPathParams {
  using CameraModel = typename PathModelTraits<PathModel>::CameraModel;

  // Camera motion of each new frame; element i links frame i - 1 to frame i.
  std::vector<CameraModel> models;
  // One type per model: 3 adds a shape regularisation, 4 replaces the frame's smoothness terms.
  std::vector<int> model_type;
  // The path already fixed for the last frames of the previous clip, and their camera motions.
  std::vector<PathModel> constraint_crops;
  std::vector<CameraModel> constraint_motions;
  // Empty, or one frame of salient points per model.
  std::deque<SalientPointFrame> saliency_points;
  // Empty, or one per model.
  std::vector<PathRestrictions> restrictions;
  // Empty, or one per model: applied after the path transform when the crop corners are tested.
  std::vector<AffineModel> pre_transforms;
  // Relaxes the scale bound and limits the scale change over the first frames of the clip.
  bool gradual_start_zoom = false;
  // Program frames (the fixed frames count first) whose crop is pulled to the frame centre.
  std::vector<int> centered_frames;

  // Output: one path transform per model, and the program's mean residual.
  std::vector<PathModel> optimal_path;
  double mean_residual = 0;
};

// The sizes are in the units of the camera models; the fractions give the crop size. Returns
// whether a path was written (or nothing was left to do); false when the program has no solution
// or the norm is unknown. Contract violations are fatal.
template <typename PathModel>
bool ComputeOptimalSpaceTimePath(const OptimalSpaceTimePathOptions& options, float frame_width,
                                 float frame_height, float crop_fraction_x, float crop_fraction_y,
                                 OptimalPathParams<PathModel>* params);
template <typename PathModel>
bool ComputeOptimalRetargetingPath(const OptimalSpaceTimePathOptions& options, float frame_width,
                                   float frame_height, float crop_fraction_x, float crop_fraction_y,
                                   OptimalPathParams<PathModel>* params);

// The matrices, offsets and row weights of one L1 term: sum_i coefficients[i] *
// params(compose(models[i], X_i)), with M o X when `camera_after`, else X o M.
template <typename PathModel>
void ComputeTermMatrices(
    const std::vector<typename PathModelTraits<PathModel>::CameraModel>& models,
    const std::vector<float>& coefficients, float weight, bool camera_after,
    std::vector<std::vector<float>>* matrices, std::vector<float>* offsets,
    std::vector<float>* row_weights);

// frame - k, wrapped around a loop of num_frames frames; -1 when there is no such frame.
int WrapFrameIndex(int frame, int k, int num_frames);

}  // namespace video::stabilization
