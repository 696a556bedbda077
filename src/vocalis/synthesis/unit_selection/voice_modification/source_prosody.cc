#include "vocalis/synthesis/unit_selection/voice_modification/source_prosody.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/logging.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/common/string_utils.h"
#include "vocalis/synthesis/dsp/piecewise_linear_regression.h"
#include "vocalis/synthesis/unit_selection/audio/unit_audio.h"
#include "vocalis/synthesis/unit_selection/voice_modification/factor_interpolation.h"

namespace speech::fenra {
namespace {

constexpr float kMaxUnitF0 = 1000;  // Hz; a unit's F0 above it is a marker for unvoiced.
constexpr float kUnvoiced = -std::numeric_limits<float>::infinity();  // Log pitch.

// A pitch model leaves out the ends of its segment, where the pitch of a unit is least reliable:
// 15 % of each half, at most 20 ms.
constexpr float kEdgeFraction = 0.15f;
constexpr float kMaxEdgeSeconds = 0.02f;

constexpr float kMillisecond = 0.001f;  // Duration targets are given in milliseconds.

// The F0 of a unit at its first sample, half-way to its join, at its join, half-way from there to
// its end, and at its end.
struct UnitF0 {
  float first = 0;
  float left_mid = 0;
  float mid = 0;
  float right_mid = 0;
  float last = 0;
};

UnitF0 ReadUnitF0(const LinguisticItem& item, const std::string& path) {
  const TreeMap* values = &item.features();
  if (!path.empty()) {
    const Val* selected = item.Find(SelectedUnitPath(item, path));
    values = selected == nullptr ? nullptr : selected->AsMap();
  }
  auto read = [values](const char* key) {
    const Val* value = values == nullptr ? nullptr : values->Find(key);
    const float hz = value == nullptr ? 0 : value->AsFloat();
    return hz > kMaxUnitF0 ? 0 : hz;
  };
  return {read("val_f0_first"), read("val_f0_leftmid"), read("val_f0_mid"), read("val_f0_rightmid"),
          read("val_f0_last")};
}

int FrameAt(float seconds) { return static_cast<int>(seconds * kFactorFramesPerSecond); }

// Frame i of [start, end] at i / (end - start); a segment of one frame sits at 0.
std::vector<float> RelativeFrameTimes(int start, int end) {
  const int count = end - start + 1;
  std::vector<float> times(count, 0.0f);
  for (int i = 1; i < count; ++i) times[i] = static_cast<float>(i) / (end - start);
  return times;
}

}  // namespace

// The target of a contour model: knots in relative time and log pitch, and the line through them.
struct SourceProsody::ContourTarget {
  ContourTarget() = default;
  ContourTarget(const ContourTarget&) = delete;  // The line points into the knots.
  ContourTarget& operator=(const ContourTarget&) = delete;

  // Checks the frame vectors against each other and draws the line.
  bool Prepare(int start, int end, const std::vector<float>& source,
               const std::vector<float>& source_model, const std::vector<float>& target_model) {
    REQUIRE_AS(ComputePitchModel_SanityChecks(times, values, start, end, source, source_model,
                                              target_model),
               "ComputePitchModel_SanityChecks( target_model_times, target_model_values, "
               "start_frame_index, end_frame_index, source, *source_model, *target_model)");
    REQUIRE_AS(line.Initialize(times, values),
               "interpolator.Initialize( target_model_times, target_model_values)");
    return true;
  }

