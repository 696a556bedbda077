#include "pictor/stabilize/crop/wobble_suppression.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "pictor/stabilize/crop/push_pull_filtering.h"
#include "pictor/stabilize/motion/features/long_features.h"
#include "pictor/stabilize/motion/support/measure_time.h"
#include "pictor/stabilize/motion/support/parallel_invoker.h"

namespace video::stabilization {

namespace {

// Pixel counts up to which the schedule's factors apply: 1.03 times 640 x 360, 640 x 640 and
// 1280 x 720.
constexpr double kMaxPixels360p = 237312.00000000003;
constexpr double kMaxPixels480p = 421888;
constexpr double kMaxPixels720p = 949248.0000000001;

template <typename Model>
Model InvertLogged(const Model& model) {
  return ModelAdapter<Model>::Invert(model);
}

}  // namespace

WobbleSuppression::WobbleSuppression(const WobbleSuppressionOptions& options, int input_width,
                                     int input_height)
    : options_(options),
      width_(input_width),
      height_(input_height),
      original_width_(input_width),
      original_height_(input_height) {
  auto reduce_by = [this](float factor) {
    downsample_factor_ = factor;
    width_ = static_cast<int>(std::ceil(original_width_ / factor));
    height_ = static_cast<int>(std::ceil(original_height_ / factor));
  };
  switch (options_.downsample_mode()) {
    case WobbleSuppressionOptions::DOWNSAMPLE_NONE:
      break;
    case WobbleSuppressionOptions::DOWNSAMPLE_TO_MAX_SIZE:
      while (width_ > options_.downsample_max_size() || height_ > options_.downsample_max_size()) {
        width_ = (width_ + 1) / 2;
        height_ = (height_ + 1) / 2;
        downsample_factor_ *= 2;
      }
      break;
    case WobbleSuppressionOptions::DOWNSAMPLE_BY_FACTOR:
      CHECK_GE(options_.downsample_factor(), 1);
      reduce_by(options_.downsample_factor());
      break;
    case WobbleSuppressionOptions::DOWNSAMPLE_BY_SCHEDULE: {
      const auto& schedule = options_.downsample_schedule();
      const double pixels = static_cast<double>(original_width_) * original_height_;
      reduce_by(pixels <= kMaxPixels360p   ? schedule.factor_up_to_360p()
                : pixels <= kMaxPixels480p ? schedule.factor_up_to_480p()
                : pixels <= kMaxPixels720p ? schedule.factor_up_to_720p()
                                           : schedule.factor_above_720p());
      break;
    }
  }
  inv_downsample_factor_ = 1 / downsample_factor_;
  switch (options_.push_pull_filter()) {
    case WobbleSuppressionOptions::PUSH_PULL_FILTER_3X3:
      map_border_ = map_margin_ + 1;
      break;
    case WobbleSuppressionOptions::PUSH_PULL_FILTER_5X5:
      map_border_ = map_margin_ + 2;
      break;
    default:
      LOG(FATAL) << "Filter unknown.";
  }
  CHECK(!options_.use_crop_homographies() || !options_.enable_displacements());
}

WobbleSuppression::~WobbleSuppression() = default;

void WobbleSuppression::SetOutputSize(int width, int height) {
  if (width == output_width_ && height == output_height_) return;
  output_width_ = width;
  output_height_ = height;
  InitializeWarpGrid(&warp_grid_, width, height, options_.grid_spacing());
  BuildInterpolationWeights();
  if (!initialized_) return;
  if (options_.displacement_caching() || !options_.enable_displacements()) {
    ComputeWarpGrids();
  } else {
    LOG(FATAL) << "Can not change output size after calling "
               << "InitializeFromMotionModels without activating "
               << "displacement_caching in options.";
  }
}

void WobbleSuppression::InitializeFromMotionModels(
    const std::vector<CropTransform>& crop_transforms, float crop_scale_x, float crop_scale_y,
    const std::vector<AffineModel>& camera_motion_affine,
    const std::vector<Homography>& camera_motion_homography, const CameraMixtures* camera_mixtures,
    const std::vector<const RegionFlowFeatureList*>* feature_lists) {
  const int num_frames = crop_transforms.size();
  crop_window_ = CenteredCrop(crop_scale_x, crop_scale_y, original_width_, original_height_);

  crop_affines_.clear();
  for (const CropTransform& crop : crop_transforms) {
    CHECK(HomographyAdapter::IsAffine(crop.transform()));
    crop_affines_.push_back(AffineAdapter::FromHomography(crop.transform()));
  }

  // What the crop path does between frames beyond following the lower-parameter camera model.
  CHECK_WITH_TEXT(num_frames == static_cast<int>(camera_motion_affine.size()),
                  "num_frames == camera_motion_affine.size()");
  residual_affines_.assign(std::min(num_frames, 1), AffineModel());
  inverse_residual_affines_ = residual_affines_;
  for (int i = 1; i < num_frames; ++i) {
    const AffineModel residual = AffineAdapter::Compose3(
        crop_affines_[i], InvertLogged(crop_affines_[i - 1]), camera_motion_affine[i]);
    residual_affines_.push_back(residual);
    inverse_residual_affines_.push_back(InvertLogged(residual));
  }

  use_mixtures_ = false;
  if (camera_mixtures) {
    LOG(INFO) << "Using mixture homographies.";
    CHECK_WITH_TEXT(num_frames == static_cast<int>(camera_mixtures->homography.size()),
                    "num_frames == camera_mixtures->homography.size()");
    use_mixtures_ = true;
    CHECK_GT(camera_mixtures->row_sigma, 0);
    // Without frames there is no first mixture to count the models of.
    num_mixture_models_ =
        camera_mixtures->homography.empty() ? 0 : camera_mixtures->homography[0].model_size();
    const float sigma = original_height_ * camera_mixtures->row_sigma;
    // Weights built for fewer models than the mixtures hold would be read past their rows.
    if (!row_weights_ || row_weights_->NumModels() != num_mixture_models_ ||
        std::abs(row_weights_->Sigma() - sigma) > 1e-6f ||
        std::abs(row_weights_->YScale() - 1) > 1e-6f) {
      row_weights_ = std::make_unique<MixtureRowWeights>(original_height_, map_margin_, sigma, 1.0f,
                                                         num_mixture_models_);
    }
    mixtures_ = camera_mixtures->homography;
    row_sigma_ = camera_mixtures->row_sigma;
  } else {
    CHECK_WITH_TEXT(num_frames == static_cast<int>(camera_motion_homography.size()),
                    "num_frames == camera_motion_homography.size()");
    if (camera_motion_homography.empty()) {
      LOG(ERROR) << "Neither mixture homographies nor homographies were "
                 << "passed. Aborting initialization.";
      return;
    }
  }
  homographies_ = camera_motion_homography;
  inverse_homographies_.clear();
  for (const Homography& homography : homographies_) {
    inverse_homographies_.push_back(InvertLogged(homography));
  }

  displacement_maps_.clear();
  if (options_.enable_displacements()) {
    CHECK(feature_lists);
    CHECK_WITH_TEXT(num_frames == static_cast<int>(feature_lists->size()),
                    "num_frames == feature_lists->size()");
    ComputeDisplacementMaps(*feature_lists);
    LOG_IF(FATAL, options_.visualize_displacements())
        << "Cannot visualize displacements on mobile due to file I/O";
  }

  ComputeKeyFrames(crop_transforms);
  if (options_.use_crop_homographies()) ComputeCropHomographies();
  initialized_ = true;
  ComputeWarpGrids();
  if (!options_.displacement_caching()) displacement_maps_.clear();
}

// The loop body that interpolates the accepted feature residuals of a frame into its map. Every
// copy, one per thread, owns its own filter.
class DisplacementMapComputation {
 public:
  // The minimum track length is that of the whole clip, so it is found once for all frames.
  DisplacementMapComputation(const WobbleSuppression* wobble,
                             const std::vector<const RegionFlowFeatureList*>* feature_lists,
                             const LongFeatureInfo* track_info, std::vector<cvx::Mat>* maps)
      : wobble_(wobble),
        feature_lists_(feature_lists),
        track_info_(track_info),
        min_track_length_(track_info ? track_info->GlobalTrackLength(0.7f) : 0),
        maps_(maps) {
    MakeFilter();
  }
  DisplacementMapComputation(const DisplacementMapComputation& other)
      : wobble_(other.wobble_),
        feature_lists_(other.feature_lists_),
        track_info_(other.track_info_),
        min_track_length_(other.min_track_length_),
        maps_(other.maps_) {
    MakeFilter();
  }

