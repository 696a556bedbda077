// The warping engine of the cropper's default mode. For every frame of a clip it computes a mapping
// grid: for each vertex of a regular grid over the output frame, the input position whose pixel
// belongs there. Key frames take their crop transform; the frames between are carried from the key
// frame before (and, blended, from the one after) through the camera's homographies or mixtures and
// through dense displacement maps of the residual motion of well-tracked features, so that the
// output follows the rolling-shutter wobble between key frames. Frames become key frames where the
// carried grid would leave the frame by too much.
//
// Order of calls: construct, SetOutputSize, InitializeFromMotionModels, then warps. The warps only
// read the object, so different frames may be warped on different threads.
#pragma once

#include <memory>
#include <vector>

#include "pictor/stabilize/crop/cropper_util.h"
#include "pictor/stabilize/motion/support/mat.h"
#include "pictor/stabilize/schemas/cropper_util.pb.h"
#include "pictor/stabilize/schemas/region_flow.pb.h"
#include "pictor/stabilize/schemas/wobble_suppression.pb.h"

namespace video::stabilization {

class WobbleSuppression {
 public:
  WobbleSuppression(const WobbleSuppressionOptions& options, int input_width, int input_height);
  ~WobbleSuppression();

  // Rebuilds the output grid. After InitializeFromMotionModels a new size recomputes the grids,
  // which needs the displacement maps: without displacement_caching it is fatal.
  void SetOutputSize(int width, int height);

  // One crop transform (affine), lower-parameter model, homography and, optionally, mixture and
  // feature list (which may be null) per frame.
  void InitializeFromMotionModels(const std::vector<CropTransform>& crop_transforms,
                                  float crop_scale_x, float crop_scale_y,
                                  const std::vector<AffineModel>& camera_motion_affine,
                                  const std::vector<Homography>& camera_motion_homography,
                                  const CameraMixtures* camera_mixtures,
                                  const std::vector<const RegionFlowFeatureList*>* feature_lists);

  const WarpGrid& GetMappingGrid(int frame_num) const;

  // A position in input frame c - 1 carried into frame c, and one in frame c + 1 carried back
  // into frame c.
  Vector2f InverseWarpPoint(Vector2f point, int c) const;
  Vector2f WarpPoint(Vector2f point, int c) const;

  // Remap tables of the output size from a grid: float positions, or the fixed-point form with 5
  // fractional bits (integer positions in map_xy, the sub-pixel table index in map_res).
  void BuildRemapMaps(const WarpGrid& mapping_grid, cvx::Mat* map_x, cvx::Mat* map_y) const;
  void BuildFixedPointRemapMaps(const WarpGrid& mapping_grid, cvx::Mat* map_xy,
                                cvx::Mat* map_res) const;

  void WarpFrameWithGrid(const WarpGrid& grid, const cvx::Mat& input, bool bicubic,
                         cvx::Mat* output) const;
  void CropWithSuppressedWobble(int frame_num, const cvx::Mat& input, bool bicubic,
                                cvx::Mat* output) const;

  // Moves features (with their matches in the previous frame) and points from input-frame into
  // output-frame coordinates. Features whose location or match leaves the output are removed.
  void WarpFeatures(int frame_num, RegionFlowFeatureList* features,
                    std::vector<Vector2f>* points) const;

  // The remap tables of a grid and their four derivatives, for inverting the warp.
  struct WarpDerivatives {
    cvx::Mat map_x, map_y;
    cvx::Mat dx_dx, dx_dy, dy_dx, dy_dy;
  };

  // Maps every point by `model`; with derivatives, then refines it by Gauss-Newton steps towards
  // the output position whose remap entry points at the original point. Status is whether the
  // point ends inside the w x h output.
  static void TrackPointsThroughWarp(const AffineModel& model, int width, int height,
                                     const WarpDerivatives* derivatives,
                                     std::vector<Vector2f>* points, std::vector<bool>* status);

  bool IsKeyFrame(int frame) const;
  // Input pixels per displacement-map pixel.
  float DownsampleFactor() const { return downsample_factor_; }
  const std::vector<int>& key_frames() const { return key_frames_; }

 private:
  friend class DisplacementMapComputation;

  void ComputeDisplacementMaps(const std::vector<const RegionFlowFeatureList*>& feature_lists);
  void ComputeKeyFrames(const std::vector<CropTransform>& crop_transforms);
  void ComputeCropHomographies();
  void ComputeWarpGrids();
  bool WarpsBidirectionally() const;
  // The displacement of map c at an input position, if it lies in the maps' band.
  bool LookUpDisplacement(int c, Vector2f position, Vector2f* displacement) const;
  Homography CameraAt(int c, Vector2f point) const;
  void BuildInterpolationWeights();
  WarpDerivatives ComputeWarpDerivatives(int frame) const;
  AffineModel InputToOutput(int frame) const;

  WobbleSuppressionOptions options_;
  int width_, height_;
  int original_width_, original_height_;
  float downsample_factor_ = 1;
  float inv_downsample_factor_ = 1;
  int output_width_ = 0, output_height_ = 0;
  CenteredCrop crop_window_{1, 1, 1, 1};
  int map_margin_ = 10;
  int map_border_ = 0;

  WarpGrid warp_grid_;
  std::vector<WarpGrid> transformed_warp_grids_;
  std::vector<float> interpolation_weights_;

  std::vector<AffineModel> crop_affines_;
  std::vector<AffineModel> residual_affines_;
  std::vector<AffineModel> inverse_residual_affines_;
  std::vector<Homography> homographies_;
  std::vector<Homography> inverse_homographies_;
  std::vector<MixtureHomography> mixtures_;
  float row_sigma_ = 0;
  int num_mixture_models_ = 0;
  std::unique_ptr<MixtureRowWeights> row_weights_;
  bool use_mixtures_ = false;
  std::vector<Homography> crop_homographies_;
  std::vector<cvx::Mat> displacement_maps_;
  std::vector<int> key_frames_;
  bool initialized_ = false;
};

}  // namespace video::stabilization
