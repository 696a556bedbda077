#include "pictor/stabilize/crop/cropper_wrapper.h"

#include <algorithm>
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "base/logging.h"
#include "pictor/stabilize/motion/features/region_flow_visualization.h"
#include "pictor/stabilize/motion/models/camera_motion.h"
#include "pictor/stabilize/motion/support/image_ops.h"

namespace video::stabilization {

namespace {

const cvx::Scalar kCropWindowColor(255, 255, 0);
const cvx::Scalar kTextColor(255, 255, 255);
const cvx::Scalar kInlierColor(0, 255, 0);
const cvx::Scalar kOutlierColor(255, 0, 0);
const cvx::Scalar kPointColor(255, 0, 255);

// Rounded up to an even number, and at least 2.
int EvenSize(int size) { return std::max(2, size + size % 2); }

std::string Format(const char* format, double a, double b = 0) {
  char text[64];
  std::snprintf(text, sizeof(text), format, a, b);
  return text;
}

}  // namespace

CropperWrapper::CropperWrapper() = default;
CropperWrapper::~CropperWrapper() = default;

bool CropperWrapper::Configure(const CropperWrapperParams& params, int* output_width,
                               int* output_height) {
  params_ = params;
  CHECK_WITH_TEXT(params.stabilizer_crop_scale_x > 0, "stabilizer_crop_scale_x > 0")
      << "Crop transform parameters not set properly.";
  CHECK_WITH_TEXT(params.stabilizer_crop_scale_y > 0, "stabilizer_crop_scale_y > 0")
      << "Crop transform parameters not set properly.";
  CHECK_WITH_TEXT(
      CropModelOptions::LowerParamCameraModel_IsValid(params.lower_param_camera_model),
      "CropModelOptions::LowerParamCameraModel_IsValid( params.lower_param_camera_model)");
  CHECK_WITH_TEXT(
      CropModelOptions::HigherParamCameraModel_IsValid(params.higher_param_camera_model),
      "CropModelOptions::HigherParamCameraModel_IsValid( params.higher_param_camera_model)");
  crop_model_options_.set_lower_param_camera_model(params.lower_param_camera_model);
  crop_model_options_.set_higher_param_camera_model(params.higher_param_camera_model);

  if (params.options.output_at_frame_size()) {
    output_width_ = params.frame_width;
    output_height_ = params.frame_height;
  } else if (params.output_width >= 1 && params.output_height >= 1) {
    output_width_ = EvenSize(params.output_width);
    output_height_ = EvenSize(params.output_height);
  } else {
    output_width_ = EvenSize(static_cast<int>(params.frame_width * params.stabilizer_crop_scale_x));
    output_height_ =
        EvenSize(static_cast<int>(params.frame_height * params.stabilizer_crop_scale_y));
  }
  *output_width = output_width_;
  *output_height = output_height_;

  // Fixed crop scales replace the solver's; the grids may then leave the frame.
  options_ = params.options;
  if (options_.fixed_crop_scale_x() > 0 && options_.fixed_crop_scale_y() > 0) {
    crop_scale_x_ = options_.fixed_crop_scale_x();
    crop_scale_y_ = options_.fixed_crop_scale_y();
    options_.mutable_cropper_options()
        ->mutable_wobble_suppression_options()
        ->set_clamp_grid_to_frame(false);
  } else {
    crop_scale_x_ = params.stabilizer_crop_scale_x;
    crop_scale_y_ = params.stabilizer_crop_scale_y;
  }
  cropper_ = std::make_unique<Cropper>(options_.cropper_options(), params.frame_width,
                                       params.frame_height, crop_scale_x_, crop_scale_y_);
  long_feature_stream_ = std::make_unique<LongFeatureStream>();
  return true;
}

void CropperWrapper::AddFrame(const CropTransform& crop_transform,
                              const CameraMotion* camera_motion,
                              const RegionFlowFeatureList* features) {
  crop_transforms_.push_back(crop_transform);
  if (camera_motion) {
    camera_motions_.push_back(*camera_motion);
  } else {
    CHECK(camera_motions_.empty()) << "Specify optional camera_motion for *every* frame";
  }
  if (!features && !crop_transform.virtual_frame()) {
    CHECK(feature_list_views_.empty()) << "Specify optional feature_list for *every* frame";
    return;
  }
  if (params_.reference_feature_lists) {
    feature_list_views_.push_back(features);
  } else {
    owned_feature_lists_.push_back(features ? *features : RegionFlowFeatureList());
    feature_list_views_.push_back(&owned_feature_lists_.back());
  }
}

void CropperWrapper::Initialize() {
  if (crop_transforms_.empty()) {
    LOG(WARNING) << "Nothing to initialize. Was AddFrame called?";
    return;
  }
  const size_t num_frames = crop_transforms_.size();
  if (!camera_motions_.empty()) CHECK_EQ(num_frames, camera_motions_.size());
  if (!feature_list_views_.empty()) CHECK_EQ(num_frames, feature_list_views_.size());
  cropper_->SetGenericOutputSize(output_width_, output_height_);
  cropper_->Initialize(crop_model_options_, crop_transforms_,
                       camera_motions_.empty() ? nullptr : &camera_motions_,
                       feature_list_views_.empty() ? nullptr : &feature_list_views_);
}

bool CropperWrapper::RunHasFrames(const CropData& crop_data) const {
  if (!crop_data.frame_views.empty() && !crop_data.frame_views[0].empty()) return true;
  return !crop_data.output_frame_views.empty() && !crop_data.output_frame_views[0].empty();
}

void CropperWrapper::CheckCropData(const CropData& data, bool has_frames) const {
  for (int k = 0; k < data.num_frames; ++k) {
    if (has_frames) {
      CHECK_WITH_TEXT(params_.frame_height == data.frame_views[k].rows,
                      "params_.frame_height == crop_data->frame_views[k].rows");
      CHECK_WITH_TEXT(params_.frame_width == data.frame_views[k].cols,
                      "params_.frame_width == crop_data->frame_views[k].cols");
      CHECK_WITH_TEXT(output_height_ == data.output_frame_views[k].rows,
                      "output_height_ == crop_data->output_frame_views[k].rows");
      CHECK_WITH_TEXT(output_width_ == data.output_frame_views[k].cols,
                      "output_width_ == crop_data->output_frame_views[k].cols");
    }
    if (options_.visualize_features())
      CHECK_WITH_TEXT(data.viz_feature_list_views[k], "crop_data->viz_feature_list_views[k]");
    if (options_.warp_features())
      CHECK_WITH_TEXT(data.warp_feature_list_views[k], "crop_data->warp_feature_list_views[k]");
    if (params_.warp_points)
      CHECK_WITH_TEXT(data.warp_point_views[k], "crop_data->warp_point_views[k]");
    if (options_.visualize_input_frames()) {
      CHECK_WITH_TEXT(output_height_ == data.resize_frame_views[k].rows,
                      "output_height_ == crop_data->resize_frame_views[k].rows");
      CHECK_WITH_TEXT(output_width_ == data.resize_frame_views[k].cols,
                      "output_width_ == crop_data->resize_frame_views[k].cols");
    }
  }
}

void CropperWrapper::Apply(int overlay_frame_index, CropData* crop_data) {
  CHECK(crop_data);
  if (crop_data->num_frames == 0) {
    LOG(WARNING) << "Apply called for empty sequence.";
    return;
  }
  const bool has_frames = RunHasFrames(*crop_data);
  CheckCropData(*crop_data, has_frames);
  const int n = crop_data->num_frames;

  const bool draw_points = options_.visualize_warped_points() && params_.warp_points;
  std::vector<std::vector<Vector2f>> unwarped_points;
  if (draw_points && options_.visualize_input_frames()) {
    for (int k = 0; k < n; ++k) unwarped_points.push_back(*crop_data->warp_point_views[k]);
  }

  if (has_frames || options_.warp_features() || params_.warp_points) {
    cropper_->WarpFrames(crop_data->first_frame, n, crop_data->frame_views,
                         &crop_data->output_frame_views,
                         options_.warp_features() ? &crop_data->warp_feature_list_views : nullptr,
                         params_.warp_points ? &crop_data->warp_point_views : nullptr);
  }
  if (options_.visualize_input_frames()) {
    for (int k = 0; k < n; ++k) {
      cvx::Mat& resized = crop_data->resize_frame_views[k];
      const cvx::Mat& frame = crop_data->frame_views[k];
      if (frame.size() == resized.size()) {
        frame.copyTo(resized);
      } else {
        cvx::resize(frame, resized, resized.size(), 0, 0, cv::INTER_LINEAR);
      }
    }
  }
  if (!has_frames) return;

  const auto& viz = options_.feature_visualization_options();
  for (int k = 0; k < n; ++k) {
    cvx::Mat* target_for_features = nullptr;
    if (options_.warp_features()) {
      target_for_features = &crop_data->output_frame_views[k];
    } else if (options_.visualize_input_frames()) {
      target_for_features = &crop_data->resize_frame_views[k];
    }
    const RegionFlowFeatureList* viz_features =
        options_.visualize_features() ? crop_data->viz_feature_list_views[k] : nullptr;
    // Without a target image there is nothing to draw the features into.
    if (viz_features && target_for_features) {
      const float scale_x =
          options_.warp_features()
              ? 1.0f
              : static_cast<float>(target_for_features->cols) / params_.frame_width;
      const float scale_y =
          options_.warp_features()
              ? 1.0f
              : static_cast<float>(target_for_features->rows) / params_.frame_height;
      if (viz_features->long_tracks()) {
        long_feature_stream_->AddFeatures(*viz_features, false, true);
        VisualizeLongFeatureStream(*long_feature_stream_, kInlierColor, kOutlierColor,
                                   viz.min_track_length(), viz.track_tail_length(), scale_x,
                                   scale_y, target_for_features);
      } else {
        VisualizeRegionFlowFeatures(*viz_features, kInlierColor, kOutlierColor, true, scale_x,
                                    scale_y, target_for_features);
      }
    }
    if (draw_points) {
      cvx::Mat& output = crop_data->output_frame_views[k];
      const int r = std::clamp(output.rows / 150, 1, 4);
      for (const Vector2f& point : *crop_data->warp_point_views[k]) {
        cvx::drawCircle(output, cvx::Point(point.x, point.y), 2 * r, kPointColor, r);
      }
      if (options_.visualize_input_frames()) {
        cvx::Mat& resized = crop_data->resize_frame_views[k];
        const float sx = static_cast<float>(resized.cols) / params_.frame_width;
        const float sy = static_cast<float>(resized.rows) / params_.frame_height;
        const int rr = std::clamp(resized.rows / 150, 1, 4);
        for (const Vector2f& point : unwarped_points[k]) {
          cvx::drawCircle(resized, cvx::Point(point.x * sx, point.y * sy), 2 * rr, kPointColor, rr);
        }
      }
    }
    if (options_.visualize_input_frames()) {
      VisualizeCrop(overlay_frame_index + k, crop_data->first_frame + k, viz_features,
                    &crop_data->resize_frame_views[k]);
    }
  }
}

// Where the crop lies in the input frame, and what the camera motion says of the frame.
void CropperWrapper::VisualizeCrop(int overlay_frame_index, int frame,
                                   const RegionFlowFeatureList* features,
                                   cvx::Mat* resize_frame_view) {
  CHECK(resize_frame_view);
  cvx::Mat& image = *resize_frame_view;
  const float w = output_width_;
  const float h = output_height_;
  const double font_scale = 0.0015 * w;
  const CameraMotion motion = camera_motions_.empty() ? CameraMotion() : camera_motions_[frame];
  const CropTransform& crop = crop_transforms_[frame];
  auto text = [&](const std::string& line, float x, float y) {
    cvx::drawText(image, line, cvx::Point(x * w, y * h), cv::FONT_HERSHEY_SIMPLEX, font_scale,
                  kTextColor);
  };

  if (options_.draw_crop_window()) {
    image.copyTo(overlay_);
    const Homography to_view = HomographyAdapter::Compose(
        HomographyAdapter::FromParameters(w / params_.frame_width, 0, 0, 0,
                                          h / params_.frame_height, 0, 0, 0),
        crop.transform());
    const CenteredCrop window(crop_scale_x_, crop_scale_y_, params_.frame_width,
                              params_.frame_height);
    const float x1 = params_.frame_width - 1.0f;
    const float y1 = params_.frame_height - 1.0f;
    const Vector2f corners[] = {{0, 0}, {x1, 0}, {x1, y1}, {0, y1}};
    for (const Vector2f shift : {Vector2f{0, 0}, Vector2f{1, 1}}) {
      std::vector<cvx::Point> quad;
      for (const Vector2f& corner : corners) {
        const Vector2f p = HomographyAdapter::TransformPoint(to_view, window.Map(corner) + shift);
        quad.emplace_back(p.x, p.y);
      }
      for (size_t i = 0; i < quad.size(); ++i) {
        cvx::drawLine(overlay_, quad[i], quad[(i + 1) % quad.size()], kCropWindowColor, 3,
                      cv::LINE_AA);
      }
    }
    cvx::addWeighted(overlay_, 0.5, image, 0.5, 0, image);
  }
  if (!options_.draw_annotations()) return;

  std::string type_text;
  if (options_.draw_motion_type()) {
    switch (motion.type()) {
      case CameraMotion::VALID:
        break;
      case CameraMotion::UNSTABLE_HOMOG:
        type_text = "Unstable -> homography";
        break;
      case CameraMotion::UNSTABLE_SIM:
        type_text = "Unstable -> similarity";
        break;
      case CameraMotion::UNSTABLE:
        type_text = "Unstable -> translation";
        break;
      case CameraMotion::INVALID:
        type_text = "Invalid model";
        break;
      default:
        LOG(FATAL) << "Invalid camera motion type.";
    }
    if (type_text.empty()) {
      type_text = motion.mixture_spectrum_index() < 0
                      ? "NoRS"
                      : Format("RS: %1.0f (%2.2f)", motion.mixture_spectrum_index(),
                               motion.rolling_shutter_guess());
    }
    text(type_text, 0.08f, 0.94f);
  }
  if (params_.show_crop_scale) text("Crop: " + Format("%0.2f", crop.crop_scale_x()), 0.85f, 0.95f);
  text(CameraMotionFlagsToString(motion), 0.7f, 0.9f);
  char line[160];
  std::snprintf(
      line, sizeof(line), "H-cvg %.2f | H-err %4.2f | Avg.t %3.1f | Feat# %4d | Frame# %4d",
      motion.homography_inlier_coverage(), motion.average_homography_error(),
      motion.average_magnitude(), features ? features->feature_size() : 0, overlay_frame_index);
  text(line, 0.08f, 0.975f);
  text(Format("%5.3f", motion.timestamp_usec() * 1e-6), 0.9f, 0.05f);
  const int count = motion.mixture_inlier_coverage_size();
  for (int i = 0; i < count; ++i) {
    text(Format("%2.2f", motion.mixture_inlier_coverage(i)), 0.01f, (i + 0.65f) / count);
  }
}

const WarpGrid& CropperWrapper::GetMappingGrid(int frame_idx) const {
  return cropper_->GetMappingGrid(frame_idx);
}

}  // namespace video::stabilization
