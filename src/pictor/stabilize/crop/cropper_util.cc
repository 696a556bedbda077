#include "pictor/stabilize/crop/cropper_util.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "base/logging.h"
#include "pictor/stabilize/motion/models/camera_motion.h"

namespace video::stabilization {

void InitializeWarpGrid(WarpGrid* grid, int width, int height, int spacing) {
  CHECK(grid);
  grid->dim_x = static_cast<int>(std::ceil(static_cast<float>(width - 1) / spacing)) + 1;
  grid->dim_y = static_cast<int>(std::ceil(static_cast<float>(height - 1) / spacing)) + 1;
  grid->spacing = spacing;
  grid->frame_width = width;
  grid->frame_height = height;
  grid->verts.resize(static_cast<size_t>(grid->dim_x) * grid->dim_y);
  for (int i = 0; i < grid->dim_y; ++i) {
    for (int k = 0; k < grid->dim_x; ++k) {
      grid->verts[i * grid->dim_x + k] = {static_cast<float>(std::min(spacing * k, width - 1)),
                                          static_cast<float>(std::min(spacing * i, height - 1))};
    }
  }
}

void ClampWarpGrid(float min_y, float min_x, float max_y, float max_x, WarpGrid* grid) {
  CHECK(grid);
  for (Vector2f& vertex : grid->verts) {
    vertex.x = std::max(min_x, std::min(max_x, vertex.x));
    vertex.y = std::max(min_y, std::min(max_y, vertex.y));
  }
}

namespace {

// The fraction of a cell that a partial last column (row) covers, or 0 when it is a full one.
float PartialCellFraction(int dim, int spacing, int frame_size) {
  if ((frame_size - 1) % spacing == 0) return 0;
  return static_cast<float>((2 - dim) * spacing + frame_size - 1) / spacing;
}

// The point that continues the way from `from` to `to` until it spans a full cell.
Vector2f ExtendBy(Vector2f from, Vector2f to, float fraction) {
  return from + (to - from) / fraction;
}

}  // namespace

void ExtendWarpGridBorder(WarpGrid* grid) {
  CHECK(grid);
  const int dim_x = grid->dim_x;
  const int dim_y = grid->dim_y;
  // A grid of one column or row has no cell to extend: its second-to-last vertex would lie
  // before the grid.
  if (dim_x < 2 || dim_y < 2) return;
  const float fx = PartialCellFraction(dim_x, grid->spacing, grid->frame_width);
  const float fy = PartialCellFraction(dim_y, grid->spacing, grid->frame_height);
  auto vertex = [grid, dim_x](int row, int col) -> Vector2f& {
    return grid->verts[row * dim_x + col];
  };
  if (fx != 0) {
    const int rows = fy != 0 ? dim_y - 1 : dim_y;
    for (int i = 0; i < rows; ++i) {
      vertex(i, dim_x - 1) = ExtendBy(vertex(i, dim_x - 2), vertex(i, dim_x - 1), fx);
    }
  }
  if (fy != 0) {
    const int cols = fx != 0 ? dim_x - 1 : dim_x;
    for (int k = 0; k < cols; ++k) {
      vertex(dim_y - 1, k) = ExtendBy(vertex(dim_y - 2, k), vertex(dim_y - 1, k), fy);
    }
  }
  if (fx != 0 && fy != 0) {
    // The corner: first along the column through the partial top edge, then along its row.
    const Vector2f above = vertex(dim_y - 2, dim_x - 1);
    const Vector2f diagonal = vertex(dim_y - 2, dim_x - 2);
    const Vector2f left = vertex(dim_y - 1, dim_x - 2);
    const Vector2f top = diagonal * (1 - fx) + above * fx;
    const Vector2f down = ExtendBy(top, vertex(dim_y - 1, dim_x - 1), fy);
    vertex(dim_y - 1, dim_x - 1) = ExtendBy(left, down, fx);
  }
}

namespace {

// The tables of the half conversion, indexed by the sign and the 8-bit exponent of a float.
struct HalfTables {
  std::array<uint16_t, 512> base;
  std::array<uint8_t, 512> shift;

