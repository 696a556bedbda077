#include "pictor/stabilize/motion/filter/motion_filter.h"

#include <algorithm>
#include <iterator>

#include "base/logging.h"
#include "pictor/stabilize/motion/filter/frame_events.h"
#include "pictor/stabilize/motion/models/camera_motion.h"
#include "pictor/stabilize/motion/support/statistics.h"

namespace video::stabilization {
namespace {

using Type = CameraMotion::Type;
using PropagationOptions = MotionFilterOptions::TypePropagationOptions;

// The type that a motion has when its mixture is not used.
Type TypeWithoutMixture(const CameraMotion& motion) {
  if (motion.type() > CameraMotion::UNSTABLE_HOMOG) return motion.type();
  return motion.overridden_type() > CameraMotion::UNSTABLE_HOMOG ? motion.overridden_type()
                                                                 : CameraMotion::VALID;
}

int PropagationRadius(const PropagationOptions& options, const std::vector<Type>& types) {
  const int radius = options.propagation_radius();
  if (!options.adaptive_radius()) return radius;
  const float valid = std::count(types.begin(), types.end(), CameraMotion::VALID);
  const float unreliable_share = 1 - valid / types.size();
  if (unreliable_share < 0.01f) return 0;
  if (unreliable_share < 0.02f) return radius / 2;
  if (unreliable_share > 0.2f) return 4 * radius;
  if (unreliable_share > 0.1f) return 2 * radius;
  return radius;
}

// Makes a type as bad as a neighbour's, as far as the options let neighbours do that.
void Worsen(const PropagationOptions& options, Type neighbor, Type* type) {
  const int inherited = std::min<int>(neighbor, options.max_propagated_type());
  if (inherited > *type) *type = static_cast<Type>(inherited);
}

void SpreadToNeighbors(const PropagationOptions& options, std::vector<Type>* types) {
  const std::vector<Type> before = *types;
  const int count = before.size();
  const int radius = std::min(PropagationRadius(options, before), count);
  for (int i = 0; i < count; ++i) {
    for (int j = std::max(i - radius, 0); j <= std::min(i + radius, count - 1); ++j) {
      Worsen(options, before[j], &(*types)[i]);
    }
  }
}

// A short run of good frames between bad ones would only switch stabilisation on and off.
void FillGaps(const PropagationOptions& options, std::vector<Type>* types) {
  for (const Type type : {CameraMotion::INVALID, CameraMotion::UNSTABLE, CameraMotion::UNSTABLE_SIM,
                          CameraMotion::UNSTABLE_HOMOG}) {
    for (auto before = types->begin(); before != types->end(); ++before) {
      if (*before != type) continue;
      const auto gap = before + 1;
      const auto after = std::find_if(gap, types->end(), [&](Type t) { return t >= type; });
      if (after == types->end() || after - gap > 2 * options.max_gap_half_length()) continue;
      std::for_each(gap, after, [&](Type& t) { Worsen(options, type, &t); });
    }
  }
}

void ChangeType(Type type, CameraMotion* motion) {
  if (type == motion->type()) return;
  motion->set_overridden_type(motion->type());
  switch (type) {
    case CameraMotion::VALID:
      return motion->set_type(type);
    case CameraMotion::UNSTABLE_HOMOG:
      return ResetToHomography(motion->homography(), true, motion);
    case CameraMotion::UNSTABLE_SIM:
      return ResetToSimilarity(motion->linear_similarity(), motion);
    case CameraMotion::UNSTABLE:
      return ResetToTranslation(motion->translation(), motion);
    case CameraMotion::INVALID:
      return ResetToIdentity(motion);
  }
}

}  // namespace

MotionFilter::MotionFilter(const MotionFilterOptions& options, int frame_width, int frame_height)
    : options_(options), frame_width_(frame_width), frame_height_(frame_height) {
  if (options_.detect_rolling_shutter()) {
    CHECK(options_.type_propagation()) << "Determining rolling shutter requires type propagation.";
  }
}

void MotionFilter::Reset() {
  carried_motions_.clear();
  num_carried_output_ = 0;
  mixture_spectrum_idx_ = -1;
}

void MotionFilter::ProcessBatch(std::vector<CameraMotion>* camera_motions) {
  Reset();
  ProcessStreaming(true, camera_motions);
}

void MotionFilter::ProcessStreaming(bool flush, std::vector<CameraMotion>* camera_motions) {
  std::vector<CameraMotion>& motions = *CHECK_NOTNULL(camera_motions);
  mixture_spectrum_idx_ = options_.detect_rolling_shutter() ? DetectRollingShutter(motions) : -1;

  motions.insert(motions.begin(), carried_motions_.begin(), carried_motions_.end());
  FilterMotions(&motions);
  motions.erase(motions.begin(), motions.begin() + num_carried_output_);

  // A flush also clears the count of carried motions already output. Kept, it would make a
  // later call on this filter erase that many of its own fresh motions before they were ever
  // output; cleared, a flushed filter starts again as a new one.
  Reset();
  if (!flush) HoldBackOverlap(&motions);
}

void MotionFilter::HoldBackOverlap(std::vector<CameraMotion>* motions) {
  const int count = motions->size();
  // A negative overlap would hold back a negative number of motions.
  int overlap = std::max(options_.streaming_overlap(), 0);
  if (count < overlap) {
    LOG(WARNING) << "Specified overlap is larger than number of "
                 << " CameraMotions passed to ProcessStreaming. "
                 << " Truncating. Decrease overlap or increase number of "
                 << " motions.";
    overlap = count;
  }
  LOG_IF(WARNING, count < 2 * overlap) << "Ensure number of passed CameraMotions is at least "
                                       << "twice the specified overlap to optimal performance.";
  carried_motions_.assign(motions->end() - std::min(count, 2 * overlap), motions->end());
  num_carried_output_ = carried_motions_.size() - overlap;
  motions->resize(count - overlap);
}

void MotionFilter::FilterMotions(std::vector<CameraMotion>* motions) const {
  if (options_.detect_blur()) {
    DetectBlurryFrames(options_.blur_options(), frame_width_, frame_height_, motions);
  }
  if (options_.detect_fades()) DetectFades(options_.fade_options(), motions);
  if (options_.detect_overlays()) DetectOverlays(options_.overlay_options(), motions);
  if (options_.type_propagation()) PropagateModelTypes(motions);
}

int MotionFilter::DetectRollingShutter(const std::vector<CameraMotion>& motions) {
  const MotionFilterOptions::RollingShutterOptions& options = options_.rolling_shutter_options();
  int num_levels = 0;
  for (const CameraMotion& motion : motions) {
    LOG_IF(ERROR, motion.match_frame() != 0 && !motion.has_rolling_shutter_guess())
        << "No rolling shutter guess present in CameraMotion. Presence of rolling shutter "
        << "will not be detected.";
    rs_guesses_.push_back(motion.rolling_shutter_guess());
    if (rs_guesses_.size() > options.history_length()) rs_guesses_.pop_front();
    ++rs_frame_count_;
    num_levels = std::max(num_levels, motion.mixture_homography_spectrum_size());
  }

  std::vector<float> positive;
  std::copy_if(rs_guesses_.begin(), rs_guesses_.end(), std::back_inserter(positive),
               [](float guess) { return guess > 0; });
  // Without positive guesses there is no quantile to select, even when min_guess_fraction lets
  // an empty share pass.
  if (num_levels == 0 || positive.empty() ||
      positive.size() < rs_guesses_.size() * options.min_guess_fraction()) {
    return -1;
  }
  const float guess = SelectQuantile(&positive, options.guess_percentile());

  // The first frames of a stream must give stronger evidence.
  const float startup_frames = options.startup_frames();
  CHECK_GE(startup_frames, 1) << "Positive startup frames required.";
  const float caution = std::max(0.0f, (startup_frames - rs_frame_count_) / startup_frames);
  const float threshold = options.guess_threshold() + 2 * options.threshold_step() * caution;
  if (guess <= threshold) return -1;

  int level = num_levels - 1;
  for (float steps = 1; level > 0 && threshold + steps * options.threshold_step() < guess;
       steps = 2 * steps + 1) {
    --level;
  }
  return level;
}

void MotionFilter::PropagateModelTypes(std::vector<CameraMotion>* motions) const {
  const bool drop_mixtures = options_.detect_rolling_shutter() && mixture_spectrum_idx_ < 0;
  std::vector<Type> types;
  for (const CameraMotion& motion : *motions) {
    types.push_back(drop_mixtures ? TypeWithoutMixture(motion) : motion.type());
  }

  const PropagationOptions& options = options_.type_propagation_options();
  SpreadToNeighbors(options, &types);
  if (options.fill_type_gaps()) FillGaps(options, &types);

  for (size_t i = 0; i < types.size(); ++i) {
    CameraMotion* motion = &(*motions)[i];
    if (options_.detect_rolling_shutter()) SelectMixture(motion);
    ChangeType(
        HasFlag(*motion, CameraMotion::FLAG_MAJOR_OVERLAY) ? CameraMotion::INVALID : types[i],
        motion);
  }
}

void MotionFilter::SelectMixture(CameraMotion* model) const {
  model->set_mixture_spectrum_index(mixture_spectrum_idx_);
  if (mixture_spectrum_idx_ < 0) {
    ResetToHomography(model->homography(), false, model);
  } else if (model->mixture_homography_spectrum_size() > 0) {
    CHECK_LT(mixture_spectrum_idx_, model->mixture_homography_spectrum_size());
    *model->mutable_mixture_homography() =
        model->mixture_homography_spectrum(mixture_spectrum_idx_);
  }
}

}  // namespace video::stabilization
