#include "vocalis/synthesis/hmm/models/model.h"

#include <algorithm>
#include <cmath>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra::hmm {

bool Model::SetDurations(float target, int dur_pdf_index, const TreeMap* features, float* carry) {
  float sum = 0;
  for (const ModelState& state : states_) sum += static_cast<float>(state.duration);
  total_duration_ = 0;
  for (ModelState& state : states_) {
    state.dur_pdf_index = dur_pdf_index;
    // States that have no durations yet share the target equally, where scaling by their sum
    // would divide 0 by 0.
    const float exact = sum > 0 ? target * static_cast<float>(state.duration) / sum
                                : target / static_cast<float>(states_.size());
    const double rounded = std::floor(double{exact} + *carry + 0.5);
    state.duration = static_cast<uint32_t>(std::max(rounded, 1.0));
    total_duration_ += static_cast<int>(state.duration);
    *carry = *carry - static_cast<float>(state.duration) + exact;
  }
  return features == nullptr || CopyDurations(*features);
}

bool Model::SetupDuration(const DensityStream& durations, int index, const TreeMap* features,
                          float* carry, bool edge) {
  float stretch = params_->dur_factor;
  if (features != nullptr && features->Contains("duration_factor")) {
    stretch = features->Get("duration_factor").AsFloat();
  }
  if (stretch <= -6 || edge) stretch = 0;
  // Far beyond any utterance; keeps the rounding within the integers.
  constexpr double kMaxFrames = 1 << 24;
  total_duration_ = 0;
  for (int s = 0; s < num_states(); ++s) {
    // A density past the end of the pool (a damaged voice) is refused rather than read.
    if (!durations.Contains(s, index)) {
      FENRA_LOG_ERROR("No duration PDF %d for state %d", index, s);
      return false;
    }
    const MeanVariance pdf = durations.Pair(s, index, 0);
    float delta = std::clamp(pdf.variance, 0.01f, 10.0f) * stretch;
    if (stretch < 0 && std::fabs(delta) > pdf.mean) delta = -pdf.mean;
    float duration = pdf.mean + delta;
    if (std::isnan(duration)) duration = 1;
    const double rounded = std::floor(double{duration} + *carry + 0.5);
    if (pdf.mean < 0 || !(rounded < kMaxFrames)) {
      FENRA_LOG_ERROR(
          "Invalid duration PDF dur_estimate: pdf_id: %d state: %d final dur: %d (mean: %f var: "
          "%f)",
          index, s, static_cast<int>(std::min(rounded, kMaxFrames)), pdf.mean, pdf.variance);
      return false;
    }
    // Only the frame count is raised to 1: the carry takes the duration as it is, so that the
    // frames given to a state shorter than one are taken back from the states after it.
    ModelState& state = states_[s];
    state.dur_pdf_index = index;
    state.duration = static_cast<uint32_t>(std::max(rounded, 1.0));
    total_duration_ += static_cast<int>(state.duration);
    *carry = *carry - static_cast<float>(state.duration) + duration;
  }
  return features == nullptr || CopyDurations(*features);
}

bool Model::CopyDurations(const TreeMap& features) {
  if (copycat_mode_ != kCopycatDurations && copycat_mode_ != kCopycatStates) return true;
  return features.Contains("state_starts") ? CopyStateDurations(features)
                                           : CopyTotalDuration(features);
}

bool Model::CopyStateDurations(const TreeMap& features) {
  const std::vector<float>& starts = features.Get("state_starts").AsFloatList();
  const Val* ends_value = features.Find("state_ends");
  if (ends_value == nullptr || starts.size() != states_.size() ||
      ends_value->AsFloatList().size() != states_.size()) {
    FENRA_LOG_ERROR("mismatched number of states for state-level copycat");
    return false;
  }
  const std::vector<float>& ends = ends_value->AsFloatList();
  const double frame = static_cast<float>(params_->frame_period) / params_->sample_rate;
  total_duration_ = 0;
  for (size_t i = 0; i < states_.size(); ++i) {
    // The nearest frame, rounding halves up, also for times before the start.
    const int first = static_cast<int>(std::floor(starts[i] / frame + 0.5));
    const int last = static_cast<int>(std::floor(ends[i] / frame + 0.5));
    // A negative count would become some four billion frames of unsigned duration.
    if (last < first) {
      FENRA_LOG_ERROR("State %d of a copied model ends before it starts", int(i));
      return false;
    }
    states_[i].duration = static_cast<uint32_t>(last - first);
    total_duration_ += last - first;
  }
  return true;
}

bool Model::CopyTotalDuration(const TreeMap& features) {
  // The features must hold the duration: without it the map names the key at error level and the
  // copy fails, as each failure of this step does.
  const Val* value = features.Require("val_duration");
  if (value == nullptr) return false;
  const float seconds = value->AsFloat();
  // A NaN is refused with the negative values: every duration scaled by it would be undefined.
  if (!(seconds >= 0)) {
    FENRA_LOG_ERROR("Negative copycat duration");
    return false;
  }
  const double frame = static_cast<float>(params_->frame_period) / params_->sample_rate;
  float frames = 0;
  for (const ModelState& state : states_) frames += static_cast<float>(state.duration);
  total_duration_ = 0;
  for (ModelState& state : states_) {
    const double scaled = std::floor(seconds / (frames * frame) * state.duration + 0.5);
    state.duration = static_cast<uint32_t>(std::max(scaled, 1.0));
    total_duration_ += static_cast<int>(state.duration);
  }
  return true;
}

bool Model::CopyStatesFrom(const Model& other) {
  if (other.num_states() != num_states()) {
    FENRA_LOG_ERROR("Invalid number of states, got %d, expected %d", other.num_states(),
                    num_states());
    return false;
  }
  for (int i = 0; i < num_states(); ++i) {
    const ModelState& from = other.states_[i];
    ModelState& to = states_[i];
    to.lf0_pdf = from.lf0_pdf;
    to.voiced = from.voiced;
    to.voiced_weight = from.voiced_weight;
    to.mcp_pdf = from.mcp_pdf;
    to.me_pdf = from.me_pdf;
  }
  return true;
}

float InterpolateLinear(const std::vector<float>& knots, const std::vector<float>& values,
                        float x) {
  // A single knot, and two knots at one position (a step), would divide by zero below: the one
  // gives its value everywhere, the other the value after the step.
  if (knots.size() == 1) return values[0];
  size_t i = 1;
  while (i + 1 < knots.size() && !(x < knots[i])) ++i;
  if (knots[i] == knots[i - 1]) return values[i];
  return values[i - 1] +
         (x - knots[i - 1]) * (values[i] - values[i - 1]) / (knots[i] - knots[i - 1]);
}

}  // namespace speech::fenra::hmm