  HalfTables() {
    for (int i = 0; i < 256; ++i) {
      const int e = i - 127;
      uint16_t value;
      uint8_t bits;
      if (e < -24) {  // Too small even for a subnormal: zero.
        value = 0;
        bits = 24;
      } else if (e < -14) {  // Subnormal halves.
        value = static_cast<uint16_t>(0x0400 >> (-e - 14));
        bits = static_cast<uint8_t>(-e - 1);
      } else if (e <= 15) {  // Normal halves.
        value = static_cast<uint16_t>((e + 15) << 10);
        bits = 13;
      } else if (e < 128) {  // Too large: infinity.
        value = 0x7C00;
        bits = 24;
      } else {  // Infinity and NaN keep their mantissa's top bits.
        value = 0x7C00;
        bits = 13;
      }
      base[i] = value;
      base[i | 0x100] = value | 0x8000;
      shift[i] = bits;
      shift[i | 0x100] = bits;
    }
  }
};

}  // namespace

uint16_t FloatToHalf(float value) {
  static const HalfTables tables;
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  const uint32_t index = (bits >> 23) & 0x1ff;
  const uint32_t mantissa = bits & 0x007fffff;
  const uint32_t shift = tables.shift[index];
  return static_cast<uint16_t>(tables.base[index] + (shift >= 32 ? 0 : mantissa >> shift));
}

void ToCompactWarpGrid(const WarpGrid& grid, CompactWarpGrid* compact) {
  CHECK(compact);
  compact->dim_x = grid.dim_x;
  compact->dim_y = grid.dim_y;
  compact->spacing = grid.spacing;
  compact->frame_width = grid.frame_width;
  compact->frame_height = grid.frame_height;
  compact->extent_scale_x =
      static_cast<float>(grid.frame_width) / static_cast<float>(grid.spacing * grid.dim_x);
  compact->extent_scale_y =
      static_cast<float>(grid.frame_height) / static_cast<float>(grid.spacing * grid.dim_y);
  // Each displacement is divided by the frame size. A product with the float reciprocal may differ
  // in the float's last bit, which the truncation to half precision drops nearly always.
  compact->displacements.clear();
  compact->displacements.reserve(grid.verts.size() * 2);
  for (int i = 0; i < grid.dim_y; ++i) {
    for (int k = 0; k < grid.dim_x; ++k) {
      const Vector2f vertex = grid.verts[i * grid.dim_x + k];
      compact->displacements.push_back(
          FloatToHalf((vertex.x - k * grid.spacing) / grid.frame_width));
      compact->displacements.push_back(
          FloatToHalf((vertex.y - i * grid.spacing) / grid.frame_height));
    }
  }
}

CenteredCrop::CenteredCrop(float crop_scale_x, float crop_scale_y, int width, int height)
    : scale_x(crop_scale_x), scale_y(crop_scale_y), width(width), height(height) {
  CHECK_GT(crop_scale_x, 0);
  CHECK_GT(crop_scale_y, 0);
  inv_scale_x = 1 / scale_x;
  inv_scale_y = 1 / scale_y;
  offset_x = width * (1 - scale_x) / 2;
  offset_y = height * (1 - scale_y) / 2;
}

AffineModel CenteredCropToAffine(const CenteredCrop& crop) {
  return AffineAdapter::FromParameters((1 - crop.scale_x) * crop.width * 0.5f,
                                       (1 - crop.scale_y) * crop.height * 0.5f, crop.scale_x, 0, 0,
                                       crop.scale_y);
}

AffineModel CenteredCropToAffineInverse(const CenteredCrop& crop) {
  return AffineAdapter::FromParameters(
      -((1 - crop.scale_x) * crop.width * 0.5f) * crop.inv_scale_x,
      -((1 - crop.scale_y) * crop.height * 0.5f) * crop.inv_scale_y, crop.inv_scale_x, 0, 0,
      crop.inv_scale_y);
}

void GetLowerParamCameraModels(const CameraMotionRefs& motions, const CropModelOptions& options,
                               std::vector<AffineModel>* camera_lower) {
  CHECK_NOTNULL(camera_lower);
  for (const CameraMotion& motion : motions) {
    switch (options.lower_param_camera_model()) {
      case CropModelOptions::TRANSLATION:
        CHECK_WITH_TEXT(motion.has_translation(), "motion->get().has_translation()")
            << "Translation requested in CropperOptions but not present.";
        camera_lower->push_back(AffineAdapter::From(motion.translation()));
        break;
      case CropModelOptions::LINEAR_SIMILARITY:
        CHECK_WITH_TEXT(motion.has_linear_similarity(), "motion->get().has_linear_similarity()")
            << "LinearSimilarity requested in CropperOptions but not present.";
        camera_lower->push_back(AffineAdapter::From(motion.linear_similarity()));
        break;
      case CropModelOptions::AFFINE:
        CHECK_WITH_TEXT(motion.has_affine(), "motion->get().has_affine()")
            << "Affine requested in CropperOptions but not present.";
        camera_lower->push_back(motion.affine());
        break;
    }
  }
}

bool GetHigherParamCameraModels(const CameraMotionRefs& motions, const CropModelOptions& options,
                                std::vector<Homography>* camera_higher,
                                CameraMixtures* camera_mixture) {
  CHECK_NOTNULL(camera_higher);
  CHECK_NOTNULL(camera_mixture);
  camera_mixture->row_sigma = -1;
  bool use_mixtures = false;
  int num_mixture_models = 0;
  for (const CameraMotion& motion : motions) {
    if (options.higher_param_camera_model() == CropModelOptions::HOMOGRAPHY) {
      CHECK_WITH_TEXT(motion.has_homography(), "motion->get().has_homography()")
          << "Homography requested in CropperOptions, but not present.";
      camera_higher->push_back(motion.homography());
      continue;
    }
    CHECK_WITH_TEXT(motion.has_mixture_homography(), "motion->get().has_mixture_homography()")
        << "Mixture Homography requested in CropperOptions, but not present.";
    CHECK_WITH_TEXT(motion.has_homography(), "motion->get().has_homography()")
        << "Homography required as fallback for mixtures.";
    camera_higher->push_back(motion.homography());
    camera_mixture->homography.push_back(motion.mixture_homography());
    if (camera_mixture->row_sigma < 0) {
      CHECK_WITH_TEXT(motion.mixture_row_sigma() > 0, "motion->get().mixture_row_sigma() > 0");
      camera_mixture->row_sigma = motion.mixture_row_sigma();
      num_mixture_models = motion.mixture_homography().model_size();
    } else {
      CHECK_WITH_TEXT(camera_mixture->row_sigma == motion.mixture_row_sigma(),
                      "camera_mixture->row_sigma == motion->get().mixture_row_sigma()")
          << "Only camera motions with uniform mixture sigma are currently supported.";
      CHECK_WITH_TEXT(num_mixture_models == motion.mixture_homography().model_size(),
                      "num_mixture_models == motion->get().mixture_homography().model_size()")
          << "Only camera motions with same number of mixtures are currently supported.";
    }
    if (motion.type() == CameraMotion::VALID) {
      use_mixtures = motion.mixture_spectrum_index() >= 0;
    }
  }
  return use_mixtures;
}

CropLengthRecommendation::CropLengthRecommendation(const CropLengthRecommendationOptions& options,
                                                   const CropModelOptions& crop_model_options,
                                                   int frame_width, int frame_height,
                                                   float crop_scale_x, float crop_scale_y)
    : options_(options),
      crop_model_options_(crop_model_options),
      frame_width_(frame_width),
      frame_height_(frame_height),
      crop_scale_x_(crop_scale_x),
      crop_scale_y_(crop_scale_y) {}

CropLengthRecommendation::~CropLengthRecommendation() = default;

std::vector<int> CropLengthRecommendation::ComputeKeyframes(
    const std::vector<CameraMotion>& camera_motions,
    const std::vector<AffineModel>& crop_transforms) {
  const CameraMotionRefs motions(camera_motions.begin(), camera_motions.end());
  const AffineModelRefs crops(crop_transforms.begin(), crop_transforms.end());
  return ComputeKeyframes(motions, crops);
}

std::vector<int> CropLengthRecommendation::ComputeKeyframes(
    const CameraMotionRefs& camera_motions, const AffineModelRefs& crop_transforms) {
  CHECK_EQ(camera_motions.size(), crop_transforms.size());
  std::vector<int> keyframes;
  int start = 0;
  int remaining_frames = camera_motions.size();
  int best_crop_interval = 0;
  while (remaining_frames > std::max(best_crop_interval, options_.min_interval())) {
    const size_t search_end = start + std::min(remaining_frames, options_.max_interval());
    CHECK_LE(search_end, camera_motions.size());
    const CameraMotionRefs motions(camera_motions.begin() + start,
                                   camera_motions.begin() + search_end);
    const AffineModelRefs crops(crop_transforms.begin() + start,
                                crop_transforms.begin() + search_end);
    best_crop_interval = BestCropInterval(motions, crops);
    CHECK_GT(best_crop_interval, 0) << "Next keyframe should increment by at least one frame.";
    CHECK_LT(best_crop_interval, remaining_frames)
        << "Next keyframe should be from among remaining frames.";
    start += best_crop_interval;
    remaining_frames -= best_crop_interval;
    keyframes.push_back(start);
  }
  return keyframes;
}

namespace {

// The four ways in which an accumulated homography departs from a similarity: its two projective
// entries, the unequal length of its columns and their skew, each squared.
std::array<float, 4> HomographyDistortion(const Homography& h) {
  const Vector2f c0{h.h_00(), h.h_10()};
  const Vector2f c1{h.h_01(), h.h_11()};
  const float l0 = c0.Norm() + 1e-6f;
  const Vector2f u0 = c0 / l0;
  const float v = u0.x * c1.x + u0.y * c1.y;
  const Vector2f c1_orthogonal = c1 - u0 * v;
  const float l1 = c1_orthogonal.Norm() + 1e-6f;
  const Vector2f u1 = c1_orthogonal / l1;
  if (std::abs(u1.x * u0.x + u1.y * u0.y) > 1e-4f) {
    LOG(WARNING) << "Recovered vectors are not orthogonal.";
  }
  const float aspect = 1 - l0 / l1;
  return {h.h_20() * h.h_20(), h.h_21() * h.h_21(), aspect * aspect, v * v};
}

template <typename Model>
Model InvertOrIdentity(const Model& model) {
  bool success;
  const Model inverse = ModelAdapter<Model>::InvertChecked(model, &success);
  if (!success) LOG(WARNING) << "Model not invertible. Returning identity.";
  return inverse;
}

}  // namespace

int CropLengthRecommendation::BestCropInterval(const CameraMotionRefs& motions,
                                               const AffineModelRefs& crops) {
  const int num_frames = motions.size();
  CHECK_WITH_TEXT(num_frames == static_cast<int>(crops.size()),
                  "num_frames == crop_transform_end - crop_transform_begin");
  if (num_frames <= 2) return num_frames - 1;
  if (options_.use_max_interval()) return std::min(num_frames - 1, options_.max_interval());

  int search_start = 0;
  int search_end = 0;
  ComputeSearchRange(motions, crops, &search_start, &search_end);
  if (search_end < options_.min_search_end()) return search_end - 1;

  // How far the camera's own path departs from a similarity at every frame of the range.
  std::vector<std::array<float, 4>> distortions(1, {0, 0, 0, 0});
  Homography accumulated;
  for (int j = 1; j < search_end; ++j) {
    accumulated = HomographyAdapter::Compose(accumulated, motions[j].get().homography());
    distortions.push_back(HomographyDistortion(accumulated));
  }
  CHECK_WITH_TEXT(search_end == static_cast<int>(distortions.size()),
                  "search_end == num_distortions");
  std::array<double, 4> means{};
  for (const auto& measures : distortions) {
    for (int k = 0; k < 4; ++k) means[k] += measures[k];
  }
  for (double& mean : means) mean /= search_end;

  // The frame whose distortion is least unusual, a later frame winning ties.
  float best_score = 0;
  int max_idx = 0;
  for (int t = search_start; t < search_end; ++t) {
    float score = 1;
    for (int k = 0; k < 4; ++k) {
      score *= std::exp(-0.5 * distortions[t][k] / (static_cast<float>(means[k]) + 1e-6));
    }
    if (score >= best_score) {
      best_score = score;
      max_idx = t;
    }
  }
  CHECK_NE(max_idx, 0);
  return max_idx;
}

// The table is kept while it would be built alike: its sigma is the row sigma times the frame
// height, so that is what the row sigma is compared with. (Compared with the row sigma itself, it
// would be rebuilt on every call, to the same values.)
const MixtureRowWeights& CropLengthRecommendation::RowWeightsFor(const CameraMixtures& mixtures) {
  const int num_models = mixtures.homography[0].model_size();
  if (!row_weights_ || row_weights_->NumModels() != num_models ||
      std::abs(mixtures.row_sigma * frame_height_ - row_weights_->Sigma()) > 1e-6f ||
      std::abs(1 - row_weights_->YScale()) > 1e-6f) {
    row_weights_ = std::make_unique<MixtureRowWeights>(
        frame_height_, 10, frame_height_ * mixtures.row_sigma, 1.0f, num_models);
  }
  return *row_weights_;
}

namespace {

// The camera models of the valid frames of a window, and the motion of the crop path between
// frames that the lower-parameter model leaves unexplained: enough to carry a point along the crop
// path and back along the camera's own higher-parameter model.
class CropPathDrift {
 public:
  CropPathDrift(const CameraMotionRefs& motions, const AffineModelRefs& crops,
                const CropModelOptions& options)
      : num_frames_(motions.size()) {
    use_mixtures_ = GetHigherParamCameraModels(motions, options, &camera_higher_, &mixtures_);
    std::vector<AffineModel> camera_lower;
    GetLowerParamCameraModels(motions, options, &camera_lower);
    CHECK_WITH_TEXT(num_frames_ == static_cast<int>(camera_higher_.size()),
                    "num_valid_frames == camera_higher.size()");
    CHECK_WITH_TEXT(num_frames_ == static_cast<int>(camera_lower.size()),
                    "num_valid_frames == camera_lower.size()");
    if (use_mixtures_) {
      CHECK_WITH_TEXT(num_frames_ == static_cast<int>(mixtures_.homography.size()),
                      "num_valid_frames == camera_mixtures.homography.size()");
    }
    inverses_.resize(1);
    residuals_.resize(1);
    for (int j = 1; j < num_frames_; ++j) {
      inverses_.push_back(InvertOrIdentity(camera_higher_[j]));
      residuals_.push_back(
          AffineAdapter::Compose3(crops[j], InvertOrIdentity(crops[j - 1].get()), camera_lower[j]));
    }
  }

