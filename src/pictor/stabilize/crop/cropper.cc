#include "pictor/stabilize/crop/cropper.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "base/logging.h"
#include "pictor/stabilize/motion/support/image_ops.h"
#include "pictor/stabilize/motion/support/parallel_invoker.h"

namespace video::stabilization {

namespace {

// Sharpening only touches luma that is neither dark nor flat.
constexpr double kSharpenMinDetail = 5;
constexpr double kSharpenMinLuma = 20;
constexpr int kBilateralWindow = 3;
constexpr double kBilateralColorSigma = 50.0;

bool Overlaps(const cv::Mat& a, const cv::Mat& b) {
  if (a.empty() || b.empty()) return false;
  const uint8_t* a_end = a.datastart + (a.dataend - a.datastart);
  const uint8_t* b_end = b.datastart + (b.dataend - b.datastart);
  return a.datastart < b_end && b.datastart < a_end;
}

}  // namespace

Cropper::Cropper(const CropperOptions& options, int frame_width, int frame_height,
                 float crop_scale_x, float crop_scale_y)
    : options_(options),
      frame_width_(frame_width),
      frame_height_(frame_height),
      crop_scale_x_(crop_scale_x),
      crop_scale_y_(crop_scale_y) {
  if (options_.gpu_mode()) {
    CHECK(options_.crop_mode() == CropperOptions::SIMPLE_CROP)
        << "Only SIMPLE_CROP is supported in GPU mode";
  }
  if (options_.crop_mode() == CropperOptions::WOBBLE_SUPPRESSION_CROP) {
    wobble_suppression_ = std::make_unique<WobbleSuppression>(options_.wobble_suppression_options(),
                                                              frame_width, frame_height);
  }
}

Cropper::~Cropper() = default;

void Cropper::Initialize(const CropModelOptions& crop_model_options,
                         const std::vector<CropTransform>& crop_transforms,
                         const std::vector<CameraMotion>* camera_motions,
                         const std::vector<const RegionFlowFeatureList*>* features) {
  crop_transforms_ = crop_transforms;
  if (!wobble_suppression_) return;
  CHECK(camera_motions) << "For this crop mode, valid camera_motions are "
                        << "required.";
  CHECK_EQ(crop_transforms.size(), camera_motions->size());
  if (crop_transforms.empty()) {
    LOG(ERROR) << "Called with empty transforms. Abort.";
    return;
  }

  const CameraMotionRefs motions(camera_motions->begin(), camera_motions->end());
  std::vector<AffineModel> camera_lower;
  GetLowerParamCameraModels(motions, crop_model_options, &camera_lower);
  std::vector<Homography> camera_higher;
  CameraMixtures camera_mixtures;
  GetHigherParamCameraModels(motions, crop_model_options, &camera_higher, &camera_mixtures);
  const bool have_mixtures = !camera_mixtures.homography.empty();

  // Features of invalid frames would only disturb the displacement maps.
  std::vector<const RegionFlowFeatureList*> feature_lists;
  const bool displacements = options_.wobble_suppression_options().enable_displacements();
  if (displacements) {
    CHECK(features);
    CHECK_EQ(crop_transforms.size(), features->size());
    feature_lists = *features;
    for (size_t i = 0; i < feature_lists.size(); ++i) {
      if ((*camera_motions)[i].type() == CameraMotion::INVALID) feature_lists[i] = nullptr;
    }
  }
  wobble_suppression_->InitializeFromMotionModels(
      crop_transforms, crop_scale_x_, crop_scale_y_, camera_lower, camera_higher,
      have_mixtures ? &camera_mixtures : nullptr, displacements ? &feature_lists : nullptr);
}

void Cropper::SetGenericOutputSize(int width, int height) {
  output_width_ = width;
  output_height_ = height;
  if (wobble_suppression_) wobble_suppression_->SetOutputSize(width, height);
}

// The crop window is always the cropper's own: a dynamic crop scale is already part of the crop
// transform, and applying it again would crop beyond the frame.
Homography Cropper::GetCropHomography(const CropTransform& crop_transform, int output_width,
                                      int output_height) const {
  const Homography output_to_frame =
      HomographyAdapter::FromParameters(static_cast<float>(frame_width_) / output_width, 0, 0, 0,
                                        static_cast<float>(frame_height_) / output_height, 0, 0, 0);
  // The window is always the cropper's own. A transform that carries its frame's crop scale has
  // that scale folded in already, as a zoom about the centre; shrinking the window to it as well
  // would apply it twice and let the window reach beyond the frame.
  const CenteredCrop window(crop_scale_x_, crop_scale_y_, frame_width_, frame_height_);
  return HomographyAdapter::Compose3(crop_transform.transform(),
                                     HomographyAdapter::From(CenteredCropToAffine(window)),
                                     output_to_frame);
}

void Cropper::SimpleCropFrame(const CropTransform& crop_transform, const cvx::Mat& input,
                              int interpolation, cvx::Mat* output) const {
  CHECK(output);
  CHECK_EQ(frame_width_, input.cols);
  CHECK_EQ(frame_height_, input.rows);
  output->setTo(cvx::Scalar::all(0));
  const Homography h = GetCropHomography(crop_transform, output->cols, output->rows);
  cvx::Mat map_x(output->rows, output->cols, CV_32FC1);
  cvx::Mat map_y(output->rows, output->cols, CV_32FC1);
  const bool affine = HomographyAdapter::IsAffine(h);
  for (int y = 0; y < output->rows; ++y) {
    float* xs = map_x.ptr<float>(y);
    float* ys = map_y.ptr<float>(y);
    for (int x = 0; x < output->cols; ++x) {
      float z = 1;
      if (!affine) {
        z = h.h_20() * x + h.h_21() * y + 1;
        if (std::abs(z) < 1e-12f) {
          LOG(ERROR) << "Point mapped to infinity. "
                     << "Degenerate homography. See proto.";
          z = z < 0 ? -1e-12f : 1e-12f;
        }
      }
      xs[x] = (h.h_00() * x + h.h_01() * y + h.h_02()) / z;
      ys[x] = (h.h_10() * x + h.h_11() * y + h.h_12()) / z;
    }
  }
  const int flags = interpolation == 0   ? cv::INTER_LINEAR
                    : interpolation == 1 ? cv::INTER_CUBIC
                                         : cv::INTER_NEAREST;
  cvx::remap(input, *output, map_x, map_y, flags, 0);
}

void Cropper::WarpFrame(int frame_idx, const cvx::Mat* input, cvx::Mat* output,
                        RegionFlowFeatureList* features, std::vector<Vector2f>* points) const {
  CHECK_GE(frame_idx, 0);
  CHECK_WITH_TEXT(frame_idx < static_cast<int>(crop_transforms_.size()),
                  "frame_idx < crop_transforms_.size()");
  CHECK_GT(output_width_, 0) << "Call SetGenericOutputSize first.";
  CHECK_GT(output_height_, 0) << "Call SetGenericOutputSize first.";
  if (output) {
    CHECK(input);
    CHECK_EQ(output_width_, output->cols)
        << "Output has different domain, call SetGenericOutputSize.";
    CHECK_EQ(output_height_, output->rows)
        << "Output has different domain, call SetGenericOutputSize.";
    CHECK_EQ(frame_width_, input->cols);
    CHECK_EQ(frame_height_, input->rows);
  } else {
    CHECK_WITH_TEXT(input == nullptr, "output");
  }

  // Warping a frame into itself goes through a temporary.
  cvx::Mat temporary;
  cvx::Mat* target = output;
  if (output && Overlaps(*input, *output)) {
    temporary.CreateLogged(output->rows, output->cols, output->type(), false);
    target = &temporary;
  }

  if (options_.crop_mode() == CropperOptions::SIMPLE_CROP) {
    CHECK(input != nullptr) << "Simple crop only supports warping images.";
    CHECK(output != nullptr) << "Simple crop only supports warping images.";
    SimpleCropFrame(crop_transforms_[frame_idx], *input, options_.bicubic_interpolation() ? 1 : 0,
                    target);
  } else {
    if (input) {
      wobble_suppression_->CropWithSuppressedWobble(frame_idx, *input,
                                                    options_.bicubic_interpolation(), target);
    }
    if (features || points) wobble_suppression_->WarpFeatures(frame_idx, features, points);
  }
  if (target != output && output) temporary.copyTo(*output);
  if (options_.sharpen_output() && output) Sharpen(output);
}

// Unsharp masking of the luma against its bilateral smoothing, where there is detail to sharpen.
void Cropper::Sharpen(cvx::Mat* output) const {
  CHECK(output->channels() == 3 || output->channels() == 4);
  cv::Mat ycrcb;
  cv::cvtColor(*output, ycrcb, cv::COLOR_RGB2YCrCb);
  std::vector<cv::Mat> channels;
  cv::split(ycrcb, channels);
  const cv::Mat& luma = channels[0];
  cv::Mat smooth;
  cv::bilateralFilter(luma, smooth, kBilateralWindow, kBilateralColorSigma,
                      options_.sharpen_sigma());
  cv::Mat sharpened;
  const double amount = options_.sharpen_amount();
  cv::addWeighted(luma, 1 + amount, smooth, -amount, 0, sharpened);
  cv::Mat detail;
  cv::absdiff(luma, smooth, detail);
  const cv::Mat mask = (detail > kSharpenMinDetail) & (luma > kSharpenMinLuma);
  sharpened.copyTo(channels[0], mask);
  cv::merge(channels, ycrcb);
  cv::Mat rgb;
  cv::cvtColor(ycrcb, rgb, cv::COLOR_YCrCb2RGB, output->channels());
  if (output->channels() == 4) {
    // The conversion back leaves alpha at 255, whatever it was.
    cv::Mat alpha(rgb.size(), CV_8UC1, cv::Scalar(255));
    cv::insertChannel(alpha, rgb, 3);
  }
  rgb.copyTo(*output);
}

namespace {

class CropInvoker {
 public:
  CropInvoker(int first_frame, const Cropper* cropper, const std::vector<cvx::Mat>* inputs,
              std::vector<cvx::Mat>* outputs,
              const std::vector<RegionFlowFeatureList*>* feature_lists,
              const std::vector<std::vector<Vector2f>*>* point_lists)
      : first_frame_(first_frame),
        cropper_(cropper),
        inputs_(inputs),
        outputs_(outputs),
        feature_lists_(feature_lists),
        point_lists_(point_lists) {}

