#include "pictor/stabilize/selection/sequence_selection.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "base/logging.h"
#include "pictor/stabilize/motion/models/camera_motion.h"
#include "pictor/stabilize/motion/models/motion_models.h"

#undef LOG_SOURCE
#define LOG_SOURCE "video/content_analysis/motion_stabilization/sequence_selection"

namespace video::stabilization {
namespace {

enum Merit { kMagnitude = 0, kScale = 1, kRotation = 2 };
constexpr int kValidColumn = 0;
constexpr int kNumColumns = 4;

// Keeps 1 / (a + epsilon) finite for a vanishing scale.
constexpr float kScaleEpsilon = 1.1920929e-7f;  // 2^-23

// Below this residual shift, as a share of the frame side, the output stands still.
constexpr float kZeroMotionShare = 0.005f;

std::map<int, float> FiguresOfMerit(const CameraMotion& motion) {
  std::map<int, float> merits;
  switch (motion.type()) {
    case CameraMotion::VALID:
    case CameraMotion::UNSTABLE_HOMOG:
    case CameraMotion::UNSTABLE_SIM: {
      const LinearSimilarityModel& model = motion.linear_similarity();
      merits[kMagnitude] = motion.average_magnitude();
      merits[kScale] = model.a() >= 1 ? model.a() : 1 / (model.a() + kScaleEpsilon);
      merits[kRotation] = std::fabs(model.b());
      break;
    }
    case CameraMotion::UNSTABLE:
      merits[kMagnitude] = motion.average_magnitude();
      break;
    default:
      break;
  }
  return merits;
}

bool IsNearIdentity(const AffineModel& model) {
  return std::hypot(model.dx(), model.dy()) < 0.5f && std::fabs(model.a() - 1) < 0.001f &&
         std::fabs(model.b()) < 0.001f;
}

AffineModel AsAffine(const CameraMotion& motion) {
  AffineModel model;
  CameraMotionToAffine(motion, &model);
  return model;
}

float UpperMedian(std::vector<float> values) {
  const auto middle = values.begin() + values.size() / 2;
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

std::vector<int> AllPositions(int count) {
  std::vector<int> positions(count);
  std::iota(positions.begin(), positions.end(), 0);
  return positions;
}

}  // namespace

SequenceSelection::SequenceSelection(const SequenceSelectionOptions& options, int frame_width,
                                     int frame_height)
    : options_(options),
      frame_width_(frame_width),
      frame_height_(frame_height),
      continuity_enabled_(options.min_sequence_fraction() < 1) {}

bool SequenceSelection::Initialize(const std::vector<CameraMotion>& motions, bool close_loop) {
  if (close_loop && options_.only_accept_zero_motion()) {
    LOG(ERROR) << "only_accept_zero_motion and close_loop are incompatible.";
    return false;
  }
  initialized_ = true;
  ComputeThresholds(motions, close_loop);
  return true;
}

void SequenceSelection::ComputeThresholds(const std::vector<CameraMotion>& motions,
                                          bool close_loop) {
  thresholds_.clear();
  if (!options_.check_discontinuities() && !options_.only_accept_zero_motion() && !close_loop &&
      !continuity_enabled_) {
    return;
  }
  thresholds_.assign(3, std::vector<float>(kNumColumns, 0));
  auto& t = thresholds_;
  const auto& b = options_.valid_motion_bounds();
  const float diagonal = static_cast<float>(
      static_cast<int>(std::sqrt(static_cast<double>(frame_width_) * frame_width_ +
                                 static_cast<double>(frame_height_) * frame_height_)));
  t[kMagnitude][kValidColumn] = b.valid_min_magnitude_fraction() * diagonal;
  t[kMagnitude][CameraMotion::UNSTABLE_SIM] = b.unstable_sim_min_magnitude_fraction() * diagonal;
  t[kMagnitude][CameraMotion::UNSTABLE] = b.unstable_min_magnitude_fraction() * diagonal;
  t[kScale][kValidColumn] = b.valid_min_scale();
  t[kScale][CameraMotion::UNSTABLE_SIM] = b.unstable_sim_min_scale();
  t[kRotation][kValidColumn] = b.valid_min_rotation();
  t[kRotation][CameraMotion::UNSTABLE_SIM] = b.unstable_sim_min_rotation();

  // Motion 0 describes nothing.
  std::map<int, std::vector<float>> values;
  for (size_t i = 1; i < motions.size(); ++i) {
    for (const auto& [key, value] : FiguresOfMerit(motions[i])) values[key].push_back(value);
  }
  const auto raise = [](float* threshold, float value) {
    *threshold = std::max(*threshold, value);
  };
  for (const auto& [key, list] : values) {
    const float median = UpperMedian(list);
    if (key == kMagnitude) {
      raise(&t[kMagnitude][CameraMotion::UNSTABLE], median * b.unstable_magnitude_median_factor());
      raise(&t[kMagnitude][CameraMotion::UNSTABLE_SIM],
            median * b.unstable_sim_magnitude_median_factor());
      raise(&t[kMagnitude][kValidColumn], median * b.valid_magnitude_median_factor());
    } else if (key == kScale) {
      raise(&t[kScale][CameraMotion::UNSTABLE_SIM], median * b.unstable_sim_scale_median_factor());
      raise(&t[kScale][kValidColumn], median * b.valid_scale_median_factor());
    } else {
      raise(&t[kRotation][CameraMotion::UNSTABLE_SIM],
            median * b.unstable_sim_rotation_median_factor());
      raise(&t[kRotation][kValidColumn], median * b.valid_rotation_median_factor());
    }
  }
}

bool SequenceSelection::IsContinuous(const CameraMotion& motion, int span) const {
  if (!initialized_) {
    LOG(ERROR) << "SequenceSelection needs to be initialized. Returning "
               << "discontinuous by default.";
    return false;
  }
  if (motion.type() == CameraMotion::INVALID) return false;
  if (thresholds_.empty()) {
    LOG(WARNING) << "No thresholds computed. Returning continuous by default.";
    return true;
  }
  const bool valid_column =
      motion.type() == CameraMotion::VALID || motion.type() == CameraMotion::UNSTABLE_HOMOG;
  for (const auto& [key, value] : FiguresOfMerit(motion)) {
    float threshold = thresholds_[key][valid_column ? kValidColumn : motion.type()];
    if (valid_column && key == kMagnitude) threshold *= span;
    if (value > threshold) return false;
  }
  return true;
}

int SequenceSelection::CheckDiscontinuities(const std::vector<CameraMotion>& motions) const {
  if (!options_.check_discontinuities()) return SELECTION_OK;
  if (!initialized_) {
    LOG(ERROR) << "SequenceSelection needs to be initialized.";
    return SELECTION_ERROR;
  }
  const int num_frames = static_cast<int>(motions.size());
  std::vector<int> breaks;
  for (int i = 1; i < num_frames; ++i) {
    if (!IsContinuous(motions[i], 1)) breaks.push_back(i);
  }
  if (breaks.empty()) return SELECTION_OK;
  breaks.push_back(num_frames);
  // The frames between the breaks must all stand still for the burst to be kept whole.
  int examined = 0;
  int run_start = 1;
  for (const int next_break : breaks) {
    for (int i = run_start; i < next_break; ++i) {
      if (!IsNearIdentity(AsAffine(motions[i]))) return SELECTION_ERROR;
      ++examined;
    }
    run_start = next_break + 1;
  }
  return examined > 0 ? SELECTION_KEEP_ALL : SELECTION_ERROR;
}

bool SequenceSelection::SelectLongestSequence(const std::vector<bool>& good,
                                              std::vector<int>* selection) const {
  if (!initialized_) {
    LOG(ERROR) << "SequenceSelection needs to be initialized.";
    return false;
  }
  const int num_frames = static_cast<int>(good.size());
  const int min_length =
      std::min(num_frames, static_cast<int>(num_frames * options_.min_sequence_fraction()));
  // Segments as [start, end): each starts at 0 or at a position that is not good.
  std::vector<std::pair<int, int>> segments;
  for (int i = 0; i < num_frames; ++i) {
    if (i == 0 || !good[i])
      segments.push_back({i, i + 1});
    else
      segments.back().second = i + 1;
  }
  const auto length = [&](int s) { return segments[s].second - segments[s].first; };
  int longest = 0;
  for (int s = 1; s < static_cast<int>(segments.size()); ++s) {
    if (length(s) > length(longest)) longest = s;
  }
  while (!segments.empty() && length(longest) < min_length && segments.size() >= 2) {
    const int last = static_cast<int>(segments.size()) - 1;
    int neighbour;
    if (longest == 0)
      neighbour = 1;
    else if (longest == last)
      neighbour = last - 1;
    else
      neighbour = length(longest + 1) >= length(longest - 1) ? longest + 1 : longest - 1;
    const int earlier = std::min(longest, neighbour);
    segments[earlier] = {segments[earlier].first, segments[std::max(longest, neighbour)].second};
    segments.erase(segments.begin() + std::max(longest, neighbour));
    longest = earlier;
  }
  if (segments.empty() || length(longest) < min_length) {
    LOG(ERROR) << "Error in sequences calculation.";
    return false;
  }
  if (length(longest) < num_frames) {
    selection->clear();
    for (int i = segments[longest].first; i < segments[longest].second; ++i) {
      selection->push_back(i);
    }
  }
  return true;
}

int SequenceSelection::SelectContinuousSequence(const std::vector<CameraMotion>& motions,
                                                std::vector<int>* selection) const {
  *selection = AllPositions(static_cast<int>(motions.size()));
  if (!continuity_enabled_) return SELECTION_OK;
  std::vector<bool> good;
  for (const CameraMotion& motion : motions) good.push_back(IsContinuous(motion, 1));
  return SelectLongestSequence(good, selection) ? SELECTION_OK : SELECTION_ERROR;
}

std::vector<AffineModel> SequenceSelection::ComputeResidualMotions(
    const std::vector<CameraMotion>& motions,
    const std::vector<CropTransform>& crop_transforms) const {
  const size_t num_frames = motions.size();
  CHECK_WITH_TEXT(crop_transforms.size() == num_frames, "crop_transforms.size() == num_frames");
  std::vector<AffineModel> residuals;
  if (num_frames == 0) return residuals;
  CHECK_WITH_TEXT(HomographyAdapter::IsAffine(crop_transforms[0].transform()),
                  "HomographyAdapter::IsAffine(crop_transforms[0].transform())");
  residuals.push_back(AffineModel());
  for (size_t i = 1; i < num_frames; ++i) {
    CHECK_WITH_TEXT(HomographyAdapter::IsAffine(crop_transforms[i].transform()),
                    "HomographyAdapter::IsAffine(crop_transforms[i].transform())");
    const AffineModel crop = AffineAdapter::FromHomography(crop_transforms[i].transform());
    const AffineModel previous = AffineAdapter::FromHomography(crop_transforms[i - 1].transform());
    residuals.push_back(AffineAdapter::Compose(
        crop, AffineAdapter::Compose(AffineAdapter::Invert(previous), AsAffine(motions[i]))));
  }
  return residuals;
}

int SequenceSelection::JudgeResidualMotion(const std::vector<CameraMotion>& motions,
                                           const std::vector<CropTransform>& crop_transforms,
                                           bool closed_loop) const {
  if (!closed_loop && !options_.check_residual_drift() &&
      !options_.require_zero_residual_motion()) {
    return SELECTION_OK;
  }
  if (!initialized_) {
    LOG(ERROR) << "SequenceSelection needs to be initialized.";
    return SELECTION_ERROR;
  }
  const std::vector<AffineModel> residuals = ComputeResidualMotions(motions, crop_transforms);
  if (options_.require_zero_residual_motion()) {
    for (const AffineModel& residual : residuals) {
      if (!IsNearIdentity(residual)) return SELECTION_ERROR;
    }
  }
  if (!closed_loop && !options_.check_residual_drift()) return SELECTION_OK;

  AffineModel total;
  for (const AffineModel& residual : residuals) total = AffineAdapter::Compose(total, residual);
  const float drift = std::hypot(total.dx(), total.dy());
  const float diagonal = std::hypot(static_cast<float>(frame_width_), frame_height_);
  int verdict = SELECTION_OK;
  if (options_.check_residual_drift() &&
      drift > diagonal * options_.max_residual_drift_fraction() &&
      drift > diagonal * options_.max_residual_drift_per_frame_fraction() * motions.size()) {
    verdict |= SELECTION_REJECT;
  }
  if (closed_loop && drift > diagonal * options_.max_loop_drift_fraction()) {
    verdict |= SELECTION_OPEN_LOOP;
  }
  return verdict;
}

int SequenceSelection::SelectZeroMotionSequence(const std::vector<CameraMotion>& motions,
                                                const std::vector<CropTransform>& crop_transforms,
                                                std::vector<int>* selection) const {
  *selection = AllPositions(static_cast<int>(motions.size()));
  if (!options_.only_accept_zero_motion()) return SELECTION_OK;
  if (crop_transforms.empty()) {
    LOG(ERROR) << "Cannot select zero motion segment without crop transform.";
    return SELECTION_ERROR;
  }
  const std::vector<AffineModel> residuals = ComputeResidualMotions(motions, crop_transforms);
  if (residuals.size() != motions.size()) {
    LOG(ERROR) << "Length of residual different from the number of frames.";
    return SELECTION_ERROR;
  }
  std::vector<bool> good;
  for (const AffineModel& residual : residuals) {
    good.push_back(std::fabs(residual.dx()) < frame_width_ * kZeroMotionShare &&
                   std::fabs(residual.dy()) < frame_height_ * kZeroMotionShare);
  }
  return SelectLongestSequence(good, selection) ? SELECTION_OK : SELECTION_ERROR;
}

}  // namespace video::stabilization
