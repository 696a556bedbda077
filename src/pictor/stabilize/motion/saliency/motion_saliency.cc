#include "pictor/stabilize/motion/saliency/motion_saliency.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/logging.h"
#include "pictor/stabilize/motion/features/region_flow.h"
#include "pictor/stabilize/motion/models/camera_motion.h"
#include "pictor/stabilize/motion/saliency/mode_finding.h"
#include "pictor/stabilize/motion/support/measure_time.h"

namespace video::stabilization {
namespace {

constexpr float kPi = M_PI;
constexpr float kMinForegroundWeight = 1e-4f;

// Features below this share of the largest weight are left out, and so are frames below this.
constexpr float kNegligible = 0.01f;

float Distance(const SalientPoint& a, const SalientPoint& b) {
  return Vector2f{a.norm_point_x() - b.norm_point_x(), a.norm_point_y() - b.norm_point_y()}.Norm();
}

// Built before any frame changes, so that the order of processing does not matter.
std::vector<SalientPointFrame> CopyFrames(const std::vector<SalientPointFrame*>& frames) {
  std::vector<SalientPointFrame> copies;
  for (const SalientPointFrame* frame : frames) copies.push_back(*frame);
  return copies;
}

// The frames with `radius` mirrored ones on either side. What a short sequence cannot fill at its
// tail stays empty.
std::vector<SalientPointFrame> PadByMirroring(const std::vector<SalientPointFrame*>& frames,
                                              int radius) {
  std::vector<SalientPointFrame> padded = CopyFrames(frames);
  padded.insert(padded.begin(), radius, {});
  const int end = padded.size();
  padded.resize(end + radius);
  for (int i = 0; i < radius; ++i) padded[end + i] = padded[end - 1 - i];
  for (int i = 0; i < radius; ++i) padded[radius - 1 - i] = padded[radius + i];
  return padded;
}

// The weighted mean of some salient points, field by field.
class PointMean {
 public:
  explicit PointMean(float reference_angle) : reference_angle_(reference_angle) {}

  void Add(SalientPoint point, float share) {
    // An axis has two directions: take the one nearer to the reference.
    if (std::abs(point.angle() - reference_angle_) > kPi / 2) {
      point.set_angle(point.angle() + (reference_angle_ > kPi / 2 ? kPi : -kPi));
    }
    for (size_t i = 0; i < kFields.size(); ++i) sums_[i] += share * (point.*kFields[i].get)();
    total_ += share;
  }

  void WriteTo(SalientPoint* point) const {
    for (size_t i = 0; i < kFields.size(); ++i) {
      (point->*kFields[i].set)(total_ > 0 ? sums_[i] / total_ : sums_[i]);
    }
    if (point->angle() > kPi) point->set_angle(point->angle() - kPi);
    if (point->angle() < 0) point->set_angle(point->angle() + kPi);
  }

