// Loading a unit into PSOLA, and the modification factors spread over its pitchmarks.
#include <cmath>

#include "base/logging.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/dsp/interpolator.h"
#include "vocalis/synthesis/unit_selection/dsp/psola.h"

namespace speech::fenra {
namespace {

constexpr int kMinPitchmarkDistance = 6;  // Samples between consecutive marks, and after the last.
constexpr float kRateGranularity = 100.0f;  // Hz.
constexpr float kMinFrequencyScaling = 0.5f;
constexpr float kMaxFrequencyScaling = 1.5f;
constexpr int kMinInterpolatedValues = 3;

// A piecewise-linear curve through values given every 5 ms from time 0, padded with its last value
// to at least three points. The grid times accumulate in float, as the factors were written.
class FactorCurve {
 public:
  template <typename T>
  explicit FactorCurve(const std::vector<T>& values) : values_(values.begin(), values.end()) {
    while (values_.size() < kMinInterpolatedValues) values_.push_back(values_.back());
    times_.resize(values_.size());
    times_[0] = 0.0f;
    for (size_t k = 1; k < times_.size(); ++k) {
      times_[k] = static_cast<float>(times_[k - 1] + Psola::kFactorStep);
    }
    ready_ = interpolator_.Initialize(times_, values_);
  }

  bool ready() const { return ready_; }
  float At(float seconds) { return interpolator_.Interpolate(seconds); }