  void operator()(const BlockedRange& range) const {
    for (unsigned frame = range.begin; frame < range.end; ++frame) Compute(frame);
  }

 private:
  void MakeFilter() {
    const int filter = wobble_->options_.push_pull_filter();
    if (filter != WobbleSuppressionOptions::PUSH_PULL_FILTER_3X3 &&
        filter != WobbleSuppressionOptions::PUSH_PULL_FILTER_5X5) {
      LOG(FATAL) << "Unknown push_pull_filter specified.";
    }
    filter_ = std::make_unique<PushPullFiltering>(
        wobble_->width_ + 2 * wobble_->map_margin_, wobble_->height_ + 2 * wobble_->map_margin_,
        filter == WobbleSuppressionOptions::PUSH_PULL_FILTER_3X3 ? PushPullFiltering::BINOMIAL_3X3
                                                                 : PushPullFiltering::BINOMIAL_5X5,
        false);
  }

  void Compute(int frame) const {
    MEASURE_TIME("Displacement Map computation.");
    const WobbleSuppression& w = *wobble_;
    float threshold = w.options_.max_residual_displacement();
    if (!w.options_.max_residual_in_pixels()) {
      threshold *= std::min(w.original_width_, w.original_height_);
    }
    std::vector<Vector2f> locations;
    std::vector<Vector2f> values;
    if (const RegionFlowFeatureList* list = (*feature_lists_)[frame]) {
      for (const RegionFlowFeature& feature : list->feature()) {
        const Vector2f location{feature.x(), feature.y()};
        const Vector2f model =
            w.use_mixtures_ ? MixtureHomographyAdapter::TransformPoint(
                                  w.mixtures_[frame],
                                  w.row_weights_->RowWeightsBoundChecked(location.y), location)
                            : HomographyAdapter::TransformPoint(w.homographies_[frame], location);
        if (model.x < 0 || model.y < 0 || model.x >= w.original_width_ - 1 ||
            model.y >= w.original_height_ - 1) {
          continue;
        }
        const Vector2f residual = location + Vector2f{feature.dx(), feature.dy()} - model;
        const int track_length = track_info_ ? track_info_->TrackLength(feature) : 0;
        if (residual.Norm2() < threshold * threshold && track_length >= min_track_length_) {
          locations.push_back(location / w.downsample_factor_);
          values.push_back(residual / w.downsample_factor_);
        }
      }
    }
    cvx::Mat& map = (*maps_)[frame];
    if (locations.empty()) {
      map.setTo(cvx::Scalar::all(0));
    } else {
      filter_->InterpolateScatteredData(locations, values, w.options_.feature_weight(),
                                        w.map_margin_, nullptr, &map);
    }
  }