  bool use_mixtures() const { return use_mixtures_; }
  const CameraMixtures& mixtures() const { return mixtures_; }
  void set_row_weights(const MixtureRowWeights* row_weights) { row_weights_ = row_weights; }

  // A point of frame j - 1 carried into frame j along the crop path.
  Vector2f Forward(int j, Vector2f point) const {
    Homography inverse = inverses_[j];
    if (use_mixtures_) {
      const Homography blended = MixtureHomographyAdapter::ToBaseModel(
          mixtures_.homography[j], row_weights_->RowWeightsBoundChecked(point.y));
      bool success;
      inverse = HomographyAdapter::InvertChecked(blended, &success);
      if (!success) {
        LOG(WARNING) << "Mixture model not invertible. Using identity transform.";
        return point;
      }
    }
    return AffineAdapter::TransformPoint(residuals_[j],
                                         HomographyAdapter::TransformPoint(inverse, point));
  }

  // A point of frame j carried back to frame 0 by the camera's own model.
  Vector2f Back(int j, Vector2f point) const {
    for (int t = j; t >= 1; --t) {
      point = use_mixtures_ ? MixtureHomographyAdapter::TransformPoint(
                                  mixtures_.homography[t],
                                  row_weights_->RowWeightsBoundChecked(point.y), point)
                            : HomographyAdapter::TransformPoint(camera_higher_[t], point);
    }
    return point;
  }

