#include "pictor/stabilize/path/motion_stabilization.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"

namespace video::stabilization {

namespace {

// Residual and scale comparisons of the automatic crop are made at this resolution.
constexpr double kScaleEpsilon = 0.001;
constexpr float kMaxAutoCropScale = 0.99f;
constexpr float kAutoCropMinScaleSlack = 0.02f;
constexpr float kAutoCropMarginFactor = 1.5f;

template <typename Model>
float Determinant(const Model& model) {
  if constexpr (std::is_same_v<Model, TranslationModel>) {
    return 1;
  } else if constexpr (std::is_same_v<Model, LinearSimilarityModel>) {
    return model.a() * model.a() + model.b() * model.b();
  } else {
    return model.a() * model.d() - model.b() * model.c();
  }
}

template <typename Model>
Model Normalize(const Model& model, const Model& scale) {
  using Adapter = ModelAdapter<Model>;
  return Adapter::Compose3(scale, model, Adapter::Invert(scale));
}

}  // namespace

MotionStabilization::MotionStabilization(const MotionStabilizationOptions& options, int frame_width,
                                         int frame_height)
    : options_(options),
      frame_width_(frame_width),
      frame_height_(frame_height),
      crop_scale_(options.crop_scale_x()),
      history_length_(static_cast<int>(std::ceil(1.5f * options.gaussian_sigma()))) {}

MotionStabilization::~MotionStabilization() = default;

template <typename PathModel>
void ScaleConstraints(const std::vector<PathModel>& constraints, Vector2f frame_size,
                      std::vector<PathModel>* scaled_constraints, float factor) {
  CHECK(scaled_constraints);
  scaled_constraints->clear();
  const AffineModel scale = AffineAdapter::FromParameters(
      frame_size.x * 0.5f * (1 - factor), frame_size.y * 0.5f * (1 - factor), factor, 0, 0, factor);
  for (const PathModel& constraint : constraints) {
    const AffineModel scaled = AffineAdapter::Compose(AffineAdapter::From(constraint), scale);
    scaled_constraints->push_back(ModelAdapter<PathModel>::From(scaled));
  }
}

void MotionStabilization::DynamicCropScale(float* crop_x, float* crop_y) const {
  CHECK(crop_x);
  CHECK(crop_y);
  CHECK(options_.auto_crop()) << "Dynamic crop not requested in options";
  *crop_x = crop_scale_;
  *crop_y = crop_scale_ * options_.crop_scale_y() / options_.crop_scale_x();
}

// Solves the batch at decreasing crop scales, on a cheaper program at a reduced frame rate, and
// stops where a smaller crop no longer lowers the residual enough.
template <typename PathModel>
float MotionStabilization::DetermineAutoCrop(const OptimalPathParams<PathModel>& params,
                                             Vector2f frame_size, bool retargeting) const {
  OptimalPathParams<PathModel> trial = params;
  trial.saliency_points.clear();
  trial.restrictions.clear();
  const float aspect = options_.crop_scale_y() / options_.crop_scale_x();
  OptimalSpaceTimePathOptions options = options_.optimal_space_time_path_options();
  options.set_frame_border_fraction(options.frame_border_fraction() * kAutoCropMarginFactor);
  options.set_downsampling_factor(options_.auto_crop_downsampling());

  const float step = options_.auto_crop_step();
  float hi = options_.max_auto_crop_scale();
  float lo = options_.min_auto_crop_scale();
  const float prev = crop_scale_;
  const bool later_batch = !params.constraint_crops.empty();
  if (later_batch) {
    hi = prev + options_.auto_crop_steps_up() * step;
    if (hi >= kMaxAutoCropScale) hi = kMaxAutoCropScale;
    lo = std::max(lo - kAutoCropMinScaleSlack, prev - options_.auto_crop_steps_down() * step);
  }
  float s = hi;
  double last_residual = 1.0;
  const double limit = static_cast<double>(lo) - kScaleEpsilon;
  while (true) {
    if (s <= limit) {
      LOG(WARNING) << "DetermineAutoCrop, Unexpected end of function.";
      return prev;
    }
    if (later_batch) {
      ScaleConstraints(params.constraint_crops, frame_size, &trial.constraint_crops, prev / s);
      trial.gradual_start_zoom = std::abs(static_cast<double>(prev) - s) > kScaleEpsilon;
    }
    const bool ok = retargeting ? ComputeOptimalRetargetingPath(options, frame_size.x, frame_size.y,
                                                                s, s * aspect, &trial)
                                : ComputeOptimalSpaceTimePath(options, frame_size.x, frame_size.y,
                                                              s, s * aspect, &trial);
    if (!ok) {
      LOG(WARNING) << "Failed to find valid solution via OptimalSpaceTimePath. "
                   << "Using crop from previous clip.";
      return prev;
    }
    const double residual = trial.mean_residual;
    if (static_cast<double>(hi) - s > kScaleEpsilon &&
        residual > last_residual * options_.auto_crop_objective_ratio()) {
      return s + step;
    }
    if (residual < options_.auto_crop_objective_threshold()) return s;
    if (static_cast<double>(s) - step <= limit) return s;
    s -= step;
    last_residual = residual;
  }
}

template <typename PathModel>
Vector2f MotionStabilization::ComputePathForModel(
    const std::vector<typename PathModelTraits<PathModel>::CameraModel>& models,
    int look_ahead_frames, int num_constrain_frames, bool retargeting,
    const std::deque<SalientPointFrame>* saliency, const std::vector<AffineModel>* pre_transforms,
    std::vector<AffineModel>* crop_transforms) {
  using CameraModel = typename PathModelTraits<PathModel>::CameraModel;
  using Camera = ModelAdapter<CameraModel>;
  using Path = ModelAdapter<PathModel>;
  const int L = look_ahead_frames;
  const int C = num_constrain_frames;

  // The programs are stated in a frame of diagonal 1.
  const CameraModel normalization = Camera::ScaleByDiagonal(frame_width_, frame_height_);
  const AffineModel affine_normalization =
      AffineAdapter::ScaleByDiagonal(frame_width_, frame_height_);
  OptimalPathParams<PathModel> record;
  for (const CameraModel& model : models) record.models.push_back(Normalize(model, normalization));
  record.model_type = motion_types_;
  if (!retargeting && options_.center_first_frame() && constraint_crop_transforms_.empty()) {
    record.centered_frames = {0};
  }
  if (saliency) {
    record.saliency_points = std::move(prev_saliency_points_);
    prev_saliency_points_.clear();
    record.saliency_points.insert(record.saliency_points.end(), saliency->begin(), saliency->end());
  } else {
    CHECK(prev_saliency_points_.empty());
  }
  const Vector2f frame = Camera::TransformPoint(
      normalization, {static_cast<float>(frame_width_), static_cast<float>(frame_height_)});
  float sx = options_.crop_scale_x();
  float sy = options_.crop_scale_y();
  for (const AffineModel& motion : constraint_camera_motions_) {
    record.constraint_motions.push_back(Camera::From(motion));
  }
  for (const AffineModel& crop : constraint_crop_transforms_) {
    record.constraint_crops.push_back(Path::From(crop));
  }
  if (pre_transforms) {
    for (const AffineModel& p : *pre_transforms) {
      record.pre_transforms.push_back(Normalize(p, affine_normalization));
    }
  }

  if (options_.auto_crop()) {
    const float s = DetermineAutoCrop(record, frame, retargeting);
    if (!record.constraint_crops.empty()) {
      const std::vector<PathModel> constraints = record.constraint_crops;
      ScaleConstraints(constraints, frame, &record.constraint_crops, crop_scale_ / s);
      record.gradual_start_zoom = std::abs(static_cast<double>(crop_scale_) - s) > 1e-6;
    }
    sx = s;
    sy = s * options_.crop_scale_y() / options_.crop_scale_x();
    crop_scale_ = s;
  }
  if (options_.blur_options().enabled()) {
    LOG(FATAL) << "Filtering of blurry frames and path restrictions not "
               << "implemented due to missing implementation of "
               << "ApproximatelyEquivalent.";
  }

  const auto& path_options = options_.optimal_space_time_path_options();
  const bool ok =
      retargeting ? ComputeOptimalRetargetingPath(path_options, frame.x, frame.y, sx, sy, &record)
                  : ComputeOptimalSpaceTimePath(path_options, frame.x, frame.y, sx, sy, &record);
  auto reset_to_identity = [&record] {
    record.optimal_path.assign(record.optimal_path.size(), PathModel());
  };
  if (!ok) {
    LOG(WARNING) << "Could not find optimal solution via "
                 << "ComputeOptimalSpaceTimePath. Returning identity "
                 << "transforms.";
    reset_to_identity();
  } else {
    for (const PathModel& model : record.optimal_path) {
      if (Determinant(model) < options_.min_transform_determinant()) {
        LOG(WARNING) << "Solution is not invertable, falling back to identity. "
                     << "This is not expected to happen!";
        reset_to_identity();
        break;
      }
    }
  }

  // The path of the frames before the look-ahead ties the next batch.
  const int num_path = record.optimal_path.size();
  const int num_models = record.models.size();
  // The 1/3 rule keeps L + C within the batch, so the first bounds never go below the first
  // frame; they are kept at 0 all the same, as a window that began before the batch would.
  constraint_crop_transforms_.clear();
  for (int i = std::max(num_path - L - C, 0); i < num_path - L; ++i) {
    constraint_crop_transforms_.push_back(AffineAdapter::From(record.optimal_path[i]));
  }
  constraint_camera_motions_.clear();
  for (int i = std::max(num_models - L - C, 0); i < num_models - L; ++i) {
    constraint_camera_motions_.push_back(AffineAdapter::From(record.models[i]));
  }
  if (saliency) {
    const int count = record.saliency_points.size();
    prev_saliency_points_.assign(record.saliency_points.begin() + std::max(count - L, 0),
                                 record.saliency_points.end());
  }

  const size_t first = crop_transforms->size();
  for (int i = 0; i < num_path - L; ++i) {
    crop_transforms->push_back(AffineAdapter::Compose3(AffineAdapter::Invert(affine_normalization),
                                                       AffineAdapter::From(record.optimal_path[i]),
                                                       affine_normalization));
  }

  Vector2f crop_scale{options_.crop_scale_x(), options_.crop_scale_y()};
  if (options_.auto_crop()) {
    DynamicCropScale(&crop_scale.x, &crop_scale.y);
    // The crop window grows or shrinks about the frame centre.
    const float rx = crop_scale.x / options_.crop_scale_x();
    const float ry = crop_scale.y / options_.crop_scale_y();
    const AffineModel scale = AffineAdapter::FromParameters(
        frame_width_ * 0.5f * (1 - rx), frame_height_ * 0.5f * (1 - ry), rx, 0, 0, ry);
    for (size_t i = first; i < crop_transforms->size(); ++i) {
      (*crop_transforms)[i] = AffineAdapter::Compose((*crop_transforms)[i], scale);
    }
  }
  return crop_scale;
}

Vector2f MotionStabilization::ComputeStabilizedPath(
    const std::vector<CameraMotion>& camera_motions, int look_ahead_frames,
    int num_constrain_frames, const std::deque<SalientPointFrame>* saliency,
    std::vector<AffineModel>* crop_transforms, std::vector<CameraMotion>* camera_motions_out,
    std::vector<StabilizedCameraPathFrame>* path_frames) {
  CHECK_NOTNULL(crop_transforms);
  if (options_.optimal_space_time_path_options().close_loop()) {
    CHECK(constraint_crop_transforms_.empty() && constraint_camera_motions_.empty() &&
          look_ahead_frames == 0 && num_constrain_frames == 0)
        << "For loop closing, no previous/new constraints or look-ahead should "
        << "be present";
  }
  if (static_cast<int>(camera_motions.size()) < look_ahead_frames + num_constrain_frames) {
    LOG(WARNING) << "Setting number of constrain and lookahead models to "
                 << "1/3 of the number of camera models.";
    look_ahead_frames = num_constrain_frames = camera_motions.size() / 3;
  }
  crop_transforms->clear();
  for (const CameraMotion& motion : camera_motions) {
    motion_types_.push_back(motion.type());
    pending_motions_.push_back(motion);
  }

  Vector2f crop_scale{0, 0};
  std::vector<AffineModel> pre_transforms;
  const auto translations_of = [](const std::vector<TranslationModel>& translations) {
    std::vector<LinearSimilarityModel> models;
    for (const TranslationModel& t : translations)
      models.push_back(LinearSimilarityAdapter::From(t));
    return models;
  };
  switch (options_.stabilized_type()) {
    case MotionStabilizationOptions::STABILIZED_TYPE_TRANSLATION:
    case MotionStabilizationOptions::STABILIZED_TYPE_GAUSSIAN_SMOOTHING: {
      std::vector<TranslationModel> translations;
      if (options_.stabilized_type() == MotionStabilizationOptions::STABILIZED_TYPE_TRANSLATION) {
        for (const CameraMotion& motion : pending_motions_)
          translations.push_back(motion.translation());
      } else {
        if (look_ahead_frames > 0 && look_ahead_frames < history_length_) {
          LOG(WARNING) << "Using insufficient look_ahead_frames for specified "
                       << "filter radius. Popping artifacts might occur. "
                       << "Set to at least " << history_length_;
        }
        ComputeSmoothedTranslations(pending_motions_, &translations, &pre_transforms);
      }
      // Checked once the models are built, so that the look-ahead warning of the pre-smoothed type
      // comes first.
      CHECK(!options_.auto_crop())
          << "Auto-crop is not supported for STABILIZED_TYPE_TRANSLATION, as "
          << "translation is not closed under dynamic scaling of crop window.";
      crop_scale = ComputePathForModel<TranslationModel>(
          translations_of(translations), look_ahead_frames, num_constrain_frames, false, saliency,
          pre_transforms.empty() ? nullptr : &pre_transforms, crop_transforms);
      break;
    }
    case MotionStabilizationOptions::STABILIZED_TYPE_SIMILARITY: {
      std::vector<LinearSimilarityModel> models;
      for (const CameraMotion& model : pending_motions_) {
        CHECK(model.has_linear_similarity());
        models.push_back(model.linear_similarity());
      }
      crop_scale = ComputePathForModel<LinearSimilarityModel>(models, look_ahead_frames,
                                                              num_constrain_frames, false, saliency,
                                                              nullptr, crop_transforms);
      break;
    }
    case MotionStabilizationOptions::STABILIZED_TYPE_AFFINE: {
      std::vector<AffineModel> models;
      for (const CameraMotion& model : pending_motions_) {
        CHECK(model.has_affine());
        models.push_back(model.affine());
      }
      crop_scale = ComputePathForModel<AffineModel>(models, look_ahead_frames, num_constrain_frames,
                                                    false, saliency, nullptr, crop_transforms);
      break;
    }
  }
  CHECK_WITH_TEXT(crop_scale.x > 0, "crop_scale.x() > 0");
  CHECK_WITH_TEXT(crop_scale.y > 0, "crop_scale.y() > 0");

  const int output_size = crop_transforms->size();
  const auto handed_out_end = pending_motions_.begin() + output_size;
  if (camera_motions_out) camera_motions_out->assign(pending_motions_.begin(), handed_out_end);
  if (!pre_transforms.empty()) {
    CHECK_WITH_TEXT(pre_transforms.size() >= static_cast<size_t>(output_size),
                    "pre_transforms.size() >= output_size");
    for (int i = 0; i < output_size; ++i) {
      (*crop_transforms)[i] = AffineAdapter::Compose(pre_transforms[i], (*crop_transforms)[i]);
    }
  }
  if (path_frames) {
    ComputeCameraPathFrames(pending_motions_.begin(), handed_out_end, *crop_transforms,
                            path_frames);
    has_path_frames_ = true;
  } else {
    has_path_frames_ = false;
  }
  if (options_.stabilized_type() ==
      MotionStabilizationOptions::STABILIZED_TYPE_GAUSSIAN_SMOOTHING) {
    motion_history_.assign(pending_motions_.begin() + std::max(output_size - history_length_, 0),
                           pending_motions_.begin() + output_size);
  }
  Release(output_size);
  return crop_scale;
}

Vector2f MotionStabilization::ComputeRetargetedPath(int look_ahead_frames, int num_constrain_frames,
                                                    const std::deque<SalientPointFrame>& saliency,
                                                    std::vector<AffineModel>* crop_transforms) {
  CHECK(crop_transforms);
  const int count = saliency.size();
  if (count < look_ahead_frames + num_constrain_frames) {
    LOG(WARNING) << "Setting number of constrain and lookahead models to "
                 << "1/3 of the number SaliencyPointList.";
    look_ahead_frames = num_constrain_frames = count / 3;
  }
  crop_transforms->clear();
  motion_types_.insert(motion_types_.end(), count, 0);
  pending_motions_.insert(pending_motions_.end(), count, CameraMotion());
  const int num_pending = pending_motions_.size();
  Vector2f crop_scale{0, 0};
  switch (options_.stabilized_type()) {
    case MotionStabilizationOptions::STABILIZED_TYPE_TRANSLATION:
      crop_scale = ComputePathForModel<TranslationModel>(
          std::vector<LinearSimilarityModel>(num_pending), look_ahead_frames, num_constrain_frames,
          true, &saliency, nullptr, crop_transforms);
      break;
    case MotionStabilizationOptions::STABILIZED_TYPE_AFFINE:
      crop_scale = ComputePathForModel<AffineModel>(std::vector<AffineModel>(num_pending),
                                                    look_ahead_frames, num_constrain_frames, true,
                                                    &saliency, nullptr, crop_transforms);
      break;
    case MotionStabilizationOptions::STABILIZED_TYPE_SIMILARITY:
    case MotionStabilizationOptions::STABILIZED_TYPE_GAUSSIAN_SMOOTHING:
      crop_scale = ComputePathForModel<LinearSimilarityModel>(
          std::vector<LinearSimilarityModel>(num_pending), look_ahead_frames, num_constrain_frames,
          true, &saliency, nullptr, crop_transforms);
      break;
  }
  CHECK_WITH_TEXT(crop_scale.x > 0, "crop_scale.x() > 0");
  CHECK_WITH_TEXT(crop_scale.y > 0, "crop_scale.y() > 0");
  Release(crop_transforms->size());
  return crop_scale;
}

void MotionStabilization::Release(int num_frames) {
  motion_types_.erase(motion_types_.begin(), motion_types_.begin() + num_frames);
  pending_motions_.erase(pending_motions_.begin(), pending_motions_.begin() + num_frames);
}

void GaussianSmoothModels(const SimilarityModel& temporal_sigma, const SimilarityModel* value_sigma,
                          std::vector<SimilarityModel>* models) {
  CHECK(models);
  const int n = models->size();
  if (n == 0) return;
  std::vector<SimilarityAdapter::Parameters> values;
  for (const SimilarityModel& model : *models)
    values.push_back(SimilarityAdapter::GetParameters(model));
  for (int p = 0; p < SimilarityAdapter::NumParameters(); ++p) {
    const float sigma = SimilarityAdapter::GetParameter(temporal_sigma, p);
    if (sigma == 0) continue;
    const int radius = std::min(static_cast<int>(std::ceil(1.5f * sigma)), n - 1);
    std::vector<float> kernel;
    for (int j = -radius; j <= radius; ++j) {
      kernel.push_back(
          static_cast<float>(std::exp(static_cast<double>(-0.5f * j * j / (sigma * sigma)))));
    }
    const float tau = value_sigma ? SimilarityAdapter::GetParameter(*value_sigma, p) : 0;
    const float beta = tau != 0 ? -0.5f / (tau * tau) : 0;
    // Mirrored at both ends, the edge sample repeated.
    std::vector<float> extended;
    for (int j = radius - 1; j >= 0; --j) extended.push_back(values[j][p]);
    for (int j = 0; j < n; ++j) extended.push_back(values[j][p]);
    for (int j = n - 1; j >= n - radius; --j) extended.push_back(values[j][p]);
    std::vector<float> smoothed(n);
    for (int k = 0; k < n; ++k) {
      const float center = extended[k + radius];
      float weighted = 0;
      float weight_sum = 0;
      for (int l = 0; l <= 2 * radius; ++l) {
        const float e = extended[k + l];
        float w = kernel[l];
        if (tau != 0) w *= std::exp((center - e) * (center - e) * beta);
        weighted += e * w;
        weight_sum += w;
      }
      smoothed[k] = weighted / weight_sum;
    }
    for (int k = 0; k < n; ++k) values[k][p] = smoothed[k];
  }
  for (int k = 0; k < n; ++k)
    (*models)[k] = SimilarityAdapter::FromFloatPointer(values[k].data(), false);
}

void MotionStabilization::ComputeSmoothedTranslations(
    const std::vector<CameraMotion>& camera, std::vector<TranslationModel>* translations,
    std::vector<AffineModel>* pre_transforms_affine) const {
  CHECK(translations);
  CHECK(pre_transforms_affine);
  const int history = motion_history_.size();
  std::vector<LinearSimilarityModel> motions;
  for (const CameraMotion& motion : motion_history_) motions.push_back(motion.linear_similarity());
  for (const CameraMotion& motion : camera) motions.push_back(motion.linear_similarity());
  const int count = motions.size();

  // The accumulated path, and its rotation and scale smoothed over time.
  std::vector<LinearSimilarityModel> path;
  std::vector<SimilarityModel> similarities;
  for (int k = 0; k < count; ++k) {
    path.push_back(k == 0 ? motions[0] : LinearSimilarityAdapter::Compose(motions[k], path.back()));
    // Scale and rotation in double precision, as the similarity conversion takes them.
    similarities.push_back(SimilarityAdapter::From(path.back()));
  }
  const float radius = options_.gaussian_sigma();
  const SimilarityModel temporal = SimilarityAdapter::FromParameters(0, 0, radius / 5, radius);
  const SimilarityModel value = SimilarityAdapter::FromParameters(0, 0, 0.3f, 0.3f);
  GaussianSmoothModels(temporal, &value, &similarities);

  // Each frame's rotation and scale from the raw to the smoothed path, about the frame centre.
  const float cx = frame_width_ / 2;
  const float cy = frame_height_ / 2;
  std::vector<LinearSimilarityModel> pre(count);
  for (int k = 0; k < count; ++k) {
    const SimilarityModel& s = similarities[k];
    const LinearSimilarityModel smooth = LinearSimilarityAdapter::FromParameters(
        s.dx(), s.dy(), s.scale() * std::cos(s.rotation()), s.scale() * std::sin(s.rotation()));
    const LinearSimilarityModel q =
        LinearSimilarityAdapter::Compose(LinearSimilarityAdapter::Invert(path[k]), smooth);
    const float a = q.a();
    const float b = q.b();
    pre[k] = LinearSimilarityAdapter::FromParameters(cx + (a * -cx - b * -cy),
                                                     cy + (b * -cx + a * -cy), a, b);
    if (k >= history) pre_transforms_affine->push_back(AffineAdapter::From(pre[k]));
  }
  for (int k = history; k < count; ++k) {
    LinearSimilarityModel t = LinearSimilarityAdapter::Compose(motions[k], pre[k]);
    if (k > 0) t = LinearSimilarityAdapter::Compose(LinearSimilarityAdapter::Invert(pre[k - 1]), t);
    translations->push_back(TranslationAdapter::FromParameters(t.dx(), t.dy()));
  }
  CHECK_EQ(camera.size(), pre_transforms_affine->size());
  CHECK_EQ(camera.size(), translations->size());
}

void MotionStabilization::ComputeCameraPathFrames(
    CameraMotionIterator camera_motion_begin, CameraMotionIterator camera_motion_end,
    const std::vector<AffineModel>& crop_transforms,
    std::vector<StabilizedCameraPathFrame>* camera_path_frames) {
  CHECK_WITH_TEXT(camera_motion_end - camera_motion_begin ==
                      static_cast<std::ptrdiff_t>(crop_transforms.size()),
                  "camera_motion_end - camera_motion_begin == crop_transforms.size()");
  CHECK(camera_path_frames);
  if (crop_transforms.empty()) return;
  AffineModel path = camera_path_;
  AffineModel previous = last_crop_transform_;
  if (!has_path_frames_) {
    path = AffineModel();
    previous = crop_transforms[0];
  }
  camera_path_frames->resize(crop_transforms.size());
  for (size_t i = 0; i < crop_transforms.size(); ++i) {
    const CameraMotion& m = camera_motion_begin[i];
    const AffineModel& crop = crop_transforms[i];
    AffineModel motion;
    switch (options_.stabilized_type()) {
      case MotionStabilizationOptions::STABILIZED_TYPE_TRANSLATION:
        motion = AffineAdapter::From(m.translation());
        break;
      case MotionStabilizationOptions::STABILIZED_TYPE_AFFINE:
        motion = m.affine();
        break;
      default:
        motion = AffineAdapter::From(m.linear_similarity());
    }
    LOG_IF(FATAL, m.type() < CameraMotion::VALID || m.type() > CameraMotion::INVALID)
        << "Unknown camera motion type.";
    path = m.type() == CameraMotion::INVALID ? AffineModel() : AffineAdapter::Compose(path, motion);
    StabilizedCameraPathFrame& frame = (*camera_path_frames)[i];
    frame.Clear();
    *frame.mutable_camera_path() = path;
    *frame.mutable_stabilized_path() = AffineAdapter::Compose(path, crop);
    *frame.mutable_camera_motion() = motion;
    *frame.mutable_camera_homography() = m.homography();
    *frame.mutable_crop_transform() = crop;
    frame.set_stabilized_type(options_.stabilized_type());
    frame.set_motion_status(
        m.type() == CameraMotion::UNSTABLE  ? StabilizedCameraPathFrame::MOTION_UNSTABLE
        : m.type() == CameraMotion::INVALID ? StabilizedCameraPathFrame::MOTION_INVALID
                                            : StabilizedCameraPathFrame::MOTION_VALID);
    frame.set_frame_width(frame_width_);
    frame.set_frame_height(frame_height_);
    const AffineModel previous_inverse = AffineAdapter::Invert(previous);
    *frame.mutable_stabilized_motion() = AffineAdapter::Compose3(previous_inverse, motion, crop);
    *frame.mutable_stabilized_homography() = HomographyAdapter::Compose3(
        HomographyAdapter::From(previous_inverse), m.homography(), HomographyAdapter::From(crop));
    previous = crop;
  }
  camera_path_ = path;
  last_crop_transform_ = crop_transforms.back();
}

template void ScaleConstraints<TranslationModel>(const std::vector<TranslationModel>&, Vector2f,
                                                 std::vector<TranslationModel>*, float);
template void ScaleConstraints<LinearSimilarityModel>(const std::vector<LinearSimilarityModel>&,
                                                      Vector2f, std::vector<LinearSimilarityModel>*,
                                                      float);
template void ScaleConstraints<AffineModel>(const std::vector<AffineModel>&, Vector2f,
                                            std::vector<AffineModel>*, float);

}  // namespace video::stabilization