  const WobbleSuppression* wobble_;
  const std::vector<const RegionFlowFeatureList*>* feature_lists_;
  const LongFeatureInfo* track_info_;
  const int min_track_length_;
  std::vector<cvx::Mat>* maps_;
  std::unique_ptr<PushPullFiltering> filter_;
};

void WobbleSuppression::ComputeDisplacementMaps(
    const std::vector<const RegionFlowFeatureList*>& feature_lists) {
  LongFeatureInfo track_info;
  bool has_tracks = false;
  for (const RegionFlowFeatureList* list : feature_lists) {
    if (list && list->feature_size() > 0 && list->long_tracks()) {
      track_info.AddFeatures(*list);
      has_tracks = true;
    }
  }
  for (size_t i = 0; i < feature_lists.size(); ++i) {
    displacement_maps_.emplace_back(height_ + 2 * map_border_, width_ + 2 * map_border_, CV_32FC3);
  }
  ParallelFor(0, feature_lists.size(), 4,
              DisplacementMapComputation(this, &feature_lists, has_tracks ? &track_info : nullptr,
                                         &displacement_maps_));
}

Homography WobbleSuppression::CameraAt(int c, Vector2f point) const {
  if (!use_mixtures_) return homographies_[c];
  return MixtureHomographyAdapter::ToBaseModel(mixtures_[c],
                                               row_weights_->RowWeightsBoundChecked(point.y));
}

bool WobbleSuppression::LookUpDisplacement(int c, Vector2f position, Vector2f* displacement) const {
  const Vector2f s = position * inv_downsample_factor_ + Vector2f{0.5f, 0.5f};
  if (s.x < 1 - map_margin_ || s.y < 1 - map_margin_ || s.x >= map_margin_ + width_ - 2 ||
      s.y >= map_margin_ + height_ - 2) {
    return false;
  }
  const float* value = displacement_maps_[c].ptr<float>(static_cast<int>(s.y) + map_border_,
                                                        static_cast<int>(s.x) + map_border_);
  *displacement = {value[0], value[1]};
  return true;
}

Vector2f WobbleSuppression::InverseWarpPoint(Vector2f point, int c) const {
  Vector2f q = point;
  Vector2f d;
  if (options_.enable_displacements() && LookUpDisplacement(c, q, &d)) {
    q = point - d * downsample_factor_;
    Vector2f d1;
    if (options_.refine_displacement_lookup() && LookUpDisplacement(c, q, &d1)) {
      const Vector2f middle = (q + d1 * downsample_factor_ + point) * 0.5f;
      Vector2f d2;
      if (LookUpDisplacement(c, middle, &d2)) q = middle - d2 * downsample_factor_;
    }
  }
  Homography inverse;
  if (use_mixtures_) {
    bool success;
    inverse = HomographyAdapter::InvertChecked(CameraAt(c, q), &success);
    if (!success) LOG(ERROR) << "Mixture model not invertible. Using identity transform.";
  } else {
    inverse = inverse_homographies_[c];
  }
  q = HomographyAdapter::TransformPoint(inverse, q);
  return AffineAdapter::TransformPoint(residual_affines_[c], q);
}

Vector2f WobbleSuppression::WarpPoint(Vector2f point, int c) const {
  Vector2f b = AffineAdapter::TransformPoint(inverse_residual_affines_[c + 1], point);
  b = use_mixtures_ ? MixtureHomographyAdapter::TransformPoint(
                          mixtures_[c + 1], row_weights_->RowWeightsBoundChecked(b.y), b)
                    : HomographyAdapter::TransformPoint(homographies_[c + 1], b);
  Vector2f d;
  if (options_.enable_displacements() && LookUpDisplacement(c + 1, b, &d)) {
    b += d * downsample_factor_;
  }
  return b;
}

namespace {

// The test points of the key-frame search carried into a frame that lies between two key frames:
// forward from the key frame before through InverseWarpPoint and, when bidirectional, back from
// the key frame after through WarpPoint, blended by the frame's place between the two. A pass asks
// for its frames in increasing order, so the forward chains go on from the frame before and the
// backward chains of a key frame are made once. Each step is the one that carrying a point from
// its key frame takes, so the points are the same, but a pass costs one step per frame and point
// rather than the distance to both key frames, which grows with the clip.
class KeyFrameProbe {
 public:
  KeyFrameProbe(const WobbleSuppression& wobble, const std::vector<AffineModel>& crop_affines,
                const std::vector<Vector2f>& points, bool bidirectional)
      : wobble_(wobble),
        crop_affines_(crop_affines),
        points_(points),
        bidirectional_(bidirectional),
        carried_(points.size()) {}

