// The facade through which the stabilisation driver turns a solved camera path into output frames:
// it collects one crop transform (with the camera motion and features when the crop mode needs
// them) per frame, decides the output size, owns the Cropper, and can paint debugging overlays.
//
// Order of calls: Configure, AddFrame for every frame, Initialize, then any number of Apply and
// GetMappingGrid. Partial camera motions or feature lists are fatal caller errors.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "pictor/stabilize/crop/cropper.h"
#include "pictor/stabilize/motion/features/long_features.h"
#include "pictor/stabilize/schemas/cropper_wrapper.pb.h"

namespace video::stabilization {

struct CropperWrapperParams {
  int frame_width = 0;
  int frame_height = 0;
  // The fraction of the frame that the path solver keeps; must be > 0.
  float stabilizer_crop_scale_x = 0;
  float stabilizer_crop_scale_y = 0;
  // Used only when both are at least 1.
  int output_width = 0;
  int output_height = 0;
  CropModelOptions::LowerParamCameraModel lower_param_camera_model =
      CropModelOptions::LINEAR_SIMILARITY;
  CropModelOptions::HigherParamCameraModel higher_param_camera_model = CropModelOptions::HOMOGRAPHY;
  CropperWrapperOptions options;
  bool show_crop_scale = false;
  // Apply also warps the point lists.
  bool warp_points = false;
  // AddFrame keeps the caller's feature lists, which must outlive the wrapper, instead of copies.
  bool reference_feature_lists = false;
};

// The views that one Apply works on; the wrapper owns none of them. Entry k belongs to clip frame
// first_frame + k.
struct CropData {
  int first_frame = 0;
  int num_frames = 0;
  std::vector<cvx::Mat> frame_views;
  std::vector<cvx::Mat> output_frame_views;
  std::vector<RegionFlowFeatureList*> warp_feature_list_views;
  std::vector<RegionFlowFeatureList*> viz_feature_list_views;
  std::vector<std::vector<Vector2f>*> warp_point_views;
  std::vector<cvx::Mat> resize_frame_views;
};

class CropperWrapper {
 public:
  CropperWrapper();
  virtual ~CropperWrapper();

  // Creates the cropper and writes the output size. Always returns true.
  bool Configure(const CropperWrapperParams& params, int* output_width, int* output_height);

  void AddFrame(const CropTransform& crop_transform, const CameraMotion* camera_motion = nullptr,
                const RegionFlowFeatureList* features = nullptr);

  void Initialize();

  // Warps a run of frames; `overlay_frame_index` only labels the overlays.
  void Apply(int overlay_frame_index, CropData* crop_data);

  const WarpGrid& GetMappingGrid(int frame_idx) const;

 private:
  bool RunHasFrames(const CropData& crop_data) const;
  void CheckCropData(const CropData& crop_data, bool has_frames) const;
  void VisualizeCrop(int overlay_frame_index, int frame, const RegionFlowFeatureList* features,
                     cvx::Mat* resize_frame_view);

  CropperWrapperParams params_;
  CropperWrapperOptions options_;
  CropModelOptions crop_model_options_;
  float crop_scale_x_ = 0;
  float crop_scale_y_ = 0;
  int output_width_ = 0;
  int output_height_ = 0;
  std::deque<RegionFlowFeatureList> owned_feature_lists_;
  std::vector<const RegionFlowFeatureList*> feature_list_views_;
  std::vector<CameraMotion> camera_motions_;
  std::vector<CropTransform> crop_transforms_;
  std::unique_ptr<Cropper> cropper_;
  cvx::Mat overlay_;
  std::unique_ptr<LongFeatureStream> long_feature_stream_;
};

}  // namespace video::stabilization
