#include "pictor/stabilize/motion/filter/frame_events.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "base/logging.h"
#include "pictor/stabilize/motion/models/camera_motion.h"
#include "pictor/stabilize/motion/models/model_geometry.h"
#include "pictor/stabilize/motion/support/statistics.h"

namespace video::stabilization {
namespace {

using Adapter = LinearSimilarityAdapter;

// A frame as the blur detection sees it. Lengths are fractions of the frame's diagonal.
struct BlurFrame {
  float blur_score;
  float motion;
  LinearSimilarityModel view;
  std::vector<float> likeness_to_next;  // Of the views of the following frames, nearest first.
};

struct RelativeBlur {
  float ratio;
  int sharp_frame;
};

float MeanDisplacement(const LinearSimilarityModel& model, Vector2f frame_size) {
  float sum = 0;
  for (const Vector2f at : {Vector2f{0.2f, 0.2f}, {0.2f, 0.8f}, {0.8f, 0.8f}, {0.8f, 0.2f}}) {
    const Vector2f probe{at.x * frame_size.x, at.y * frame_size.y};
    sum += (Adapter::TransformPoint(model, probe) - probe).Norm();
  }
  return sum / 4;
}

std::vector<BlurFrame> DescribeFrames(const MotionFilterOptions::BlurOptions& options,
                                      Vector2f frame_size,
                                      const std::vector<CameraMotion>& motions) {
  const LinearSimilarityModel normalization = Adapter::ScaleByDiagonal(frame_size.x, frame_size.y);
  const Vector2f domain = Adapter::TransformPoint(normalization, frame_size);

  std::vector<BlurFrame> frames;
  LinearSimilarityModel view;
  for (const CameraMotion& motion : motions) {
    LOG_IF(ERROR, motion.match_frame() != 0 && !motion.has_blur_score())
        << "No blur score present in CameraMotion. No blurry/sharp frames will be detected. ";
    CHECK(motion.has_linear_similarity());
    const LinearSimilarityModel step = Conjugate(motion.linear_similarity(), normalization);
    view = Adapter::Compose(Adapter::Invert(step), view);
    frames.push_back({std::max(motion.blur_score(), 1e-6f), MeanDisplacement(step, domain), view});
  }

  const int count = frames.size();
  for (int j = 0; j < count; ++j) {
    for (int k = j + 1; k < count && k - j <= options.frame_radius(); ++k) {
      const float overlap = FrameOverlapRatio(frames[j].view, frames[k].view, domain);
      frames[j].likeness_to_next.push_back(
          Gaussian(1 - overlap, options.motion_dissimilarity_sigma()));
    }
  }
  return frames;
}

// Frame j's blur relative to the sharpest frame that it can be compared with, directly or through
// what the previous round found for that frame.
RelativeBlur CompareWithNeighbors(const MotionFilterOptions::BlurOptions& options,
                                  const std::vector<BlurFrame>& frames,
                                  const std::vector<RelativeBlur>& previous, int j) {
  constexpr float kMinLikeness = 0.3f;
  const int count = frames.size();
  const int radius = std::min(count - 1, options.frame_radius());
  RelativeBlur best = previous[j];
  for (int k = std::max(j - radius, 0); k <= std::min(j + radius, count - 1); ++k) {
    if (k == j) continue;
    const int distance = std::abs(j - k);
    const float likeness = frames[std::min(j, k)].likeness_to_next[distance - 1];
    const float ratio = frames[j].blur_score / frames[k].blur_score * previous[k].ratio *
                        Gaussian(distance, options.frame_distance_sigma()) * likeness;
    if (likeness > kMinLikeness && ratio > best.ratio) best = {ratio, previous[k].sharp_frame};
  }
  best.ratio = std::clamp(best.ratio, 0.2f, 8.0f);
  return best;
}

// Beyond its ends the sequence counts as 0.
std::vector<float> MedianFiltered(const std::vector<float>& values, int radius) {
  const int count = values.size();
  std::vector<float> filtered;
  std::vector<float> window;
  for (int i = 0; i < count; ++i) {
    window.clear();
    for (int j = i - radius; j <= i + radius; ++j) {
      window.push_back(j >= 0 && j < count ? values[j] : 0);
    }
    filtered.push_back(SelectMedian(&window));
  }
  return filtered;
}

// For every overlay cell, whether each frame has it.
std::vector<std::vector<int>> OverlayBinsOverTime(const std::vector<CameraMotion>& motions,
                                                  int num_overlay_bins) {
  std::vector<std::vector<int>> present(num_overlay_bins, std::vector<int>(motions.size(), 0));
  // The frame's list as it stands, so that its entries are checked in their own order.
  std::vector<int> bins;
  for (size_t i = 0; i < motions.size(); ++i) {
    const auto& indices = motions[i].overlay_indices();
    const bool repeats_previous_frame = !indices.empty() && indices[0] < 0;
    if (!repeats_previous_frame) bins.assign(indices.begin(), indices.end());
    for (const int index : bins) {
      CHECK_GE(index, 0);
      CHECK_LT(index, num_overlay_bins);
      present[index][i] = 1;
    }
  }
  return present;
}

}  // namespace

void DetectBlurryFrames(const MotionFilterOptions::BlurOptions& options, int frame_width,
                        int frame_height, std::vector<CameraMotion>* motions) {
  const std::vector<BlurFrame> frames =
      DescribeFrames(options, Vector2f{float(frame_width), float(frame_height)}, *motions);
  const int count = frames.size();

  std::vector<RelativeBlur> blur;
  for (int j = 0; j < count; ++j) blur.push_back({1, j});
  for (int round = 0; round < options.iterations(); ++round) {
    const std::vector<RelativeBlur> previous = blur;
    for (int j = 0; j < count; ++j) blur[j] = CompareWithNeighbors(options, frames, previous, j);
  }

  for (int j = 0; j < count; ++j) {
    CameraMotion* motion = &(*motions)[j];
    const bool may_have_moved = HasFlag(*motion, CameraMotion::FLAG_SHOT_BOUNDARY) ||
                                frames[j].motion > options.min_motion();
    if (blur[j].ratio > options.blur_ratio_threshold() && may_have_moved) {
      SetFlag(CameraMotion::FLAG_BLURRY_FRAME, motion);
      motion->set_blurriness(blur[j].ratio);
      SetFlag(CameraMotion::FLAG_SHARP_FRAME, &(*motions)[blur[j].sharp_frame]);
    }
  }
}

void DetectFades(const MotionFilterOptions::FadeOptions& options,
                 std::vector<CameraMotion>* motions) {
  constexpr int kDerivWidth = 2;
  const int filter_radius = options.fade_filter_radius();

  std::vector<float> rejected;
  for (const CameraMotion& motion : *motions) {
    LOG_IF(ERROR, motion.match_frame() != 0 && !motion.has_frac_long_features_rejected())
        << "Member frac_long_features_rejected is not set in CameraMotion. Probably not computed "
        << "with long_features and verify_long_features. Fades will not be detected.";
    rejected.push_back(motion.frac_long_features_rejected());
  }
  // The radius is checked once the frames have been read and filtered, as the derivative needs it;
  // until then a negative one filters over the frame alone rather than over a negative window.
  rejected = MedianFiltered(rejected, std::max(filter_radius, 0));
  CHECK_LE(kDerivWidth, filter_radius)
      << "fade_filter_radius needs to be at least of size " << kDerivWidth;

  int fade_start = -1;
  for (int i = 0; i < rejected.size(); ++i) {
    float change = 0;
    for (int j = std::max(i - kDerivWidth, 0); j < i; ++j) {
      const float difference = rejected[i] - rejected[j];
      if (std::abs(difference) >= std::abs(change)) change = difference;
    }
    if (fade_start < 0 && change > options.fade_threshold()) fade_start = std::max(i - 1, 0);
    if (fade_start >= 0 && change < -options.fade_threshold()) {
      for (int j = fade_start; j <= i; ++j) SetFlag(CameraMotion::FLAG_SHOT_FADE, &(*motions)[j]);
      fade_start = -1;
    }
  }
}

void DetectOverlays(const MotionFilterOptions::OverlayOptions& options,
                    std::vector<CameraMotion>* motions) {
  const int count = motions->size();
  if (count <= 3) return;
  const int num_bins = motions->front().overlay_domain() * motions->front().overlay_domain();

  // Each cell's presence is box-filtered over time, mirrored at both ends, and scaled by
  // 1 / (2 r + 1); a frame's filtered presences are then summed cell by cell.
  // A negative radius would make the window, and so the scale, negative.
  const int radius = std::clamp(options.filter_radius(), 0, count / 2 - 1);
  const float scale = 1.0f / (2 * radius + 1);
  std::vector<float> mean_bins(count, 0);
  std::vector<int> sums(count);
  for (const std::vector<int>& presence : OverlayBinsOverTime(*motions, num_bins)) {
    std::partial_sum(presence.begin(), presence.end(), sums.begin());
    const auto sum_to = [&](int frame) { return frame >= 0 ? sums[frame] : 0; };
    for (int i = 0; i < count; ++i) {
      const int first = i - radius;
      const int last = i + radius;
      const int before = first < 0 ? -sum_to(-first) : sum_to(first - 1);
      const int through =
          last < count ? sum_to(last) : 2 * sums.back() - sum_to(2 * count - last - 1);
      mean_bins[i] += (through - before) * scale;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (mean_bins[i] >= num_bins * options.min_bin_fraction()) {
      SetFlag(CameraMotion::FLAG_MAJOR_OVERLAY, &(*motions)[i]);
    }
  }
}

}  // namespace video::stabilization