  // The points carried into `frame`, for key_before < frame < key_after.
  const std::vector<Vector2f>& Carry(int frame, int key_before, int key_after) {
    CarryForward(frame, key_before);
    if (!bidirectional_) return forward_;
    CarryBackward(frame, key_after);
    const float alpha = static_cast<float>(frame - key_before) / (key_after - key_before);
    const size_t count = points_.size();
    const Vector2f* backward = &backward_[(frame - backward_first_) * count];
    for (size_t j = 0; j < count; ++j) {
      carried_[j] = forward_[j] * (1 - alpha) + backward[j] * alpha;
    }
    return carried_;
  }

 private:
  std::vector<Vector2f> AtKeyFrame(int key) const {
    std::vector<Vector2f> mapped;
    mapped.reserve(points_.size());
    for (const Vector2f& point : points_) {
      mapped.push_back(AffineAdapter::TransformPoint(crop_affines_[key], point));
    }
    return mapped;
  }

  void CarryForward(int frame, int key_before) {
    if (forward_key_ != key_before || forward_frame_ >= frame) {
      forward_ = AtKeyFrame(key_before);
      forward_key_ = forward_frame_ = key_before;
    }
    while (forward_frame_ < frame) {
      ++forward_frame_;
      for (Vector2f& point : forward_) point = wobble_.InverseWarpPoint(point, forward_frame_);
    }
  }