 private:
#define FIELD(name) \
  internal::Parameter<SalientPoint> { &SalientPoint::name, &SalientPoint::set_##name }
  static constexpr std::array kFields{
      FIELD(norm_point_x), FIELD(norm_point_y), FIELD(left),       FIELD(bottom),     FIELD(right),
      FIELD(top),          FIELD(weight),       FIELD(norm_major), FIELD(norm_minor), FIELD(angle)};
#undef FIELD

  float reference_angle_;
  std::array<float, kFields.size()> sums_{};
  float total_ = 0;
};

}  // namespace

void ComputeForegroundWeights(const RegionFlowFeatureList& feature_list, float foreground_threshold,
                              float foreground_gamma, const CameraMotion* camera_motion,
                              std::vector<float>* weights) {
  CHECK_NOTNULL(weights)->clear();
  CHECK_GT(foreground_threshold, 0.0f);
  if (camera_motion != nullptr) {
    foreground_threshold *= std::max(InlierCoverage(*camera_motion, false), 1e-4f);
  }
  const bool is_linear = std::abs(foreground_gamma - 1) < 0.001f;
  for (const RegionFlowFeature& feature : feature_list.feature()) {
    const float linear = std::max(1 - feature.irls_weight() / foreground_threshold, 0.0f);
    const float weight = is_linear ? linear : std::pow(linear, foreground_gamma);
    weights->push_back(feature.irls_weight() == 0 ? 0 : std::max(weight, kMinForegroundWeight));
  }
}

MotionSaliency::MotionSaliency(const MotionSaliencyOptions& options, int frame_width,
                               int frame_height)
    : options_(options), frame_width_(frame_width), frame_height_(frame_height) {}

void MotionSaliency::SaliencyFromFeatures(const RegionFlowFeatureList& feature_list,
                                          const std::vector<float>* irls_weights,
                                          SalientPointFrame* salient_frame) const {
  CHECK(salient_frame);
  CHECK_EQ(frame_width_, feature_list.frame_width());
  CHECK_EQ(frame_height_, feature_list.frame_height());
  std::vector<float> own_weights;
  if (irls_weights == nullptr) {
    GetRegionFlowFeatureIRLSWeights(feature_list, &own_weights);
    irls_weights = &own_weights;
  }
  CHECK_EQ(feature_list.feature_size(), irls_weights->size());
  if (irls_weights->empty()) return;
  const float largest = *std::max_element(irls_weights->begin(), irls_weights->end());
  if (largest < kNegligible) return;

  std::vector<SalientLocation> locations;
  for (int i = 0; i < feature_list.feature_size(); ++i) {
    if (const float weight = (*irls_weights)[i]; weight >= kNegligible * largest) {
      locations.push_back({FeatureLocation(feature_list.feature(i)), weight});
    }
  }

  MEASURE_TIME("Mode finding");
  const Vector2f size{float(frame_width_), float(frame_height_)};
  const std::vector<SalientMode> modes =
      FindSaliencyModes(std::move(locations), size, options_.mode_band_width() * size.Norm(),
                        options_.min_mode_weight());
  for (int i = 0; i < std::min<int>(modes.size(), options_.max_salient_points()); ++i) {
    const SalientMode& mode = modes[i];
    SalientPoint* point = salient_frame->add_point();
    point->set_norm_point_x(mode.position.x);
    point->set_norm_point_y(mode.position.y);
    point->set_left(options_.bound_left());
    point->set_bottom(options_.bound_bottom());
    point->set_right(options_.bound_right());
    point->set_top(options_.bound_top());
    point->set_norm_major(mode.axes.x);
    point->set_norm_minor(mode.axes.y);
    point->set_angle(mode.angle);
    point->set_weight(mode.weight * options_.saliency_weight());
    ScaleSalientPoint(1 / size.x, 1 / size.y, point);
  }
}

void MotionSaliency::FilterSalientPoints(std::vector<SalientPointFrame*>* saliency_point_list,
                                         bool rescale) const {
  const std::vector<SalientPointFrame> frames = CopyFrames(*CHECK_NOTNULL(saliency_point_list));
  const int num_frames = frames.size();

  std::vector<float> weights;
  for (const SalientPointFrame& frame : frames) {
    for (const SalientPoint& point : frame.point()) weights.push_back(point.weight());
  }
  if (weights.empty()) return;
  const float median = SelectMedian(&weights);
  const float scale = rescale && median > 0 ? options_.saliency_weight() / median : 1;

  const int radius = std::min(options_.selection_frame_radius(), num_frames);
  const auto support_of = [&](const SalientPoint& point, int own_frame) {
    int support = 0;
    for (int k = std::max(own_frame - radius, 0); k <= std::min(own_frame + radius, num_frames - 1);
         ++k) {
      for (const SalientPoint& other : frames[k].point()) {
        support +=
            k != own_frame && Distance(point, other) <= options_.selection_support_distance();
      }
    }
    return support;
  };

  for (int k = 0; k < num_frames; ++k) {
    SalientPointFrame* kept = (*saliency_point_list)[k];
    kept->Clear();
    for (SalientPoint point : frames[k].point()) {
      if (support_of(point, k) < options_.selection_minimum_support()) continue;
      point.set_weight(point.weight() * scale);
      *kept->add_point() = point;
    }
  }
}

void MotionSaliency::SmoothSalientPoints(
    std::vector<SalientPointFrame*>* saliency_point_list) const {
  const float sigma_space = options_.filtering_sigma_space();
  const float sigma_time = options_.filtering_sigma_time();
  // A negative temporal sigma would ask for a padding shorter than the sequence itself; it looks
  // at the point's own frame only.
  const int radius = std::max(Truncate(std::ceil(1.5f * sigma_time)), 0);
  const std::vector<SalientPointFrame> padded =
      PadByMirroring(*CHECK_NOTNULL(saliency_point_list), radius);

  for (size_t k = 0; k < saliency_point_list->size(); ++k) {
    for (SalientPoint& point : *(*saliency_point_list)[k]->mutable_point()) {
      PointMean mean(point.angle());
      for (int offset = -radius; offset <= radius; ++offset) {
        for (const SalientPoint& other : padded[k + radius + offset].point()) {
          const float distance = Distance(point, other);
          if (distance > 1.65f * sigma_space) continue;
          mean.Add(other,
                   Gaussian(offset, sigma_time) * other.weight() * Gaussian(distance, sigma_space));
        }
      }
      mean.WriteTo(&point);
    }
  }
}

}  // namespace video::stabilization
