#include "pictor/stabilize/motion/estimation/motion_estimation.h"

#include <cmath>

#include "base/logging.h"
#include "pictor/stabilize/motion/estimation/input_weights.h"
#include "pictor/stabilize/motion/estimation/irls_initialization.h"
#include "pictor/stabilize/motion/estimation/joint_tracks.h"
#include "pictor/stabilize/motion/estimation/model_estimators.h"
#include "pictor/stabilize/motion/estimation/overlay_detection.h"
#include "pictor/stabilize/motion/estimation/stability.h"
#include "pictor/stabilize/motion/estimation/weight_smoothing.h"
#include "pictor/stabilize/motion/features/region_flow.h"
#include "pictor/stabilize/motion/models/camera_motion.h"
#include "pictor/stabilize/motion/models/model_geometry.h"
#include "pictor/stabilize/motion/support/measure_time.h"
#include "pictor/stabilize/motion/support/parallel_invoker.h"

namespace video::stabilization {
namespace {

using Options = MotionEstimationOptions;

void ValidateOptions(const Options& options) {
  const bool homography = options.homography_estimation() != Options::ESTIMATION_NONE;
  LOG_IF(FATAL, homography && options.linear_similarity_estimation() == Options::ESTIMATION_LS_NONE)
      << "Invalid MotionEstimationOptions. Homography estimation requires similarity to be "
      << "estimated";
  LOG_IF(FATAL, !homography && options.mix_homography_estimation() != Options::ESTIMATION_NONE)
      << "Invalid MotionEstimationOptions. Mixture homography estimation requires homography to "
      << "be estimated.";
  CHECK_NE(options.estimate_similarity(), true)
      << "Option estimate_similarity is deprecated, use static function "
      << "EstimateSimilarityModelL2 instead.";
  CHECK_NE(options.linear_similarity_estimation(), MotionEstimationOptions::ESTIMATION_LS_L2_RANSAC)
      << "Option ESTIMATION_LS_L2_RANSAC is deprecated, use ESTIMATION_LS_IRLS instead.";
  CHECK_NE(options.linear_similarity_estimation(), MotionEstimationOptions::ESTIMATION_LS_L1)
      << "Option ESTIMATION_LS_L1 is deprecated, use static function EstimateLinearSimilarityL1 "
      << "instead.";
  if (options.estimation_policy() == Options::TEMPORAL_IRLS_MASK) {
    CHECK(options.irls_initialization().activated())
        << "To use dependent_initialization, irls_initialization has to be activated. ";
  }
}

int IrlsIterations(const Options& options, MotionType type) {
  const auto iterations = [&](bool estimated, bool irls) {
    return !estimated ? 0 : irls ? options.irls_rounds() : 1;
  };
  const auto of_mode = [&](Options::EstimationMode mode) {
    return iterations(mode != Options::ESTIMATION_NONE, mode == Options::ESTIMATION_IRLS);
  };
  switch (type) {
    case MOTION_TRANSLATION:
      return iterations(true, options.estimate_translation_irls());
    case MOTION_LINEAR_SIMILARITY:
      return iterations(options.linear_similarity_estimation() != Options::ESTIMATION_LS_NONE,
                        options.linear_similarity_estimation() == Options::ESTIMATION_LS_IRLS);
    case MOTION_AFFINE:
      return of_mode(options.affine_estimation());
    case MOTION_HOMOGRAPHY:
      return of_mode(options.homography_estimation());
    case MOTION_MIXTURE_HOMOGRAPHY:
      return of_mode(options.mix_homography_estimation());
    case MOTION_AVERAGE_MAGNITUDE:
      break;
  }
  LOG(WARNING) << "Called with irls free motion type. Returning zero.";
  return 0;
}

// The prior's share in the iterations from `first` on, of `total` in all. It fades from 1 towards
// `final_alpha`, and the very last iteration has none.
std::vector<float> PriorAlphas(int first, int count, int total, float final_alpha) {
  std::vector<float> alphas;
  for (int i = first; i < first + count; ++i) {
    alphas.push_back(i + 1 == total ? 0 : 1 - static_cast<float>(i) / total * (1 - final_alpha));
  }
  return alphas;
}

}  // namespace

MotionEstimation::MotionEstimation(const Options& options, int frame_width, int frame_height)
    : context_(options, frame_width, frame_height), options_(context_.options) {
  ValidateOptions(options);
  if (options.mix_homography_estimation() != Options::ESTIMATION_NONE) {
    mixture_estimator_.emplace(context_);
  }
  if (options.estimation_policy() == Options::TEMPORAL_IRLS_MASK) irls_mask_.emplace(context_);
  if (options.estimation_policy() == Options::TEMPORAL_LONG_FEATURE_BIAS) {
    feature_bias_.emplace(context_);
  }
}

void MotionEstimation::EstimateMotion(const RegionFlowFrame& region_flow,
                                      const cv::Mat* intensity_frame,
                                      const cv::Mat* prev_intensity_frame,
                                      CameraMotion* camera_motion) {
  CHECK(camera_motion);
  CHECK_WITH_TEXT(!intensity_frame, "intensity_frame == NULL")
      << "Parameter intensity_frame is deprecated, must be NULL.";
  CHECK_WITH_TEXT(!prev_intensity_frame, "prev_intensity_frame == NULL")
      << "Parameter prev_intensity_frame is deprecated, must be NULL.";
  RegionFlowFeatureList list;
  GetRegionFlowFeatureList(region_flow, 0, &list);
  std::vector<RegionFlowFeatureList*> lists = {&list};
  std::vector<CameraMotion> motions;
  EstimateMotions(false, &lists, &motions);
  *camera_motion = motions[0];
}

void MotionEstimation::EstimateMotions(bool smooth_irls_weights,
                                       std::vector<RegionFlowFeatureList*>* feature_lists,
                                       std::vector<CameraMotion>* camera_motions) {
  const std::vector<RegionFlowFeatureList*>& lists = *CHECK_NOTNULL(feature_lists);
  CHECK_NOTNULL(camera_motions)->clear();
  MEASURE_TIME("Estimate motions: " << lists.size());

  ClipData primary;
  for (const RegionFlowFeatureList* list : lists) {
    primary.frames.push_back({context_.Normalize(*list)});
  }
  bool input_weights = options_.use_input_irls_weights();
  if (options_.overlay_detection()) {
    DetectOverlays(context_, input_weights, &primary);
    for (size_t k = 0; k < lists.size(); ++k) {
      SetRegionFlowFeatureIRLSWeights(primary.frames[k].flow.GetWeights(), lists[k]);
    }
    input_weights = true;
  }

  std::vector<ClipData> clips = PrepareClips(lists, input_weights, std::move(primary));
  EstimateAllModels(&clips);

  for (size_t k = 0; k < lists.size(); ++k) {
    ClipFrame& frame = clips[0].frames[k];
    if (options_.output_refined_irls_weights()) OutputWeights(frame.flow, lists[k]);
    if (options_.mark_empty_frames_valid() && frame.flow.size() == 0) {
      frame.motion.set_type(CameraMotion::VALID);
    }
    camera_motions->push_back(std::move(frame.motion));
  }

  if (!options_.check_only_degeneracy()) DetectTranslationJumps(context_, camera_motions);
  if (smooth_irls_weights) SmoothWeights(*camera_motions, lists);
  DetermineShotBoundaries(options_.shot_boundary_options(), lists, camera_motions);
}

std::vector<ClipData> MotionEstimation::PrepareClips(
    const std::vector<RegionFlowFeatureList*>& feature_lists, bool input_weights,
    ClipData primary) const {
  for (size_t k = 0; k < feature_lists.size(); ++k) {
    ClipFrame& frame = primary.frames[k];
    ResetMotionModels(options_, &frame.motion);
    CopyFeatureListDataToCameraMotion(*feature_lists[k], &frame.motion);
    if (frame.flow.size() > 0) frame.motion.set_type(CameraMotion::VALID);
    if (frame.flow.is_duplicated) SetFlag(CameraMotion::FLAG_DUPLICATED, &frame.motion);
  }
  ComputeInputWeights(context_, feature_lists, input_weights, &primary);

  std::vector<ClipData> clips;
  clips.push_back(std::move(primary));
  if (options_.estimation_policy() == Options::JOINT_ALONG_TRACKS) {
    const int num_motion_models = options_.joint_track_estimation().num_motion_models();
    CHECK_GT(num_motion_models, 0);
    for (int i = 1; i < num_motion_models; ++i) {
      const int frame_offset = i * options_.joint_track_estimation().motion_stride();
      clips.push_back(MakeStridedClip(context_, feature_lists, clips[0], frame_offset));
    }
  }
  return clips;
}

void MotionEstimation::EstimateAllModels(std::vector<ClipData>* clips) {
  for (ClipData& clip : *clips) {
    ParallelForEach(clip.frames.size(), [&](int k) {
      EstimateFrame({MOTION_AVERAGE_MAGNITUDE, CameraMotion::VALID}, {1, true}, &clip.frames[k]);
    });
  }
  EstimateMotionModels({MOTION_TRANSLATION, CameraMotion::UNSTABLE}, clips);
  for (const MotionType type : {MOTION_LINEAR_SIMILARITY, MOTION_AFFINE, MOTION_HOMOGRAPHY}) {
    EstimateMotionModels({type, CameraMotion::VALID}, clips);
    if (options_.project_valid_motions_down() && type != MOTION_AFFINE) {
      ProjectMotionsDown(type, &clips->front());
    }
  }
  EstimateMixtureSpectrum(clips);
}

void MotionEstimation::EstimateMixtureSpectrum(std::vector<ClipData>* clips) {
  const int num_mixture_levels = Truncate(options_.mixture_regularizer_levels());
  static_assert(kMaxMixtureLevels == 10);
  CHECK_LE(num_mixture_levels, 10) << "Only up to 10 mixtures are supported.";

  // The first level is also tried where simpler models failed, and it alone decides the type.
  const float step = options_.mixture_regularizer_base();
  EstimateModelOptions level{MOTION_MIXTURE_HOMOGRAPHY, CameraMotion::UNSTABLE};
  level.mixture_regularizer = options_.mixture_regularizer();
  level.mixture_prior_scale = std::pow(double{step}, num_mixture_levels - 1);

  for (; level.mixture_level < num_mixture_levels; ++level.mixture_level) {
    if (!EstimateMotionModels(level, clips)) return;
    // The features keep the weights of the first level.
    for (ClipFrame& frame : clips->front().frames) {
      if (level.mixture_level > 0 && level.Includes(frame.motion)) frame.RestoreWeights();
    }
    level.max_type = CameraMotion::VALID;
    level.check_stability = false;
    level.mixture_regularizer *= step;
    level.mixture_prior_scale /= step;
  }

  for (const ClipFrame& frame : clips->front().frames) {
    const CameraMotion& motion = frame.motion;
    if (motion.mixture_homography_spectrum_size() == 0) continue;
    CHECK_EQ(motion.mixture_homography_spectrum_size(), options_.mixture_regularizer_levels());
  }
}

bool MotionEstimation::EstimateMotionModels(const EstimateModelOptions& model_options,
                                            std::vector<ClipData>* clips) {
  const int iterations = IrlsIterations(options_, model_options.type);
  // A negative count of IRLS rounds or of bias rounds estimates nothing, as 0 does: there is no
  // iteration to give a prior alpha, and the flags and priors of the frames stay as they are.
  if (iterations <= 0) return false;
  if (feature_bias_ && options_.long_feature_bias_options().total_rounds() <= 0) return false;

  for (ClipData& clip : *clips) {
    for (ClipFrame& frame : clip.frames) {
      frame.prior.use_full_prior = frame.has_prior;
      frame.motion.set_flags(frame.motion.flags() & ~CameraMotion::FLAG_SINGULAR_ESTIMATION);
    }
  }
  if (feature_bias_) {
    EstimateWithBias(model_options, iterations, &clips->front());
  } else {
    EstimateInParallel(model_options, iterations, clips);
  }
  return true;
}

void MotionEstimation::EstimateInParallel(const EstimateModelOptions& model_options, int iterations,
                                          std::vector<ClipData>* clips) {
  IrlsMask* const mask = irls_mask_ ? &*irls_mask_ : nullptr;
  for (ClipData& clip : *clips) {
    IrlsInitialization(context_, model_options, mask, nullptr, &clip).InitializeAllFrames();
  }

  // Joint clips compare their weights after every iteration.
  const bool joint = options_.estimation_policy() == Options::JOINT_ALONG_TRACKS;
  const int per_round = joint ? 1 : iterations;
  for (int first = 0; first < iterations; first += per_round) {
    const IrlsRun run{per_round, /*compute_statistics=*/first + per_round == iterations};
    for (ClipData& clip : *clips) {
      ParallelForEach(clip.frames.size(), [&](int k) {
        PriorFeatureWeights& prior = clip.frames[k].prior;
        prior.alphas = PriorAlphas(first, per_round, iterations,
                                   prior.use_full_prior ? 1 : options_.min_prior_weight());
        EstimateFrame(model_options, run, &clip.frames[k]);
      });
    }
    if (joint) CombineJointTracks(options_.joint_track_estimation().temporal_smoothing(), clips);
  }

  if (!model_options.check_stability) return;
  for (ClipData& clip : *clips) {
    for (ClipFrame& frame : clip.frames) CheckModelStability(context_, model_options, &frame);
  }
}

// Frame by frame, since each one changes the biases that the next one starts from.
void MotionEstimation::EstimateWithBias(const EstimateModelOptions& model_options, int iterations,
                                        ClipData* clip) {
  const int model_index = model_options.ModelIndex();
  const int total_rounds = options_.long_feature_bias_options().total_rounds();
  const IrlsInitialization initialization(context_, model_options, nullptr, &*feature_bias_, clip);

  for (int round = 0; round < total_rounds; ++round) {
    for (int k = 0; k < clip->frames.size(); ++k) {
      ClipFrame* frame = &clip->frames[k];
      CHECK_WITH_TEXT(frame->flow.size() == 0 || frame->flow.long_tracks,
                      "clip_data.feature_lists->at(k)->long_tracks()")
          << "Estimation policy TEMPORAL_LONG_FEATURE_BIAS requires tracking with long tracks.";
      if (round == 0) {
        initialization.InitializeIrls(k);
        feature_bias_->BiasLongFeatures(model_index, frame);
      }
      if (model_options.Includes(frame->motion)) {
        // The bias leaves a duplicated frame alone, full prior or not; held to it as well, every
        // still frame of a clip would end the process.
        CHECK_WITH_TEXT(frame->flow.is_duplicated || frame->prior.use_full_prior,
                        "clip_data.prior_weights[k].use_full_prior");
        frame->prior.alphas = PriorAlphas(0, iterations, iterations, /*final_alpha=*/1);
      }
      EstimateFrame(model_options, {iterations, /*compute_statistics=*/true}, frame);
      if (model_options.check_stability) CheckModelStability(context_, model_options, frame);

      if (frame->motion.type() == CameraMotion::VALID) {
        // A further round needs the tracks of the whole clip.
        const bool remove_stale = total_rounds == 1 || (round == 0 && k == 0);
        feature_bias_->UpdateFeatureBias(model_index, remove_stale, round > 0, &frame->flow);
      }
    }
    for (ClipFrame& frame : clip->frames) feature_bias_->ApplyBiasAsPrior(model_index, &frame);
  }
}

void MotionEstimation::EstimateFrame(const EstimateModelOptions& model_options, const IrlsRun& run,
                                     ClipFrame* frame) const {
  if (!model_options.Includes(frame->motion) ||
      HasFlag(frame->motion, CameraMotion::FLAG_SINGULAR_ESTIMATION)) {
    return;
  }
  switch (model_options.type) {
    case MOTION_AVERAGE_MAGNITUDE:
      EstimateAverageMagnitude(context_, frame);
      break;
    case MOTION_TRANSLATION:
      EstimateTranslationIRLS(context_, run, frame);
      break;
    case MOTION_LINEAR_SIMILARITY:
      EstimateLinearSimilarityIRLS(context_, run, frame);
      break;
    case MOTION_AFFINE:
      EstimateAffineIRLS(context_, run.iterations, frame);
      break;
    case MOTION_HOMOGRAPHY:
      EstimateHomographyIRLS(context_, run, frame);
      break;
    case MOTION_MIXTURE_HOMOGRAPHY:
      // The levels above a failed one are not estimated, so none of the spectrum can be used.
      if (!mixture_estimator_->EstimateMixtureHomographyIRLS(run, model_options, frame)) {
        frame->motion.clear_mixture_homography_spectrum();
      }
      break;
  }
}

void MotionEstimation::ProjectMotionsDown(MotionType type, ClipData* clip) const {
  const int width = context_.frame_width;
  const int height = context_.frame_height;
  for (ClipFrame& frame : clip->frames) {
    CameraMotion& motion = frame.motion;
    if (type == MOTION_HOMOGRAPHY && motion.has_homography() &&
        motion.type() <= CameraMotion::UNSTABLE_HOMOG) {
      *motion.mutable_linear_similarity() = ProjectToLinearSimilarity(
          ProjectToAffine(motion.homography(), width, height), width, height);
    }
    if (motion.has_linear_similarity() && motion.type() < CameraMotion::UNSTABLE) {
      *motion.mutable_translation() =
          ProjectToTranslation(motion.linear_similarity(), width, height);
    }
  }
}

void MotionEstimation::OutputWeights(const FlowFrame& frame, RegionFlowFeatureList* list) const {
  constexpr float kFlatThreshold = 0.5f;
  constexpr float kFlatOutlierWeight = 1;
  SetRegionFlowFeatureIRLSWeights(frame.GetWeights(), list);
  switch (options_.feature_weight_normalization()) {
    case Options::NORMALIZATION_NONE:
      break;
    case Options::NORMALIZATION_TEXTUREDNESS:
      TextureFilteredRegionFlowFeatureIRLSWeights(kFlatThreshold, kFlatOutlierWeight, list);
      break;
    case Options::NORMALIZATION_TRACKING_ERROR:
      CornerFilteredRegionFlowFeatureIRLSWeights(kFlatThreshold, kFlatOutlierWeight, list);
      break;
  }
}

void MotionEstimation::SmoothWeights(
    const std::vector<CameraMotion>& motions,
    const std::vector<RegionFlowFeatureList*>& feature_lists) const {
  std::vector<FlowFrame> frames;
  for (const RegionFlowFeatureList* list : feature_lists)
    frames.push_back(context_.Normalize(*list));
  SmoothIrlsWeights(context_, motions, &frames);
  for (size_t k = 0; k < frames.size(); ++k) {
    SetRegionFlowFeatureIRLSWeights(frames[k].GetWeights(), feature_lists[k]);
  }
}

}  // namespace video::stabilization