  std::vector<float> times;
  std::vector<float> values;
  int zeros = 0;  // Knots at 0 Hz.
  InterpolatorLinear line;
};

bool SourceProsody::EstimateSourceProsody(const LinguisticStream& specification,
                                          const std::string& path) {
  time_in_seconds_.clear();
  time_in_phonemes_.clear();
  std::vector<float> pitch_times;
  std::vector<float> pitch_values;
  auto add_pitch = [&](float time, float hz) {
    if (hz <= 0) return;
    pitch_times.push_back(time);
    pitch_values.push_back(hz);
  };
  auto add_anchor = [&](float seconds, float address) {
    time_in_seconds_.push_back(seconds);
    time_in_phonemes_.push_back(address);
  };

  float time = 0;
  float address = 0;
  float carry = 0;  // The previous unit's last F0, which its successor's first one continues.
  for (LinguisticItem* item = specification.head(); item != nullptr; item = item->next()) {
    UnitF0 f0 = ReadUnitF0(*item, path);
    if (item != specification.head()) {
      if (f0.first > 0 && carry > 0) {
        f0.first = (carry + f0.first) / 2;
      } else if (carry > 0) {
        f0.first = carry;
      }
    }
    carry = f0.last;
    REQUIRE_AS(item->Has("val_duration_left"), "item->contains(\"val_duration_left\")");
    REQUIRE_AS(item->Has("val_duration_right"), "item->contains(\"val_duration_right\")");
    const float left = item->GetFloat("val_duration_left");
    const float right = item->GetFloat("val_duration_right");
    add_pitch(time, f0.first);
    add_pitch(time + left / 2, f0.left_mid);
    add_pitch(time + left, f0.mid);
    add_pitch(time + left + right / 2, f0.right_mid);
    add_anchor(time, address);
    add_anchor(time + left, address + 0.5f);
    address += 1;
    time += left + right;
  }
  add_pitch(time, carry);
  add_anchor(time, address);

  total_duration_ = time;
  // Units of negative duration can leave the utterance before its start: its pitch track is then
  // empty, where a negative length would ask for an impossible allocation.
  pitch_.assign(std::max(FrameAt(time), 0), 0.0f);
  REQUIRE_AS((sigmod::Interpolate<InterpolatorLinear>(pitch_times, pitch_values, 0.0f,
                                                      kFactorSamplingStep, &pitch_)),
             "( sigmod::Interpolate<float, sigmod::InterpolatorLinear<float> >( time, pitch, "
             "0.0f, kFactorSamplingStep, &source_prosody_.pitch_))");
  REQUIRE_AS(seconds_to_phonemes_.Initialize(time_in_seconds_, time_in_phonemes_),
             "source_prosody_.seconds_to_phonemes_.Initialize( source_prosody_.time_in_seconds_, "
             "source_prosody_.time_in_phonemes_)");
  REQUIRE_AS(phonemes_to_seconds_.Initialize(time_in_phonemes_, time_in_seconds_),
             "source_prosody_.phonemes_to_seconds_.Initialize( source_prosody_.time_in_phonemes_, "
             "source_prosody_.time_in_seconds_)");
  return true;
}

void SourceProsody::SetSegment(float start_time, float mid_time, float end_time) {
  start_time_ = start_time;
  mid_time_ = mid_time;
  end_time_ = end_time;
}

bool SourceProsody::SanityCheckSourceProsody() const {
  const std::vector<float>& seconds = time_in_seconds_;
  const std::vector<float>& phonemes = time_in_phonemes_;
  REQUIRE_COMPARISON(seconds.size(), "source_prosody_.time_in_seconds_.size()", >, 0, "0");
  REQUIRE_COMPARISON(seconds.front(), "source_prosody_.time_in_seconds_.front()", ==, 0, "0");
  REQUIRE_COMPARISON(end_time_, "source_prosody_.end_time_", <=, seconds.back(),
                     "source_prosody_.time_in_seconds_.back()");
  REQUIRE_COMPARISON(start_time_, "source_prosody_.start_time_", <=, mid_time_,
                     "source_prosody_.mid_time_");
  REQUIRE_COMPARISON(mid_time_, "source_prosody_.mid_time_", <=, end_time_,
                     "source_prosody_.end_time_");
  REQUIRE_COMPARISON(start_time_, "source_prosody_.start_time_", <, end_time_,
                     "source_prosody_.end_time_");
  REQUIRE_COMPARISON(seconds.size(), "source_prosody_.time_in_seconds_.size()", ==, phonemes.size(),
                     "source_prosody_.time_in_phonemes_.size()");
  for (size_t n = 1; n < seconds.size(); ++n) {
    REQUIRE_COMPARISON(seconds[n - 1], "source_prosody_.time_in_seconds_[n - 1]", <, seconds[n],
                       "source_prosody_.time_in_seconds_[n]");
    REQUIRE_COMPARISON(phonemes[n - 1], "source_prosody_.time_in_phonemes_[n - 1]", <, phonemes[n],
                       "source_prosody_.time_in_phonemes_[n]");
  }
  return true;
}

float SourceProsody::PhonemeAddressToRelativeTime(float address) {
  const float start_address = seconds_to_phonemes_.Interpolate(start_time_);
  const float seconds = phonemes_to_seconds_.Interpolate(address - 1 + start_address);
  return (seconds - start_time_) / (end_time_ - start_time_);
}

bool SourceProsody::ComputePitchModel(const std::string& type, const std::vector<float>& params,
                                      int* start, int* end, std::vector<float>* source,
                                      std::vector<float>* source_model,
                                      std::vector<float>* target_model) {
  REQUIRE_AS(SanityCheckSourceProsody(), "SanityCheckSourceProsody()");
  *start =
      FrameAt(start_time_ + std::min(kEdgeFraction * (mid_time_ - start_time_), kMaxEdgeSeconds));
  *end = FrameAt(end_time_ - std::min(kEdgeFraction * (end_time_ - mid_time_), kMaxEdgeSeconds));
  if (*start < 1) *start = 0;
  *end = std::min(*end, static_cast<int>(pitch_.size()) - 1);
  for (size_t i = 0; i < source->size(); ++i) {
    const float hz = i < pitch_.size() ? pitch_[i] : 0;
    (*source)[i] = hz > 0 ? std::log(hz) : kUnvoiced;
  }

  if (type == "mean") {
    REQUIRE_AS(ComputePitchModel_Mean(params, *start, *end, *source, source_model, target_model),
               "ComputePitchModel_Mean(model_params, *start_frame_index, *end_frame_index, "
               "*source, source_model, target_model)");
  } else if (type == "piecewiselinear" || type == "piecewiselinearWithPhonemeAddressing") {
    REQUIRE_AS(ComputePitchModel_PiecewiseLinear(type, params, *start, *end, *source, source_model,
                                                 target_model),
               "ComputePitchModel_PiecewiseLinear( model_type, model_params, *start_frame_index, "
               "*end_frame_index, *source, source_model, target_model)");
  } else if (type == "CopyCat" || type == "CopyCatWithPhonemeAddressing") {
    REQUIRE_AS(
        ComputePitchModel_CopyCat(type, params, *start, *end, *source, source_model, target_model),
        "ComputePitchModel_CopyCat( model_type, model_params, *start_frame_index, "
        "*end_frame_index, *source, source_model, target_model)");
  } else {
    LOG(ERROR) << "unknown model-type for f0 contour: " << type;
    return false;
  }
  return true;
}

bool SourceProsody::ComputePitchModel_Mean(const std::vector<float>& params, int start, int end,
                                           const std::vector<float>& source,
                                           std::vector<float>* source_model,
                                           std::vector<float>* target_model) const {
  double sum = 0;
  int voiced = 0;
  for (int i = start; i <= end; ++i) {
    if (!std::isfinite(source[i])) continue;
    sum += source[i];
    ++voiced;
  }
  const auto mean = static_cast<float>(sum / voiced);  // NaN without voiced frames: none is used.
  std::fill(source_model->begin(), source_model->end(), mean);
  const float target_mean = params[0];
  if (target_mean == 0) {  // Keep the source's mean.
    std::fill(target_model->begin(), target_model->end(), mean);
    return true;
  }
  if (target_mean < kMinAcceptablePitch) {
    LOG(ERROR) << "Error: target_mean (" << target_mean << ") < kMinAcceptablePitch ("
               << kMinAcceptablePitch << ").";
    return false;
  }
  if (target_mean > kMaxAcceptablePitch) {
    LOG(ERROR) << "Error: target_mean (" << target_mean << ") > kMaxAcceptablePitch ("
               << kMaxAcceptablePitch << ").";
    return false;
  }
  std::fill(target_model->begin(), target_model->end(), std::log(target_mean));
  return true;
}

bool SourceProsody::ReadContourKnots(bool phoneme_addressing, const std::vector<float>& params,
                                     int pairs, bool allow_zero, ContourTarget* target) {
  for (int pair = 0; pair < pairs; ++pair) {
    const float given_time = params[2 * pair];
    const float value = params[2 * pair + 1];
    const float relative_time =
        phoneme_addressing ? PhonemeAddressToRelativeTime(given_time) : given_time;
    const float max_relative_time = phoneme_addressing ? time_in_phonemes_.back() : 1.0f;
    REQUIRE_COMPARISON(relative_time, "relative_time", >=, 0.0f, "0.0f");
    REQUIRE_COMPARISON(relative_time, "relative_time", <=, max_relative_time, "max_relative_time");
    if (allow_zero && value == 0) {
      ++target->zeros;
      target->values.push_back(kUnvoiced);
    } else {
      REQUIRE_COMPARISON(value, "value", >=, kMinAcceptablePitch, "kMinAcceptablePitch");
      REQUIRE_COMPARISON(value, "value", <=, kMaxAcceptablePitch, "kMaxAcceptablePitch");
      target->values.push_back(std::log(value));
    }
    target->times.push_back(relative_time);
  }
  return true;
}

bool SourceProsody::ComputePitchModel_PiecewiseLinear(const std::string& type,
                                                      const std::vector<float>& params, int start,
                                                      int end, const std::vector<float>& source,
                                                      std::vector<float>* source_model,
                                                      std::vector<float>* target_model) {
  REQUIRE_COMPARISON(params.size() % 2, "model_params.size() % 2", ==, 1, "1");
  ContourTarget target;
  if (!ReadContourKnots(type == "piecewiselinearWithPhonemeAddressing", params,
                        static_cast<int>(params.size() / 2), true, &target)) {
    return false;
  }
  const bool follow_source = target.zeros == static_cast<int>(target.values.size());
  if (target.zeros != 0 && !follow_source) {
    LOG(ERROR) << "Error: (number_zero_values != 0 && number_zero_values != "
                  "target_model_values.size())";
    return false;
  }

  // Fits the source contour with knots at the target's times; with all target values 0 the
  // target is that fitted line itself.
  auto estimate = [&] {
    if (!target.Prepare(start, end, source, *source_model, *target_model)) return false;
    const std::vector<float> contour_times = RelativeFrameTimes(start, end);
    const std::vector<float> contour_values(source.begin() + start, source.begin() + end + 1);
    std::vector<float> fit;
    REQUIRE_AS(sigmod::PiecewiseLinearRegressionEstimationSecure(contour_times, contour_values,
                                                                 target.times, nullptr, &fit),
               "sigmod::PiecewiseLinearRegressionEstimationSecure( source_contour_times, "
               "source_contour_values, target_model_times, __null, &source_model_values)");
    // The fit has one value per frame of the segment; one of another length would write past the
    // segment's frames.
    REQUIRE_EQ(fit.size(), contour_times.size());
    for (size_t i = 0; i < fit.size(); ++i) {
      (*source_model)[start + i] = fit[i];
      (*target_model)[start + i] =
          follow_source ? fit[i] : target.line.Interpolate(contour_times[i]);
    }
    return true;
  };
  REQUIRE_AS(estimate(),
             "ComputePitchModel_EstimatePiecewiseLinearModelParameters( target_model_times, "
             "target_model_values, number_zero_values, start_frame_index, end_frame_index, "
             "source, source_model, target_model)");
  return true;
}

bool SourceProsody::ComputePitchModel_CopyCat(const std::string& type,
                                              const std::vector<float>& params, int start, int end,
                                              const std::vector<float>& source,
                                              std::vector<float>* source_model,
                                              std::vector<float>* target_model) {
  REQUIRE_COMPARISON(params.size() % 2, "model_params.size() % 2", ==, 0, "0");
  ContourTarget target;
  if (!ReadContourKnots(type == "CopyCatWithPhonemeAddressing", params,
                        static_cast<int>(params.size() / 2), false, &target)) {
    return false;
  }
  auto estimate = [&] {
    if (!target.Prepare(start, end, source, *source_model, *target_model)) return false;
    const std::vector<float> frame_times = RelativeFrameTimes(start, end);
    for (size_t i = 0; i < frame_times.size(); ++i) {
      (*source_model)[start + i] = source[start + i];
      (*target_model)[start + i] = target.line.Interpolate(frame_times[i]);
    }
    return true;
  };
  REQUIRE_AS(estimate(),
             "ComputePitchModel_EstimateCopyCatModelParameters( target_model_times, "
             "target_model_values, start_frame_index, end_frame_index, source, source_model, "
             "target_model)");
  return true;
}

bool ComputePitchModel_SanityChecks(const std::vector<float>& target_times,
                                    const std::vector<float>& target_values, int start, int end,
                                    const std::vector<float>& source,
                                    const std::vector<float>& source_model,
                                    const std::vector<float>& target_model) {
  REQUIRE_COMPARISON(target_times.size(), "target_model_times.size()", ==, target_values.size(),
                     "target_model_values.size()");
  REQUIRE_COMPARISON(source_model.size(), "source_model.size()", ==, source.size(),
                     "source.size()");
  REQUIRE_COMPARISON(source_model.size(), "source_model.size()", ==, target_model.size(),
                     "target_model.size()");
  REQUIRE_COMPARISON(start, "start_frame_index", <=, end, "end_frame_index");
  REQUIRE_COMPARISON(end, "end_frame_index", <, source.size(), "source.size()");
  return true;
}

bool SourceProsody::ComputeDurationModel(const std::string& type, const std::vector<float>& params,
                                         int* start, int* end, std::vector<float>* source,
                                         std::vector<float>* source_model,
                                         std::vector<float>* target_model) {
  REQUIRE_AS(type == "mean", "model_type == \"mean\"");
  *start = FrameAt(start_time_);
  // A segment that ends with the utterance ends one frame past the track; its last frame is the
  // track's last.
  *end = std::min(FrameAt(end_time_), static_cast<int>(pitch_.size()) - 1);
  std::fill(source->begin(), source->end(), end_time_ - start_time_);
  std::fill(source_model->begin(), source_model->end(), end_time_ - start_time_);
  std::fill(target_model->begin(), target_model->end(), params[0] * kMillisecond);
  return true;
}

bool SourceProsody::EstimateModificationFactorsFromModel(const std::string& factor,
                                                         const std::string& type,
                                                         const std::vector<float>& params,
                                                         std::vector<float>* factors) {
  std::vector<float> source(factors->size(), 0.0f);
  std::vector<float> source_model = source;
  std::vector<float> target_model = source;
  int start = 0;
  int end = 0;
  if (factor == "f0") {
    REQUIRE_AS(ComputePitchModel(type, params, &start, &end, &source, &source_model, &target_model),
               "ComputePitchModel(model_type, model_params, &start_frame_index, &end_frame_index, "
               "&source, &source_model, &target_model)");
  } else if (factor == "dur") {
    REQUIRE_AS(
        ComputeDurationModel(type, params, &start, &end, &source, &source_model, &target_model),
        "ComputeDurationModel(model_type, model_params, &start_frame_index, &end_frame_index, "
        "&source, &source_model, &target_model)");
  } else {
    LOG(ERROR) << "condition failed: factor_name (" << factor << ") == \"dur\" (dur).";
    return false;
  }
  REQUIRE_COMPARISON(start, "start_frame_index", >=, 0, "0");
  REQUIRE_COMPARISON(start, "start_frame_index", <, source.size(), "source.size()");
  REQUIRE_COMPARISON(end, "end_frame_index", >=, start, "start_frame_index");
  REQUIRE_COMPARISON(end, "end_frame_index", <, source.size(), "source.size()");
  REQUIRE_COMPARISON(source.size(), "source.size()", ==, factors->size(), "factors->size()");
  REQUIRE_COMPARISON(target_model.size(), "target_model.size()", ==, source_model.size(),
                     "source_model.size()");

  const float weight = params.back();
  std::vector<float>& f = *factors;
  for (int a = start; a < end; ++a) {
    if (factor == "f0") {
      if (!std::isfinite(source[a]) || !(f[a] > 0)) continue;
      // The log pitch with the factors so far becomes the target plus `weight` times its
      // deviation from the source's model.
      const float current = std::log(f[a]) + source[a];
      f[a] *= std::exp(target_model[a] - current + weight * (current - source_model[a]));
    } else {
      const float current = f[a] * source[a];
      if (current > 0) {
        f[a] *= (target_model[a] + weight * (current - source_model[a])) / current;
      }
    }
  }
  return true;
}

bool SourceProsody::UpdateModificationsFromModel(const std::string& name,
                                                 const std::vector<float>& params,
                                                 FactorTracks* modifications) {
  if (params.size() < 2) {
    LOG(ERROR) << "condition failed: factor_model_params.size() (" << params.size()
               << ") >= 2 (2). message: " << name;
    return false;
  }
  // "model", the factor and the model type.
  const std::vector<std::string> pieces = SplitString(name, '_');
  if (pieces.size() != 3) {
    LOG(ERROR) << "condition failed: factor_basename_components.size() (" << pieces.size()
               << ") == 3 (3). message: " << name;
    return false;
  }
  const std::string& factor = pieces[1];
  const std::string& type = pieces[2];
  auto [track, added] = modifications->try_emplace(factor);
  if (added) track->second.assign(pitch_.size(), 1.0f);
  REQUIRE_AS(EstimateModificationFactorsFromModel(factor, type, params, &track->second),
             "EstimateModificationFactorsFromModel(factor_basename, factor_model_type, "
             "factor_model_params, factors)");
  return true;
}

}  // namespace speech::fenra