  void operator()(const BlockedRange& range) const {
    for (unsigned i = range.begin; i < range.end; ++i) {
      const cvx::Mat& input = (*inputs_)[i];
      const bool has_pixels = input.rows * input.cols != 0;
      cropper_->WarpFrame(first_frame_ + i, has_pixels ? &input : nullptr,
                          has_pixels ? &(*outputs_)[i] : nullptr,
                          feature_lists_ ? (*feature_lists_)[i] : nullptr,
                          point_lists_ ? (*point_lists_)[i] : nullptr);
    }
  }

 private:
  int first_frame_;
  const Cropper* cropper_;
  const std::vector<cvx::Mat>* inputs_;
  std::vector<cvx::Mat>* outputs_;
  const std::vector<RegionFlowFeatureList*>* feature_lists_;
  const std::vector<std::vector<Vector2f>*>* point_lists_;
};

}  // namespace

void Cropper::WarpFrames(int start_frame_idx, int num_frames, const std::vector<cvx::Mat>& inputs,
                         std::vector<cvx::Mat>* outputs,
                         const std::vector<RegionFlowFeatureList*>* warped_feature_lists,
                         const std::vector<std::vector<Vector2f>*>* warped_point_lists) const {
  CHECK_GE(start_frame_idx, 0);
  CHECK_WITH_TEXT(start_frame_idx + num_frames <= static_cast<int>(crop_transforms_.size()),
                  "start_frame_idx + num_frames <= crop_transforms_.size()");
  CHECK_NOTNULL(outputs);
  CHECK_EQ(inputs.size(), outputs->size());
  CHECK_GT(output_width_, 0) << "Call SetGenericOutputSize first.";
  CHECK_GT(output_height_, 0) << "Call SetGenericOutputSize first.";
  if (warped_feature_lists) CHECK_EQ(inputs.size(), warped_feature_lists->size());
  if (warped_point_lists) CHECK_EQ(inputs.size(), warped_point_lists->size());
  ParallelFor(0, num_frames, 1,
              CropInvoker(start_frame_idx, this, &inputs, outputs, warped_feature_lists,
                          warped_point_lists));
}

const WarpGrid& Cropper::GetMappingGrid(int frame_idx) const {
  CHECK_GE(frame_idx, 0);
  CHECK_WITH_TEXT(frame_idx < static_cast<int>(crop_transforms_.size()),
                  "frame_idx < crop_transforms_.size()");
  LOG_IF(FATAL, !wobble_suppression_) << "Unsupported for SIMPLE_CROP, "
                                      << "use GetCropHomography instead.";
  return wobble_suppression_->GetMappingGrid(frame_idx);
}

}  // namespace video::stabilization