  // Keeps the points of every frame from `frame` up to the key frame, frame by frame.
  void CarryBackward(int frame, int key_after) {
    if (backward_key_ == key_after && backward_first_ <= frame) return;
    const size_t count = points_.size();
    backward_key_ = key_after;
    backward_first_ = frame;
    backward_.resize((key_after - frame) * count);
    std::vector<Vector2f> chain = AtKeyFrame(key_after);
    for (int i = key_after - 1; i >= frame; --i) {
      for (size_t j = 0; j < count; ++j) {
        chain[j] = wobble_.WarpPoint(chain[j], i);
        backward_[(i - frame) * count + j] = chain[j];
      }
    }
  }

  const WobbleSuppression& wobble_;
  const std::vector<AffineModel>& crop_affines_;
  const std::vector<Vector2f>& points_;
  const bool bidirectional_;
  int forward_key_ = -1;
  int forward_frame_ = -1;
  std::vector<Vector2f> forward_;
  int backward_key_ = -1;
  int backward_first_ = -1;
  std::vector<Vector2f> backward_;
  std::vector<Vector2f> carried_;
};

}  // namespace

void WobbleSuppression::ComputeKeyFrames(const std::vector<CropTransform>& crop_transforms) {
  const int num_frames = crop_transforms.size();
  const int w = original_width_;
  const int h = original_height_;
  const int spacing = options_.grid_spacing();

  // The frame's corners and, with displacements, points along its edges, in the crop window.
  std::vector<Vector2f> test_points = {{0, 0},
                                       {0, static_cast<float>(h - 1)},
                                       {static_cast<float>(w - 1), 0},
                                       {static_cast<float>(w - 1), static_cast<float>(h - 1)}};
  if (options_.enable_displacements()) {
    const int rows = static_cast<int>(std::ceil(static_cast<float>(h) / spacing)) + 1;
    const int cols = static_cast<int>(std::ceil(static_cast<float>(w) / spacing)) + 1;
    for (int i = 1; i <= rows - 2; ++i) {
      const float y = std::min(spacing * i, h - 1);
      test_points.push_back({0, y});
      test_points.push_back({static_cast<float>(w - 1), y});
    }
    for (int i = 1; i <= cols - 2; ++i) {
      const float x = std::min(spacing * i, w - 1);
      test_points.push_back({x, 0});
      test_points.push_back({x, static_cast<float>(h - 1)});
    }
  }
  for (Vector2f& point : test_points) point = crop_window_.Map(point);

  key_frames_.clear();
  // Without frames there is no first or last crop transform to read.
  if (num_frames == 0) return;
  if (!crop_transforms.front().clip_boundary() || !crop_transforms.back().clip_boundary()) {
    LOG(ERROR) << "Wobble suppression called with an interval that does not "
               << "fall on clip boundaries! Warping artifacts will occur!"
               << "Adding dummy clip boundaries.";
  }
  for (int i = 0; i < num_frames; ++i) {
    if (i == 0 || i == num_frames - 1 || crop_transforms[i].clip_boundary()) {
      key_frames_.push_back(i);
    }
  }

  const int margin = static_cast<int>(std::hypot(static_cast<double>(w), static_cast<double>(h)) *
                                      options_.key_frame_margin());
  KeyFrameProbe probe(*this, crop_affines_, test_points, options_.bidirectional_warping());
  bool added = true;
  while (added) {
    added = false;
    for (int a = 1; a < num_frames; ++a) {
      const auto after = std::lower_bound(key_frames_.begin(), key_frames_.end(), a);
      if (*after == a) continue;
      const int key_before = *(after - 1);
      const int key_after = *after;
      for (const Vector2f& carried : probe.Carry(a, key_before, key_after)) {
        if (carried.x < -margin || carried.y < -margin || carried.x > w - 1 + margin ||
            carried.y > h - 1 + margin) {
          key_frames_.insert(after, a);
          LOG(INFO) << "Adding " << a << " as key-frame.";
          added = true;
          break;
        }
      }
    }
  }

  if (!options_.skip_virtual_frame_key_frame() && key_frames_.size() >= 3 &&
      crop_transforms.back().virtual_frame()) {
    CHECK_WITH_TEXT(key_frames_.back() == static_cast<int>(crop_transforms.size()) - 1,
                    "key_frames_.back() == crop_transforms.size() - 1");
    if (num_frames > 2 && !IsKeyFrame(num_frames - 2)) {
      LOG(INFO) << "Adding frame before last frame (virtual) as keyframe";
      key_frames_.insert(key_frames_.end() - 1, num_frames - 2);
    }
  }
}

bool WobbleSuppression::WarpsBidirectionally() const {
  if (options_.bidirectional_warping()) return true;
  if (key_frames_.size() < 3) return false;
  LOG(WARNING) << "Key-frames inserted, falling back to bidirectional warp.";
  return true;
}

void WobbleSuppression::ComputeCropHomographies() {
  const int num_frames = crop_affines_.size();
  CHECK_EQ(key_frames_.front(), 0);
  CHECK_EQ(key_frames_.back(), num_frames - 1);
  crop_homographies_.assign(num_frames, Homography());
  for (int k : key_frames_) crop_homographies_[k] = HomographyAdapter::From(crop_affines_[k]);
  const bool bidirectional = WarpsBidirectionally();
  for (size_t pair = 0; pair + 1 < key_frames_.size(); ++pair) {
    const int k0 = key_frames_[pair];
    const int k1 = key_frames_[pair + 1];
    for (int j = k0 + 1; j < k1; ++j) {
      crop_homographies_[j] =
          HomographyAdapter::Compose3(HomographyAdapter::From(residual_affines_[j]),
                                      inverse_homographies_[j], crop_homographies_[j - 1]);
    }
    if (!bidirectional) continue;
    Homography backward = crop_homographies_[k1];
    for (int i = k1 - 1; i > k0; --i) {
      backward = HomographyAdapter::Compose3(
          homographies_[i + 1], HomographyAdapter::From(inverse_residual_affines_[i + 1]),
          backward);
      const float f = static_cast<float>(i - k0) / (k1 - k0);
      crop_homographies_[i] = HomographyAdapter::Blend(crop_homographies_[i], backward, f);
    }
  }
}

void WobbleSuppression::ComputeWarpGrids() {
  const int num_frames = crop_affines_.size();
  // Without frames there are no key frames to check and no grid to compute.
  if (num_frames == 0) return;
  CHECK_EQ(key_frames_.front(), 0);
  CHECK_EQ(key_frames_.back(), num_frames - 1);
  if (output_width_ == 0 || output_height_ == 0) {
    LOG(WARNING) << "Not computing any grids. Returning!";
    return;
  }
  const size_t warp_grid_size = warp_grid_.verts.size();
  CHECK_WITH_TEXT(warp_grid_size > 0, "warp_grid_size > 0");

  // Output vertices in input-frame pixels of the crop window.
  std::vector<Vector2f> window_points;
  for (const Vector2f& vertex : warp_grid_.verts) {
    window_points.push_back(crop_window_.Map({vertex.x * original_width_ / output_width_,
                                              vertex.y * original_height_ / output_height_}));
  }

  transformed_warp_grids_.assign(num_frames, warp_grid_);
  for (int k : key_frames_) {
    for (size_t u = 0; u < warp_grid_size; ++u) {
      transformed_warp_grids_[k].verts[u] =
          AffineAdapter::TransformPoint(crop_affines_[k], window_points[u]);
    }
  }
  const bool bidirectional = WarpsBidirectionally();
  for (size_t pair = 0; pair + 1 < key_frames_.size(); ++pair) {
    const int k0 = key_frames_[pair];
    const int k1 = key_frames_[pair + 1];
    if (k1 - k0 < 2) continue;
    if (options_.use_crop_homographies()) {
      for (int l = k0 + 1; l < k1; ++l) {
        for (size_t u = 0; u < warp_grid_size; ++u) {
          transformed_warp_grids_[l].verts[u] =
              HomographyAdapter::TransformPoint(crop_homographies_[l], window_points[u]);
        }
      }
      continue;
    }
    for (int f = k0 + 1; f < k1; ++f) {
      CHECK_EQ(warp_grid_size, transformed_warp_grids_[f - 1].verts.size());
      CHECK_EQ(warp_grid_size, transformed_warp_grids_[f].verts.size());
      for (size_t u = 0; u < warp_grid_size; ++u) {
        transformed_warp_grids_[f].verts[u] =
            InverseWarpPoint(transformed_warp_grids_[f - 1].verts[u], f);
      }
    }
    if (!bidirectional) continue;
    std::vector<Vector2f> backward = transformed_warp_grids_[k1].verts;
    for (int j = k1 - 1; j > k0; --j) {
      CHECK_EQ(warp_grid_size, transformed_warp_grids_[j].verts.size());
      const float alpha = static_cast<float>(j - k0) / (k1 - k0);
      for (size_t u = 0; u < warp_grid_size; ++u) {
        backward[u] = WarpPoint(backward[u], j);
        Vector2f& vertex = transformed_warp_grids_[j].verts[u];
        vertex = vertex * (1 - alpha) + backward[u] * alpha;
      }
    }
  }

  for (WarpGrid& grid : transformed_warp_grids_) {
    if (options_.clamp_grid_to_frame()) {
      ClampWarpGrid(2, 2, original_height_ - 3, original_width_ - 3, &grid);
    }
    ExtendWarpGridBorder(&grid);
  }
}

const WarpGrid& WobbleSuppression::GetMappingGrid(int frame_num) const {
  CHECK(!options_.use_crop_homographies());
  CHECK_GE(frame_num, 0);
  CHECK_WITH_TEXT(frame_num < static_cast<int>(transformed_warp_grids_.size()),
                  "frame_num < transformed_warp_grids_.size()");
  return transformed_warp_grids_[frame_num];
}

}  // namespace video::stabilization
