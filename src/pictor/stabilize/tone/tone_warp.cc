#include "pictor/stabilize/tone/tone_warp.h"

#include <algorithm>

#include "base/logging.h"
#include "pictor/stabilize/motion/support/image_ops.h"

namespace video::stabilization {

ToneWarp::ToneWarp(const ToneWarpOptions& options)
    : domain_(options.log_domain(), options.normalized_intensities()),
      lut_step_(options.lut_step()) {
  // A spacing below one would divide by zero while filling the tables.
  CHECK_GE(options.lut_step(), 1);
}

void ToneWarp::Initialize(const std::vector<ToneChange>& tone_changes,
                          const std::vector<GainBiasModel>& update_models) {
  for (const ToneChange& change : tone_changes) {
    bool ignored_success;
    GainBiasModelAdapter::Invert(change.gain_bias(), &ignored_success);
    CHECK(ignored_success) << "Low degree of freedom model is asssumed be invertible.";
  }
  CHECK_WITH_TEXT(tone_changes.size() == update_models.size(),
                  "gain_bias_.size() == update_models_.size()");
  update_models_ = update_models;
}

void ToneWarp::Apply(int frame_index, const cvx::Mat& input, cvx::Mat* output) const {
  // The caller's limits, made fatal: a frame index beyond the corrections would read past them,
  // and an image of another type would be read as three bytes a pixel.
  CHECK(frame_index >= 0 && frame_index < update_models_.size());
  CHECK_EQ(input.type(), CV_8UC3);
  CHECK_NOTNULL(output);

  const auto corrected = [&](int level) {
    const float value = domain_.FromLevel(level);
    auto color =
        GainBiasModelAdapter::TransformColor(update_models_[frame_index], {value, value, value});
    for (float& channel : color) channel = domain_.ToLevel(channel);
    return color;
  };

  // The last span ends at 255 and is shorter when the step does not divide that.
  constexpr int kLastLevel = 255;
  cvx::Mat table(1, kLastLevel + 1, CV_8UC3);
  for (int first = 0; first < kLastLevel;) {
    const int span = std::min(lut_step_, kLastLevel - first);
    const auto from = corrected(first);
    const auto to = corrected(first + span);
    for (int i = 0; i <= span; ++i) {
      const float t = i < span ? i * (1.0f / span) : 1;
      cv::Vec3b& entry = table.at<cv::Vec3b>(first + i);
      for (int k = 0; k < 3; ++k) entry[k] = RoundToByte((1 - t) * from[k] + t * to[k]);
    }
    first += span;
  }
  cvx::lookUp(input, table, *output);
}

}  // namespace video::stabilization
