#include "vocalis/synthesis/unit_selection/dsp/process_unit_audio.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/logging.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/dsp/interpolator.h"
#include "vocalis/synthesis/unit_selection/dsp/psola.h"

namespace speech::fenra {
namespace {

constexpr float kFramesPerSecond = 200;  // The factors' 5 ms grid.
constexpr float kFrameSeconds = 0.005f;
constexpr float kPitchStepRatio = 0.2f;
constexpr float kDurationStepRatio = 0.5f;
constexpr float kPitchShare = 0.75f;  // Of the way to the mean F0 across the join.
constexpr float kDurationShare = 0.65f;
constexpr float kPitchFactorRange[2] = {0.75f, 1.25f};
constexpr float kDurationFactorRange[2] = {0.7f, 1.3f};
constexpr int kStablePeriods = 4;
constexpr float kStablePeriodRatio = 1.3f;
constexpr float kPauseStepSeconds = 0.01f;  // Between the pitchmarks of a pause.
constexpr float kMinimumSilenceSeconds = 0.005f;

bool SpecFloat(const UnitAudio* unit, const char* key, float* value) {
  if (unit == nullptr || unit->spec_features == nullptr) return false;
  const Val* found = unit->spec_features->Find(key);
  if (found == nullptr) return false;
  *value = found->AsFloat();
  return true;
}

const TreeMap* ItemMap(const UnitAudio& unit, const char* key) {
  if (unit.item == nullptr) return nullptr;
  const Val* found = unit.item->features().Find(key);
  return found == nullptr ? nullptr : found->AsMap();
}

std::vector<float> FloatList(const TreeMap* map, const char* key) {
  if (map == nullptr) return {};
  const Val* found = map->Find(key);
  if (found == nullptr || found->type() != Val::TYPE_FLOAT_LIST) return {};
  return found->AsFloatList();
}

// factors[i] *= list[i], the list's last value standing for the rest.
void Multiply(const std::vector<float>& list, std::vector<float>* factors) {
  if (list.empty()) return;
  for (size_t i = 0; i < factors->size(); ++i) (*factors)[i] *= list[std::min(i, list.size() - 1)];
}

// Multiplies the factors by the curve through (0, y0), (join, y1), (span, y2) in seconds.
void MultiplyByCurve(const UnitAudio& unit, float y0, float y1, float y2,
                     std::vector<float>* factors) {
  const std::vector<float> times = {0.0f, unit.join_sample / unit.sample_rate,
                                    unit.span / unit.sample_rate};
  const std::vector<float> values = {y0, y1, y2};
  InterpolatorLinear curve;
  // A unit whose join or span does not lie after its start has no curve: its factors stay.
  if (!curve.Initialize(times, values)) return;
  float time = 0;
  for (float& factor : *factors) {
    factor *= curve.Interpolate(time);
    time = static_cast<float>(time + double{kFrameSeconds});
  }
}

}  // namespace

template <typename T>
bool PushFront(T value, int count, std::vector<T>* values) {
  if (count < 0) {
    LOG(ERROR) << "condition failed: number_of_items (" << count << ") >= 0 (0).";
    return false;
  }
  values->insert(values->begin(), count, value);
  return true;
}

template <typename T>
bool PopFront(int count, std::vector<T>* values) {
  if (count == 0) return true;
  if (count < 0) {
    LOG(ERROR) << "condition failed: number_of_items (" << count << ") > 0 (0).";
    return false;
  }
  if (count >= static_cast<int>(values->size())) {
    LOG(ERROR) << "condition failed: number_of_items (" << count << ") < vec->size() ("
               << values->size() << ").";
    return false;
  }
  values->erase(values->begin(), values->begin() + count);
  return true;
}

template bool PushFront(bool, int, std::vector<bool>*);
template bool PushFront(int32_t, int, std::vector<int32_t>*);
template bool PushFront(int16_t, int, std::vector<int16_t>*);
template bool PopFront(int, std::vector<bool>*);
template bool PopFront(int, std::vector<int32_t>*);
template bool PopFront(int, std::vector<int16_t>*);

namespace sigmod {

bool ApplyFadeIn(int start, int end, std::vector<int16_t>* samples) {
  if (end <= 0 || end >= static_cast<int>(samples->size()) || start < 0 || start > end) {
    return false;
  }
  for (int i = start; i <= end; ++i) {
    (*samples)[i] = static_cast<int16_t>((*samples)[i] * (static_cast<float>(i) / end));
  }
  return true;
}

bool ApplyFadeOut(int start, int end, std::vector<int16_t>* samples) {
  if (start < 0 || end <= start || end >= static_cast<int>(samples->size())) return false;
  const auto length = static_cast<float>(end - start);
  for (int i = 0; i <= end - start; ++i) {
    (*samples)[end - i] = static_cast<int16_t>((*samples)[end - i] * (i / length));
  }
  return true;
}

}  // namespace sigmod

ProcessUnitAudio::ProcessUnitAudio(const tts::WavegenConfig& settings, PhoneProperty phone_property)
    : settings_(settings),
      smoother_(settings.use_spectral_joint_smoothing(), std::move(phone_property)) {}

bool ProcessUnitAudio::StablyVoiced(const UnitAudio* unit, bool at_start) {
  if (unit == nullptr || unit->pitchmarks.empty()) return false;
  const std::vector<int32_t>& pm = unit->pitchmarks;
  const int n = static_cast<int>(pm.size());
  const int count = static_cast<int>(unit->samples.size());
  std::vector<int> periods;
  if (at_start) {
    periods.push_back(pm[0]);
    for (int i = 1; i < n && static_cast<int>(periods.size()) < kStablePeriods; ++i) {
      periods.push_back(pm[i] - pm[i - 1]);
    }
    for (int i = 0; i < std::min(n, 4); ++i) {
      if (!unit->voicing[i]) return false;
    }
  } else {
    periods.push_back(count - 1 - pm[n - 1]);
    for (int i = n - 1; i > 0 && static_cast<int>(periods.size()) < kStablePeriods; --i) {
      periods.push_back(pm[i] - pm[i - 1]);
    }
    for (int i = n - 1; i >= std::max(n - 3, 0); --i) {
      if (!unit->voicing[i]) return false;
    }
  }
  const auto [shortest, longest] = std::minmax_element(periods.begin(), periods.end());
  // A period of no length (marks at or past the unit's end) is no stable voicing, and is not
  // divided by.
  return *shortest > 0 && static_cast<float>(*longest) / *shortest < kStablePeriodRatio;
}

void ProcessUnitAudio::Decide(UnitAudio* previous, UnitAudio* current, UnitAudio* next) {
  for (bool* flags : {spectral_, duration_, pitch_}) flags[0] = flags[1] = false;
  const bool prosodic = settings_.use_prosodic_joint_smoothing();
  float a = 0;
  float b = 0;
  if (prosodic && settings_.use_pitch_joint_smoothing()) {
    pitch_[0] = SpecFloat(previous, "val_f0_last", &a) && SpecFloat(current, "val_f0_first", &b) &&
                std::fabs(a - b) / b > kPitchStepRatio && StablyVoiced(previous, false) &&
                StablyVoiced(current, true);
    pitch_[1] = SpecFloat(current, "val_f0_last", &a) && SpecFloat(next, "val_f0_first", &b) &&
                std::fabs(a - b) / a > kPitchStepRatio && StablyVoiced(current, false) &&
                StablyVoiced(next, true);
  }
  if (prosodic && settings_.use_duration_joint_smoothing()) {
    duration_[0] = SpecFloat(previous, "val_duration_right", &a) &&
                   SpecFloat(current, "val_duration_left", &b) && (a - b) / b > kDurationStepRatio;
    duration_[1] = SpecFloat(current, "val_duration_right", &a) &&
                   SpecFloat(next, "val_duration_left", &b) && (a - b) / a > kDurationStepRatio;
  }
  smoother_.DecideSpectralSmoothing({previous, current, next}, &spectral_[0], &spectral_[1]);
}

void ProcessUnitAudio::ApplyPitchCurve(const UnitAudio* previous, const UnitAudio& current,
                                       const UnitAudio* next, std::vector<float>* factors) const {
  const auto clamp = [](float y) {
    return std::clamp(y, kPitchFactorRange[0], kPitchFactorRange[1]);
  };
  float y0 = 1;
  float y1 = 1;
  float y2 = 1;
  float a = 0, b = 0;
  if (pitch_[0] && SpecFloat(previous, "val_f0_last", &a) &&
      SpecFloat(&current, "val_f0_first", &b)) {
    y0 = clamp(1 + kPitchShare * ((a + b) / 2 - b) / b);
  }
  if (pitch_[1] && SpecFloat(&current, "val_f0_last", &a) && SpecFloat(next, "val_f0_first", &b)) {
    y2 = clamp(1 + kPitchShare * ((a + b) / 2 - a) / a);
  }
  if (pitch_[0] && pitch_[1]) y1 = clamp((y0 + y2) / 2);
  MultiplyByCurve(current, y0, y1, y2, factors);
}

void ProcessUnitAudio::ApplyDurationCurve(const UnitAudio* previous, const UnitAudio& current,
                                          const UnitAudio* next,
                                          std::vector<float>* factors) const {
  const auto clamp = [](float y) {
    return std::clamp(y, kDurationFactorRange[0], kDurationFactorRange[1]);
  };
  float y0 = 1;
  float y1 = 1;
  float y2 = 1;
  if (duration_[0] && previous != nullptr) {
    const auto p = static_cast<float>(previous->last_pitchmark - previous->join_sample);
    const auto m1 = static_cast<float>(current.join_sample);
    y0 = clamp(1 + kDurationShare * ((p + m1) / 2 - m1) / m1);
  }
  if (duration_[1] && next != nullptr) {
    const auto m2 = static_cast<float>(current.last_pitchmark - current.join_sample);
    const auto q = static_cast<float>(next->join_sample);
    y2 = clamp(1 + kDurationShare * ((m2 + q) / 2 - m2) / m2);
  }
  if (duration_[0] && duration_[1]) y1 = clamp((y0 + y2) / 2);
  MultiplyByCurve(current, y0, y1, y2, factors);
}

std::unique_ptr<UnitAudio> ProcessUnitAudio::ProcessUnitQueue(
    bool use_voice_modification, const std::vector<UnitAudio*>& queue) {
  if (queue.size() != 3) {
    FENRA_LOG_ERROR("Unexpected problem occurred with audio_queue (queue size = %d)",
                    static_cast<int>(queue.size()));
    return nullptr;
  }
  UnitAudio* previous = queue[0];
  UnitAudio* current = queue[1];
  UnitAudio* next = queue[2];
  if (current == nullptr) return nullptr;
  save_diagnostics_ = settings_.voicemod().save_diagnostics();
  if (save_diagnostics_) FENRA_LOG_INFO("params: %s", settings_.ShortDebugString().c_str());
  Decide(previous, current, next);
  std::unique_ptr<UnitAudio> copy = current->Clone();
  if (spectral_[0] || spectral_[1]) {
    smoother_.ApplySpectralJointSmoothing(spectral_[0], spectral_[1], {previous, current, next},
                                          copy.get());
  }
  bool modified = false;
  if (pitch_[0] || pitch_[1] || duration_[0] || duration_[1] || use_voice_modification) {
    const auto frames = static_cast<int>(copy->span / copy->sample_rate * kFramesPerSecond);
    std::vector<float> duration(std::max(frames, 0), 1.0f);
    std::vector<float> pitch = duration;
    std::vector<float> power = duration;
    if (pitch_[0] || pitch_[1]) ApplyPitchCurve(previous, *copy, next, &pitch);
    if (duration_[0] || duration_[1]) ApplyDurationCurve(previous, *copy, next, &duration);
    const TreeMap* factors = ItemMap(*copy, "voicemod_factors");
    Multiply(FloatList(factors, "dur"), &duration);
    Multiply(FloatList(factors, "f0"), &pitch);
    Multiply(FloatList(factors, "power"), &power);
    modified = ApplyPsola(duration, pitch, power, FloatList(factors, "secpulse"),
                          FloatList(factors, "jitter"), FloatList(factors, "shimmer"), copy.get());
    if (!modified) LOG(ERROR) << "Error occurred during voice modification.";
  }
  if (!modified) FadeEdges(copy.get());
  if (const TreeMap* command = ItemMap(*copy, "voicemod_command")) {
    ApplyVoicemodCommand(*command, copy.get());
  }
  return copy;
}

bool ProcessUnitAudio::ProcessUnit(bool use_voice_modification, UnitAudio* unit) {
  if (unit == nullptr) return false;
  save_diagnostics_ = settings_.voicemod().save_diagnostics();
  if (save_diagnostics_) FENRA_LOG_INFO("params: %s", settings_.ShortDebugString().c_str());
  const TreeMap* factors = ItemMap(*unit, "voicemod_factors");
  bool modified = false;
  if (use_voice_modification && factors != nullptr) {
    modified = ApplyPsola(FloatList(factors, "dur"), FloatList(factors, "f0"),
                          FloatList(factors, "power"), FloatList(factors, "secpulse"),
                          FloatList(factors, "jitter"), FloatList(factors, "shimmer"), unit);
    if (!modified) LOG(ERROR) << "Error occurred during voice modification.";
  }
  if (!modified) FadeEdges(unit);
  const TreeMap* command = ItemMap(*unit, "voicemod_command");
  if (command != nullptr && !ApplyVoicemodCommand(*command, unit)) {
    LOG(ERROR) << "Error: !(ApplyVoicemodCommand(spec[\"voicemod_command\"].A(), audio))";
    return false;
  }
  return true;
}

bool ProcessUnitAudio::ApplyPsola(const std::vector<float>& duration,
                                  const std::vector<float>& pitch, const std::vector<float>& power,
                                  const std::vector<float>& secpulse,
                                  const std::vector<float>& jitter,
                                  const std::vector<float>& shimmer, UnitAudio* unit) const {
  if (unit == nullptr) {
    FENRA_LOG_ERROR("The input unit is invalid!");
    return false;
  }
  Psola psola;
  if (!psola.Initialize(*unit)) {
    FENRA_LOG_ERROR("Error occurred during PSOLA initialization.");
    return false;
  }
  if (!psola.SetProsodyScaleFactors(duration, pitch, power, true)) {
    FENRA_LOG_ERROR("Incorrect prosody scale factors were given to PSOLA.");
    return false;
  }
  if (!psola.SetPulseEffectFactors(secpulse, jitter, shimmer, true)) {
    FENRA_LOG_ERROR("Incorrect pulse effect factors were given to PSOLA.");
    return false;
  }
  psola.SetFrequencyScaling(settings_.voicemod().frequency_warping_factor());
  if (!psola.Process()) {
    FENRA_LOG_ERROR("Error occurred during PSOLA voice transformations.");
    return false;
  }
  psola.GetOutput(unit);
  return true;
}

void ProcessUnitAudio::FadeEdges(UnitAudio* unit) {
  std::vector<int16_t>& s = unit->samples;
  const int count = static_cast<int>(s.size());
  const int first = std::min(unit->first_pitchmark, count);
  const int last = unit->last_pitchmark;
  for (int i = 0; i < first; ++i) {
    s[i] = static_cast<int16_t>(s[i] * (static_cast<float>(i) / first));
  }
  for (int i = std::max(last + 1, 0); i < count; ++i) {
    s[i] = static_cast<int16_t>(s[i] * (static_cast<float>(count - i) / (count - last)));
  }
}

bool ProcessUnitAudio::ApplyVoicemodCommand(const TreeMap& command, UnitAudio* unit) {
  for (const auto& [key, value] : command) {
    if (key == "pause_duration") {
      if (!ApplyPauseCommand(command, unit)) {
        LOG(ERROR) << "Error: !(ApplyPauseCommand(command, audio))";
        return false;
      }
    } else if (key == "mute") {
      std::fill(unit->samples.begin(), unit->samples.end(), 0);
    }
  }
  return true;
}

namespace {

// A pause's target length in samples, the float product of its seconds and the rate, truncated:
// in double, 0.7 s at 16 kHz would give 11199 samples instead of 11200. A negative length is,
// like any below one sample, no target, and leaves that side as it is. False when it is NaN or
// too long, since a length of markup seconds beyond the int range has no sample count to convert
// to.
bool PauseSamples(const TreeMap& pause, const char* side, float sample_rate, int* samples) {
  *samples = 0;
  const Val* seconds = pause.Find(side);
  if (seconds == nullptr) return true;
  constexpr float kBeyondInt = 2147483648.0f;  // 2^31, the first float past the int range.
  const float count = seconds->AsFloat() * sample_rate;
  if (count < 0) return true;
  if (!(count < kBeyondInt)) {
    FENRA_LOG_ERROR("Pause of %f seconds on the %s cannot be made", seconds->AsFloat(), side);
    return false;
  }
  *samples = static_cast<int>(count);
  return true;
}

}  // namespace

bool ProcessUnitAudio::ApplyPauseCommand(const TreeMap& command, UnitAudio* unit) {
  std::vector<int16_t>& samples = unit->samples;
  std::vector<int32_t>& pitchmarks = unit->pitchmarks;
  std::vector<bool>& voicing = unit->voicing;
  if (pitchmarks.empty()) {
    LOG(ERROR) << "Error: !(!pitchmarks.empty())";
    return false;
  }
  if (voicing.size() != pitchmarks.size()) {
    LOG(ERROR) << "Error: !(voicing.size() == pitchmarks.size())";
    return false;
  }
  const Val* pause_value = command.Find("pause_duration");
  const TreeMap* pause = pause_value == nullptr ? nullptr : pause_value->AsMap();
  if (pause == nullptr) {
    LOG(ERROR) << "Error: !(&pause_duration != __null)";
    return false;
  }
  const float fs = unit->sample_rate;
  int left_target = 0;
  int right_target = 0;
  if (!PauseSamples(*pause, "left", fs, &left_target) ||
      !PauseSamples(*pause, "right", fs, &right_target)) {
    return false;
  }
  const auto step = static_cast<int>(kPauseStepSeconds * fs);
  const auto minimum = static_cast<int>(kMinimumSilenceSeconds * fs);

  if (left_target >= 1) {
    if (left_target < minimum) {
      LOG(ERROR) << "Error: !(left_duration_target >= kMinimumSilenceDuration)";
      return false;
    }
    const int current = unit->join_sample;
    if (left_target > current) {
      const int transition = current / 2;
      if (!sigmod::ApplyFadeIn(0, transition, &samples)) {
        LOG(ERROR) << "Error: !(sigmod::ApplyFadeIn(0, transition_duration, &samples))";
        return false;
      }
      const int added = left_target - current;
      if (!PushFront(static_cast<int16_t>(0), added, &samples)) {
        LOG(ERROR) << "Error: !(PushFront( static_cast<int16>(0), added_duration, &samples))";
        return false;
      }
      unit->join_sample += added;
      for (int32_t& mark : pitchmarks) mark += added;
      // One unvoiced mark every step before the first; none when that one lies before the start.
      const int count = step > 0 ? (pitchmarks[0] - step) / step : 0;
      if (!PushFront(int32_t{0}, count, &pitchmarks)) {
        LOG(ERROR) << "Error: !(PushFront(0, number_new_pitchmarks, &pitchmarks))";
        return false;
      }
      for (int i = 0; i < count; ++i) pitchmarks[i] = step * (i + 1) - 1;
      if (!PushFront(false, count, &voicing)) {
        LOG(ERROR) << "Error: !(PushFront(false, number_new_pitchmarks, &voicing))";
        return false;
      }
    } else if (left_target < current) {
      const int removed = current - left_target;
      if (!PopFront(removed, &samples)) {
        LOG(ERROR) << "Error: !(PopFront(removed_duration, &samples))";
        return false;
      }
      unit->join_sample -= removed;
      for (int32_t& mark : pitchmarks) mark -= removed;
      const int bound = std::min(step, unit->join_sample);
      int dropped = 0;
      while (dropped < static_cast<int>(pitchmarks.size()) && pitchmarks[dropped] < bound) {
        ++dropped;
      }
      if (!PopFront(dropped, &pitchmarks)) {
        LOG(ERROR) << "Error: !(PopFront(number_deleted_pitchmarks, &pitchmarks))";
        return false;
      }
      if (!PopFront(dropped, &voicing)) {
        LOG(ERROR) << "Error: !(PopFront(number_deleted_pitchmarks, &voicing))";
        return false;
      }
    }
  }

  if (right_target >= 1) {
    if (right_target < minimum) {
      LOG(ERROR) << "Error: !(right_duration_target >= kMinimumSilenceDuration)";
      return false;
    }
    const int count = static_cast<int>(samples.size());
    const int current = count - unit->join_sample;
    if (right_target > current) {
      if (!sigmod::ApplyFadeOut(count - current / 2, count - 1, &samples)) {
        LOG(ERROR) << "Error: !(sigmod::ApplyFadeOut( samples.size() - transition_duration, "
                      "samples.size() - 1, &samples))";
        return false;
      }
      samples.resize(static_cast<size_t>(unit->join_sample) + right_target, 0);
      const int new_count = static_cast<int>(samples.size());
      // Below 100 Hz a step has no samples, and would add marks without end.
      for (int x = pitchmarks.back(); step > 0 && x + 2 * step < new_count;) {
        x += step;
        pitchmarks.push_back(x - 1);
        voicing.push_back(false);
      }
    } else if (right_target < current) {
      samples.resize(unit->join_sample + right_target);
      const int bound = std::max(static_cast<int>(samples.size()) - step, unit->join_sample);
      while (!pitchmarks.empty() && pitchmarks.back() > bound) {
        pitchmarks.pop_back();
        voicing.pop_back();
      }
    }
  }

  if (pitchmarks.empty()) {
    LOG(ERROR) << "Error: !(!pitchmarks.empty())";
    return false;
  }
  const int count = static_cast<int>(samples.size());
  unit->first_pitchmark = pitchmarks.front();
  unit->last_pitchmark = pitchmarks.back();
  unit->last_sample_index = count - 1;
  unit->span = count - unit->first_pitchmark;
  return true;
}

}  // namespace speech::fenra
