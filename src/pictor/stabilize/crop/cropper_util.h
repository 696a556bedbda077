// What the path, the cropper and the wobble suppressor share: mapping grids and their compact form
// for Java, the centred crop window, the gathering of camera models from camera motions, and the
// recommendation of where crop intervals should end.
//
// Contract violations (null outputs, models that the options ask for but a motion lacks) are fatal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pictor/stabilize/motion/models/mixture_models.h"
#include "pictor/stabilize/motion/models/motion_models.h"
#include "pictor/stabilize/schemas/camera_motion.pb.h"
#include "pictor/stabilize/schemas/cropper_util.pb.h"

namespace video::stabilization {

// For each vertex of a regular grid over an output frame, a position in pixels. Vertex (row i,
// column k) is verts[i * dim_x + k].
struct WarpGrid {
  int dim_x = 0;
  int dim_y = 0;
  int spacing = 0;
  int frame_width = 0;
  int frame_height = 0;
  std::vector<Vector2f> verts;
};

// A grid as displacements from the regular vertex positions, relative to the frame size, in
// half-precision floats: x then y per vertex, row-major.
struct CompactWarpGrid {
  int dim_x = 0;
  int dim_y = 0;
  int spacing = 0;
  int frame_width = 0;
  int frame_height = 0;
  float extent_scale_x = 0;
  float extent_scale_y = 0;
  std::vector<uint16_t> displacements;
};

// The regular grid over a width x height frame. Its last column and row sit on the frame's last
// pixel, even where that is closer than `spacing` to the one before.
void InitializeWarpGrid(WarpGrid* grid, int width, int height, int spacing);

void ClampWarpGrid(float min_y, float min_x, float max_y, float max_x, WarpGrid* grid);

// Moves a partial last column and row outwards, along the direction from their neighbours, so that
// every cell spans a full spacing.
void ExtendWarpGridBorder(WarpGrid* grid);

void ToCompactWarpGrid(const WarpGrid& grid, CompactWarpGrid* compact);

// IEEE 754 half precision by table look-up; the mantissa is truncated, not rounded.
uint16_t FloatToHalf(float value);

// The window of relative size (scale_x, scale_y) centred in a width x height frame.
struct CenteredCrop {
  CenteredCrop(float crop_scale_x, float crop_scale_y, int width, int height);

  // Frame point to window point.
  Vector2f Map(Vector2f point) const {
    return {point.x * scale_x + offset_x, point.y * scale_y + offset_y};
  }

  float scale_x, scale_y;
  float inv_scale_x, inv_scale_y;
  int width, height;
  float offset_x, offset_y;
};

// Frame point to window point, and back.
AffineModel CenteredCropToAffine(const CenteredCrop& crop);
AffineModel CenteredCropToAffineInverse(const CenteredCrop& crop);

using CameraMotionRefs = std::vector<std::reference_wrapper<const CameraMotion>>;
using AffineModelRefs = std::vector<std::reference_wrapper<const AffineModel>>;

struct CameraMixtures {
  std::vector<MixtureHomography> homography;
  float row_sigma = -1;
};

// One affine model per motion, of the kind that `lower_param_camera_model` names.
void GetLowerParamCameraModels(const CameraMotionRefs& motions, const CropModelOptions& options,
                               std::vector<AffineModel>* camera_lower);

// One homography per motion and, when the options ask for mixtures, one mixture per motion.
// Returns whether the mixtures should be used, which the last valid motion decides.
bool GetHigherParamCameraModels(const CameraMotionRefs& motions, const CropModelOptions& options,
                                std::vector<Homography>* camera_higher,
                                CameraMixtures* camera_mixture);

// Splits a clip into crop intervals where the lower-parameter crop path has drifted too far from
// what the higher-parameter camera model says.
class CropLengthRecommendation {
 public:
  CropLengthRecommendation(const CropLengthRecommendationOptions& options,
                           const CropModelOptions& crop_model_options, int frame_width,
                           int frame_height, float crop_scale_x, float crop_scale_y);
  virtual ~CropLengthRecommendation();

  // The length, at least 1, of the interval that starts the given frames. The lists are equally
  // long, one motion and one crop transform per frame.
  virtual int BestCropInterval(const CameraMotionRefs& motions, const AffineModelRefs& crops);

  // The frame offsets at which new intervals start, ascending.
  virtual std::vector<int> ComputeKeyframes(const CameraMotionRefs& camera_motions,
                                            const AffineModelRefs& crop_transforms);
  virtual std::vector<int> ComputeKeyframes(const std::vector<CameraMotion>& camera_motions,
                                            const std::vector<AffineModel>& crop_transforms);

 private:
  void ComputeSearchRange(const CameraMotionRefs& motions, const AffineModelRefs& crops,
                          int* search_start, int* search_end);
  const MixtureRowWeights& RowWeightsFor(const CameraMixtures& mixtures);

  CropLengthRecommendationOptions options_;
  CropModelOptions crop_model_options_;
  int frame_width_;
  int frame_height_;
  float crop_scale_x_;
  float crop_scale_y_;
  std::unique_ptr<MixtureRowWeights> row_weights_;
};

}  // namespace video::stabilization
