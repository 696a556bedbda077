#include "pictor/stabilize/motion/estimation/stability.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "pictor/stabilize/motion/models/camera_motion.h"
#include "pictor/stabilize/motion/support/statistics.h"

namespace video::stabilization {
namespace {

using Options = MotionEstimationOptions;

constexpr float kMinDeterminant = 0.01f;

// False for NaN, so that a model that holds NaN never passes for stable.
bool IsWithin(float value, float lower, float upper) { return lower <= value && value <= upper; }

bool IsSingular(const CameraMotion& motion) {
  return HasFlag(motion, CameraMotion::FLAG_SINGULAR_ESTIMATION);
}

// Each of the next four returns whether the model stands, and demotes the motion if it does not.

bool CheckTranslation(const EstimationContext& context, const FlowFrame& flow,
                      CameraMotion* motion) {
  if (IsStableTranslation(context, motion->translation(), motion->translation_variance(), flow)) {
    CHECK_WITH_TEXT(!IsSingular(*motion),
                    "0 == camera_motion->flags() & CameraMotion::FLAG_SINGULAR_ESTIMATION");
    return true;
  }
  ResetMotionModels(context.options, motion);
  return false;
}

bool CheckSimilarity(const EstimationContext& context, const FlowFrame& flow,
                     CameraMotion* motion) {
  const int num_inliers = RoundToInt(flow.size() * motion->similarity_inlier_ratio());
  const bool stable = !IsSingular(*motion) &&
                      IsStableSimilarity(context, motion->linear_similarity(), flow, num_inliers);
  if (!stable) ResetToTranslation(motion->translation(), motion);
  return stable;
}

bool CheckHomography(const EstimationContext& context, CameraMotion* motion) {
  const bool stable =
      !IsSingular(*motion) &&
      IsStableHomography(context, motion->homography(), motion->average_homography_error(),
                         motion->homography_inlier_coverage());
  if (!stable) ResetToSimilarity(motion->linear_similarity(), motion);
  return stable;
}

// A mixture can explain a frame that the simpler models could not, and then makes it valid again.
bool CheckMixture(const EstimationContext& context, CameraMotion* motion) {
  const auto& coverage = motion->mixture_inlier_coverage();
  if (!IsSingular(*motion) &&
      IsStableMixture(context, context.options.mixture_homography_bounds().min_inlier_coverage(),
                      {coverage.begin(), coverage.end()})) {
    motion->set_overridden_type(motion->type());
    motion->set_type(CameraMotion::VALID);
    motion->set_mixture_spectrum_index(0);
    return true;
  }

  switch (motion->type()) {
    case CameraMotion::VALID:
      ResetToHomography(motion->homography(), true, motion);
      break;
    case CameraMotion::UNSTABLE_SIM:
      ResetToSimilarity(motion->linear_similarity(), motion);
      break;
    case CameraMotion::UNSTABLE:
      ResetToTranslation(motion->translation(), motion);
      break;
    default:
      LOG(FATAL) << "Unexpected CameraMotion::Type: " << motion->type();
  }
  motion->set_rolling_shutter_guess(-1);
  motion->clear_mixture_homography_spectrum();
  return false;
}

}  // namespace

void ResetMotionModels(const Options& options, CameraMotion* motion) {
  motion->clear_translation();
  motion->clear_similarity();
  motion->clear_linear_similarity();
  motion->clear_affine();
  motion->clear_homography();
  motion->clear_mixture_homography();
  motion->clear_mixture_homography_spectrum();

  motion->mutable_translation();
  if (options.estimate_similarity()) motion->mutable_similarity();
  if (options.linear_similarity_estimation() != Options::ESTIMATION_LS_NONE) {
    motion->mutable_linear_similarity();
  }
  if (options.affine_estimation() != Options::ESTIMATION_NONE) motion->mutable_affine();
  if (options.homography_estimation() != Options::ESTIMATION_NONE) motion->mutable_homography();
  if (options.mix_homography_estimation() != Options::ESTIMATION_NONE) {
    for (int i = 0; i < options.num_mixtures(); ++i) {
      motion->mutable_mixture_homography()->add_model();
    }
    motion->set_mixture_row_sigma(options.mixture_row_sigma());
  }
  motion->set_type(CameraMotion::INVALID);
}

bool IsStableTranslation(const EstimationContext& context, const TranslationModel& translation,
                         float variance, const FlowFrame& frame) {
  if (context.options.check_only_degeneracy()) return true;
  const Options::TranslationBounds& bounds = context.options.translation_bounds();
  if (frame.size() < bounds.min_features()) return false;

  const float deviation = std::sqrt(variance) / context.diagonal;
  const bool is_large = Vector2f{translation.dx(), translation.dy()}.Norm() >=
                        bounds.frac_max_motion_magnitude() * context.diagonal;
  if (is_large && deviation >= bounds.max_motion_stdev_large_motion()) return false;
  return deviation < bounds.max_motion_stdev();
}

bool IsStableSimilarity(const EstimationContext& context, const LinearSimilarityModel& model,
                        const FlowFrame& frame, int num_inliers) {
  if (context.options.check_only_degeneracy()) {
    return Vector2f{model.a(), model.b()}.Norm2() > kMinDeterminant;
  }
  const Options::SimilarityBounds& bounds = context.options.similarity_bounds();
  return !(bounds.only_stable_input() && frame.unstable) &&
         IsWithin(model.a(), bounds.lower_scale(), bounds.upper_scale()) &&
         std::abs(model.b()) <= bounds.limit_rotation() &&  // false for NaN, as IsWithin
         num_inliers >= bounds.min_inliers() &&
         num_inliers >= frame.size() * bounds.min_inlier_fraction();
}

bool IsStableHomography(const EstimationContext& context, const Homography& model, float error,
                        float coverage) {
  if (context.options.check_only_degeneracy()) {
    return HomographyAdapter::Determinant(model) > kMinDeterminant;
  }
  const Options::HomographyBounds& bounds = context.options.homography_bounds();
  const auto both_within = [](float a, float b, float lower, float upper) {
    return IsWithin(a, lower, upper) && IsWithin(b, lower, upper);
  };
  const float rotation = bounds.limit_rotation();
  const float perspective = bounds.limit_perspective();
  const float max_error = std::max(bounds.registration_threshold(),
                                   bounds.frac_registration_threshold() * context.diagonal);
  return both_within(model.h_00(), model.h_11(), bounds.lower_scale(), bounds.upper_scale()) &&
         both_within(model.h_01(), model.h_10(), -rotation, rotation) &&
         both_within(model.h_20(), model.h_21(), -perspective, perspective) &&
         (error <= max_error || coverage > bounds.min_inlier_coverage());
}

bool IsStableMixture(const EstimationContext& context, float min_coverage,
                     const std::vector<float>& coverage) {
  if (context.options.check_only_degeneracy()) return true;
  const Options::MixtureHomographyBounds& bounds = context.options.mixture_homography_bounds();
  const auto too_long = [](int run, int limit) { return run > 0 && run >= limit; };

  int uncovered_run = 0;
  int empty_run = 0;
  for (int band = 0; band < coverage.size(); ++band) {
    // At the top of the frame, nothing holds the bands from above: one fewer is tolerated.
    const int penalty = uncovered_run == band ? 1 : 0;
    const bool covered = coverage[band] > min_coverage;
    const bool has_features = coverage[band] > 0;
    if (covered && too_long(uncovered_run, bounds.max_adjacent_outlier_blocks() - penalty)) {
      return false;
    }
    if (has_features && too_long(empty_run, bounds.max_adjacent_empty_blocks() - penalty)) {
      return false;
    }
    uncovered_run = covered ? 0 : uncovered_run + 1;
    empty_run = has_features ? 0 : empty_run + 1;
  }
  return !too_long(uncovered_run, bounds.max_adjacent_outlier_blocks()) &&
         !too_long(empty_run, bounds.max_adjacent_empty_blocks());
}

void CheckModelStability(const EstimationContext& context,
                         const EstimateModelOptions& model_options, ClipFrame* frame) {
  CameraMotion* motion = &frame->motion;
  if (!model_options.Includes(*motion)) return;
  bool stable = true;
  switch (model_options.type) {
    case MOTION_AVERAGE_MAGNITUDE:
      LOG(WARNING) << "Nothing to check for requested model type.";
      break;
    case MOTION_TRANSLATION:
      stable = CheckTranslation(context, frame->flow, motion);
      break;
    case MOTION_LINEAR_SIMILARITY:
      stable = CheckSimilarity(context, frame->flow, motion);
      break;
    case MOTION_AFFINE:
      break;
    case MOTION_HOMOGRAPHY:
      stable = CheckHomography(context, motion);
      break;
    case MOTION_MIXTURE_HOMOGRAPHY:
      stable = CheckMixture(context, motion);
      break;
  }
  if (!stable) frame->RestoreWeights();
}

void DetectTranslationJumps(const EstimationContext& context, std::vector<CameraMotion>* motions) {
  // Lengths are fractions of the diagonal.
  constexpr int kRadius = 6;
  constexpr float kStill = 3e-4f;
  constexpr float kMinReference = 0.001f;
  const float max_ratio = context.options.translation_bounds().max_acceleration();

  // The translation mapped into the normalised domain, then measured.
  const float scale = context.normalization_transform.a();
  std::vector<float> magnitudes;
  for (const CameraMotion& motion : *motions) {
    const Vector2f shift{motion.translation().dx(), motion.translation().dy()};
    magnitudes.push_back((shift * scale).Norm());
  }

  const int count = magnitudes.size();
  for (int frame = 0; frame < count; ++frame) {
    std::vector<float> moving;
    for (int i = std::max(frame - kRadius, 0); i <= std::min(frame + kRadius, count - 1); ++i) {
      if (magnitudes[i] > kStill) moving.push_back(magnitudes[i]);
    }
    const float reference =
        std::max(kMinReference, moving.empty() ? 0 : SelectRank(&moving, moving.size() / 3));
    const float own = magnitudes[frame];
    if (own > max_ratio * reference || (own > kStill && reference > max_ratio * own)) {
      ResetMotionModels(context.options, &(*motions)[frame]);
    }
  }
}

void DetermineShotBoundaries(const Options::ShotBoundaryOptions& options,
                             const std::vector<RegionFlowFeatureList*>& feature_lists,
                             std::vector<CameraMotion>* camera_motions) {
  CHECK_EQ(feature_lists.size(), camera_motions->size());
  std::vector<CameraMotion>& motions = *camera_motions;
  const int count = motions.size();

  for (int i = 0; i < count; ++i) {
    const float change = feature_lists[i]->visual_consistency();
    const bool looks_the_same = change >= 0 && change < options.motion_consistency_threshold();
    const bool lacks_motion =
        motions[i].type() == CameraMotion::INVALID || feature_lists[i]->feature().empty();
    if (lacks_motion && !looks_the_same) SetFlag(CameraMotion::FLAG_SHOT_BOUNDARY, &motions[i]);
  }

  // A cut shows twice: the difference between frames rises at it, and falls again right after.
  const auto changes = [&](int i) {
    return i == count ||
           feature_lists[i]->visual_consistency() >= options.appearance_consistency_threshold();
  };
  const auto is_boundary = [&](int i) {
    return i >= 0 && i < count && HasFlag(motions[i], CameraMotion::FLAG_SHOT_BOUNDARY);
  };
  for (int i = 0; i < count; ++i) {
    if (changes(i) && changes(i + 1) && !is_boundary(i - 1) && !is_boundary(i + 1)) {
      SetFlag(CameraMotion::FLAG_SHOT_BOUNDARY, &motions[i]);
    }
  }
}

}  // namespace video::stabilization