 private:
  std::vector<float> values_;
  std::vector<float> times_;
  InterpolatorLinear interpolator_;
  bool ready_ = false;
};

// The first value outside [lower, upper], logged; -1 when all lie inside.
int FirstOutOfBounds(const std::vector<float>& values, float lower, float upper) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (!(values[i] >= lower && values[i] <= upper)) {
      FENRA_LOG_ERROR("vector[%d] = %f is out of bounds: [ %f %f ]", static_cast<int>(i), values[i],
                      lower, upper);
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

bool Psola::Initialize(const UnitAudio& unit) {
  sample_rate_ = static_cast<float>(static_cast<int>(unit.sample_rate));
  SetSamples(unit.samples);
  const bool ok = SetPitchmarks(unit.pitchmarks, unit.voicing);
  // Every factor becomes 1 whenever the unit has pitchmarks, also when they were refused: the
  // factors then report that the unit's marks are not the analysis marks kept.
  if (!unit.pitchmarks.empty()) {
    const std::vector<double> ones(unit.pitchmarks.size(), 1.0);
    SetProsodyScaleFactors(ones, ones, ones, false);
  }
  join_sample_ = unit.join_sample;
  return ok;
}

void Psola::SetSamples(const std::vector<int16_t>& samples) {
  input_.assign(samples.begin(), samples.end());
}

bool Psola::SetPitchmarks(const std::vector<int32_t>& pitchmarks,
                          const std::vector<bool>& voicing) {
  if (pitchmarks.empty()) {
    FENRA_LOG_ERROR("No pitchmark information is available!");
    return false;
  }
  if (pitchmarks.size() != voicing.size()) {
    FENRA_LOG_ERROR(
        "number of analysis pitchmarks (%d) and their corresponding voicing values (%d) should be "
        "equal",
        static_cast<int>(pitchmarks.size()), static_cast<int>(voicing.size()));
    return false;
  }
  if (!ValidatePitchmarks(pitchmarks)) return false;
  pitchmarks_.assign(pitchmarks.begin(), pitchmarks.end());
  voicing_ = voicing;
  return true;
}

bool Psola::ValidatePitchmarks(const std::vector<int32_t>& pitchmarks) const {
  if (pitchmarks.empty()) {
    FENRA_LOG_ERROR("No pitchmarks are supplied!");
    return false;
  }
  if (pitchmarks[0] < 1) {
    FENRA_LOG_ERROR("Psola::ValidatePitchmarks: 1-rst pitchmark[%d] = %d, is negative", 0,
                    pitchmarks[0]);
    return false;
  }
  for (size_t i = 1; i < pitchmarks.size(); ++i) {
    if (int64_t{pitchmarks[i]} < int64_t{pitchmarks[i - 1]} + kMinPitchmarkDistance) {
      FENRA_LOG_ERROR(
          "Psola::ValidatePitchmarks: incorrect pitchmark ordering: (pitchmark[%d] = %d) < "
          "(pitchmark[%d] = %d)",
          static_cast<int>(i - 1), pitchmarks[i - 1], static_cast<int>(i), pitchmarks[i]);
      return false;
    }
  }
  const int last = static_cast<int>(pitchmarks.size()) - 1;
  if (int64_t{pitchmarks[last]} >=
      static_cast<int64_t>(input_.size()) - kMinPitchmarkDistance + 1) {
    FENRA_LOG_ERROR("Psola::ValidatePitchmarks: last pitchmark[%d] = %d, goes beyond end of signal",
                    last, pitchmarks[last]);
    return false;
  }
  return true;
}

template <typename T>
bool Psola::SetGenericScaleFactor(const std::vector<T>& input, const char* name, bool interpolate,
                                  std::vector<double>* output) const {
  const int n = num_marks();
  output->resize(n, 1.0);
  if (input.size() <= 1) {
    output->assign(n, input.empty() ? 1.0 : static_cast<double>(input[0]));
    return true;
  }
  for (size_t i = 0; i < input.size(); ++i) {
    if (!(input[i] >= kMinFactor && input[i] <= kMaxFactor)) {
      FENRA_LOG_ERROR("factor: %s[%d] = %f is out of bounds [%f, %f]", name, static_cast<int>(i),
                      static_cast<double>(input[i]), kMinFactor, kMaxFactor);
      FENRA_LOG_ERROR("Incorrect factors `%s` were given to PSOLA", name);
      return false;
    }
  }
  if (!interpolate) {
    if (static_cast<int>(input.size()) != n) {
      FENRA_LOG_ERROR(
          "Psola::SetGenericScaleFactor: invalid input_scale_factor length (%d); number of "
          "analysis frames = %d",
          static_cast<int>(input.size()), n);
      return false;
    }
    output->assign(input.begin(), input.end());
    return true;
  }
  FactorCurve curve(input);
  if (!curve.ready()) {
    LOG(ERROR) << "Error: !(interpolator.Initialize( 0.0, 0.005, input_scale_factor_copy))";
    return false;
  }
  for (int i = 0; i < n; ++i) (*output)[i] = curve.At(pitchmarks_[i] / sample_rate_);
  return true;
}

template <typename T>
bool Psola::SetFactors(const std::vector<T>& duration, const std::vector<T>& pitch,
                       const std::vector<T>& power, bool interpolate) {
  return SetGenericScaleFactor(duration, "dur", interpolate, &duration_) &&
         SetGenericScaleFactor(pitch, "f0", interpolate, &pitch_) &&
         SetGenericScaleFactor(power, "power", interpolate, &power_);
}

bool Psola::SetProsodyScaleFactors(const std::vector<float>& duration,
                                   const std::vector<float>& pitch, const std::vector<float>& power,
                                   bool interpolate) {
  return SetFactors(duration, pitch, power, interpolate);
}

bool Psola::SetProsodyScaleFactors(const std::vector<double>& duration,
                                   const std::vector<double>& pitch,
                                   const std::vector<double>& power, bool interpolate) {
  return SetFactors(duration, pitch, power, interpolate);
}

bool Psola::SetPulseEffectFactors(const std::vector<float>& secpulse,
                                  const std::vector<float>& jitter,
                                  const std::vector<float>& shimmer, bool interpolate) {
  pulse_effects_.clear();
  if (secpulse.empty() && jitter.empty() && shimmer.empty()) return true;
  random_.Seed(kNoiseSeed);
  const int n = num_marks();
  pulse_effects_.assign(4 * size_t(n), 0.0);
  if (FirstOutOfBounds(secpulse, -0.5f, 0.5f) >= 0) {
    FENRA_LOG_ERROR("SetPulseEffectFactors: `secpulse` is out of bounds");
    return false;
  }
  if (FirstOutOfBounds(jitter, 0.0f, 0.5f) >= 0) {
    FENRA_LOG_ERROR("SetPulseEffectFactors: `jitter` is out of bounds");
    return false;
  }
  if (FirstOutOfBounds(shimmer, 0.0f, 0.5f) >= 0) {
    FENRA_LOG_ERROR("SetPulseEffectFactors: `shimmer` is out of bounds");
    return false;
  }
  // Each effect's value at every pitchmark, then `store` for each: jitter, shimmer, secpulse.
  const auto spread = [&](const std::vector<float>& values, const char* failure, auto store) {
    if (values.empty()) return true;
    if (values.size() == 1) {
      for (int i = 0; i < n; ++i) store(i, values[0]);
      return true;
    }
    if (!interpolate) {
      // A list shorter than the marks leaves the rest without the effect rather than reading
      // past its end.
      for (int i = 0; i < n && i < static_cast<int>(values.size()); ++i) store(i, values[i]);
      return true;
    }
    FactorCurve curve(values);
    if (!curve.ready()) {
      LOG(ERROR) << failure;
      return false;
    }
    for (int i = 0; i < n; ++i) store(i, curve.At(pitchmarks_[i] / sample_rate_));
    return true;
  };
  double* effects = pulse_effects_.data();
  const auto wobble = [&](float c) {
    return c + random_.RandomSymmetric() * std::min(c / 2, 0.01f);
  };
  return spread(jitter, "Error: !(interpolator.Initialize(0.0, 0.005, jitter))",
                [&](int i, float c) {
                  if (c != 0) effects[4 * i + 2] = wobble(c);
                }) &&
         spread(shimmer, "Error: !(interpolator.Initialize(0.0, 0.005, shimmer))",
                [&](int i, float c) {
                  // A zero shimmer, like a zero jitter, keeps its 0 and draws no random value,
                  // so the other effects' draws do not depend on it.
                  if (c != 0 && c < 1) effects[4 * i + 3] = wobble(c);
                }) &&
         spread(secpulse, "Error: !(interpolator.Initialize(0.0, 0.005, secpulse))",
                [&](int i, float c) {
                  if (c == 0) return;
                  const float spread_of_position = c < 0 ? 0.1f : 0.05f;
                  effects[4 * i] = c / 2 + random_.RandomSymmetric() * spread_of_position;
                  effects[4 * i + 1] = 0.5 + random_.RandomSymmetric() * 0.1f;
                });
}

void Psola::SetFrequencyScaling(float factor) {
  frequency_scaling_ = 1.0f;
  // Written so that a NaN factor is refused with the range message too: taken further, it would
  // reach the rates as a NaN converted to an integer.
  if (!(factor >= kMinFrequencyScaling && factor <= kMaxFrequencyScaling)) {
    FENRA_LOG_ERROR("requested frequency scaling factors (%f) are out of range [0.5, 1.5].",
                    factor);
    return;
  }
  const float scaled = std::round(sample_rate_ / (factor * kRateGranularity));
  const float unscaled = std::round(sample_rate_ / kRateGranularity);
  const auto scaled_rate = static_cast<int>(scaled * kRateGranularity);
  const auto unscaled_rate = static_cast<int>(unscaled * kRateGranularity);
  // A rate too low to have a whole 100 Hz step after scaling keeps the factor 1 rather than
  // dividing by 0.
  if (scaled_rate > 0) frequency_scaling_ = static_cast<float>(unscaled_rate) / scaled_rate;
}

int Psola::GetPeriod(int i) const {
  const int n = num_marks();
  int period = 0;
  int factor_index = i;
  if (i < 0) {
    period = pitchmarks_[0];
    factor_index = 0;
  } else if (i >= n - 1) {
    period = static_cast<int>(input_.size()) - 1 - pitchmarks_[n - 1];
    factor_index = n - 1;
  } else {
    period = pitchmarks_[i + 1] - pitchmarks_[i];
  }
  if (!voicing_[factor_index]) return period;
  const auto factor = static_cast<float>(pitch_[factor_index] / frequency_scaling_);
  return static_cast<int>(std::round(static_cast<float>(period) / factor));
}

}  // namespace speech::fenra