 private:
  int num_frames_;
  bool use_mixtures_;
  std::vector<Homography> camera_higher_;
  CameraMixtures mixtures_;
  std::vector<Homography> inverses_;
  std::vector<AffineModel> residuals_;
  const MixtureRowWeights* row_weights_ = nullptr;
};

}  // namespace

void CropLengthRecommendation::ComputeSearchRange(const CameraMotionRefs& motions,
                                                  const AffineModelRefs& crops, int* search_start,
                                                  int* search_end) {
  CHECK_NOTNULL(search_start);
  CHECK_NOTNULL(search_end);
  const int num_frames = motions.size();
  CHECK_WITH_TEXT(num_frames == static_cast<int>(crops.size()),
                  "num_frames == crop_transform_end - crop_transform_begin");
  CHECK_GE(num_frames, 3);

  // Frames after the first one whose motion is worse than an unstable homography take no part.
  int num_valid_frames = num_frames;
  for (int j = 1; j < num_frames; ++j) {
    if (motions[j].get().type() > CameraMotion::UNSTABLE_HOMOG) {
      num_valid_frames = j;
      break;
    }
  }
  CropPathDrift path(CameraMotionRefs(motions.begin(), motions.begin() + num_valid_frames),
                     AffineModelRefs(crops.begin(), crops.begin() + num_valid_frames),
                     crop_model_options_);
  if (path.use_mixtures()) path.set_row_weights(&RowWeightsFor(path.mixtures()));
  const LinearSimilarityModel normalization =
      LinearSimilarityAdapter::ScaleByDiagonal(frame_width_, frame_height_);
  const CenteredCrop window(crop_scale_x_, crop_scale_y_, frame_width_, frame_height_);

  // Sixteen points at 1/6 to 4/6 of the window, carried along the crop path and back along the
  // camera's own model; their mean drift, relative to the diagonal, measures how far the two
  // disagree.
  std::vector<Vector2f> samples;
  for (int r = 1; r <= 4; ++r) {
    for (int k = 1; k <= 4; ++k) {
      const Vector2f point{frame_width_ * k / 6.0f * window.scale_x + window.offset_x,
                           frame_height_ * r / 6.0f * window.scale_y + window.offset_y};
      samples.push_back(AffineAdapter::TransformPoint(crops[0], point));
    }
  }
  std::vector<Vector2f> points = samples;
  int start = -1;
  int end = -1;
  float coverage_product = 1;
  for (int j = 1; j < num_valid_frames; ++j) {
    coverage_product *=
        std::sqrt(path.use_mixtures() ? InlierCoverage(motions[j].get(), false) : 1.0f);
    float drift = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      points[i] = path.Forward(j, points[i]);
      const Vector2f back = path.Back(j, points[i]);
      drift += LinearSimilarityAdapter::TransformPoint(normalization, back - samples[i]).Norm();
    }
    drift /= points.size();
    if (start < 0 && drift >= options_.search_start_distortion()) start = j;
    if (drift >= options_.search_end_distortion() ||
        coverage_product < options_.min_accumulated_coverage()) {
      end = j;
      break;
    }
  }

  if (end < 0) end = num_valid_frames;
  end = std::max(end, 2);
  const int fallback_start =
      std::clamp(static_cast<int>(num_frames * options_.default_search_start()), 1, num_frames - 1);
  if (start < 0) start = fallback_start;
  start = std::min({start, fallback_start, end - 1});
  *search_start = start;
  *search_end = end;
  CHECK_GE(*search_start, 1);
  CHECK_GE(*search_end, 2);
  CHECK_LT(*search_start, *search_end);
  CHECK_GE(*search_end - *search_start, 1);
}

}  // namespace video::stabilization
