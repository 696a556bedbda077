// Turns the crop transforms of a solved camera path into output frames of one size. SIMPLE_CROP
// warps every frame by one homography (its crop transform after the centred crop window); the
// default mode hands the frames to WobbleSuppression, which warps through per-frame grids that
// also remove rolling-shutter wobble. Output frames may be sharpened.
//
// Order of calls: construct, SetGenericOutputSize, Initialize, then warps. Warps of different
// frames may run at the same time.
#pragma once

#include <memory>
#include <vector>

#include "pictor/stabilize/crop/wobble_suppression.h"
#include "pictor/stabilize/schemas/camera_motion.pb.h"
#include "pictor/stabilize/schemas/cropper.pb.h"

namespace video::stabilization {

class Cropper {
 public:
  // With gpu_mode only SIMPLE_CROP is allowed.
  Cropper(const CropperOptions& options, int frame_width, int frame_height, float crop_scale_x,
          float crop_scale_y);
  virtual ~Cropper();

  // The wobble mode needs one camera motion per crop transform, and with displacements one
  // feature list (which may be null) per frame.
  virtual void Initialize(const CropModelOptions& crop_model_options,
                          const std::vector<CropTransform>& crop_transforms,
                          const std::vector<CameraMotion>* camera_motions,
                          const std::vector<const RegionFlowFeatureList*>* features);

  virtual void SetGenericOutputSize(int width, int height);

  // Warps frame `frame_idx` from `input` into `output` (which may be the same image), and moves
  // the features and points into output coordinates (wobble mode only). Sizes are checked.
  virtual void WarpFrame(int frame_idx, const cvx::Mat* input, cvx::Mat* output,
                         RegionFlowFeatureList* features, std::vector<Vector2f>* points) const;

  // Warps frames [start_frame_idx, start_frame_idx + num_frames) in parallel. An empty input only
  // warps that frame's features and points.
  virtual void WarpFrames(int start_frame_idx, int num_frames, const std::vector<cvx::Mat>& inputs,
                          std::vector<cvx::Mat>* outputs,
                          const std::vector<RegionFlowFeatureList*>* warped_feature_lists,
                          const std::vector<std::vector<Vector2f>*>* warped_point_lists) const;

  // Interpolation 0 is bilinear, 1 bicubic, anything else nearest-neighbour.
  virtual void SimpleCropFrame(const CropTransform& crop_transform, const cvx::Mat& input,
                               int interpolation, cvx::Mat* output) const;

  // Output pixels to input pixels.
  Homography GetCropHomography(const CropTransform& crop_transform, int output_width,
                               int output_height) const;

  // Wobble mode only.
  const WarpGrid& GetMappingGrid(int frame_idx) const;

 private:
  void Sharpen(cvx::Mat* output) const;

  CropperOptions options_;
  int frame_width_;
  int frame_height_;
  float crop_scale_x_;
  float crop_scale_y_;
  int output_width_ = 0;
  int output_height_ = 0;
  std::vector<CropTransform> crop_transforms_;
  std::unique_ptr<WobbleSuppression> wobble_suppression_;
};

}  // namespace video::stabilization
