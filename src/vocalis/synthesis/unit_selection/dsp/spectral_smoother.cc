#include "vocalis/synthesis/unit_selection/dsp/spectral_smoother.h"

#include <algorithm>
#include <cmath>

#include "base/split.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/synthesis/dsp/spectral_envelope.h"
#include "vocalis/synthesis/unit_selection/dsp/corrective_filter.h"
#include "vocalis/synthesis/unit_selection/dsp/diagnostic_tools.h"

namespace speech::fenra {
namespace {

constexpr float kShortestSeconds = 0.02f;  // Shorter units and stretches are never filtered.
constexpr float kRampSeconds = 0.03f;
constexpr float kFrameSeconds = 0.03f;  // The least analysis frame at an edge.
constexpr int kVoicedPitchmarks = 5;    // On either side of a voiced join.
constexpr float kDecisionLowHz = 1500;
constexpr float kDecisionHighHz = 4500;
constexpr float kDecisionMarginHz = 500;  // Below the Nyquist frequency.
constexpr float kRightReferenceRatio = 0.65f;
constexpr float kLeftReferenceRatio = 0.35f;
constexpr float kLeastKeptGain = 0.75f;
constexpr float kPeak = 32757;

// The diphone name's two phones, or false.
bool DiphonePhones(const UnitAudio& unit, std::string* left, std::string* right) {
  if (unit.item == nullptr) return false;
  const Val* name = unit.item->features().Find("name");
  if (name == nullptr || name->type() != Val::TYPE_STRING) return false;
  const std::vector<std::string> pieces =
      base::Split(name->AsString(), base::ByChar{'-'}, base::kSkipEmpty);
  if (pieces.size() != 2) return false;
  *left = pieces[0];
  *right = pieces[1];
  return true;
}

// The float under "selected" in the unit's spec features, or false.
bool SelectedValue(const UnitAudio& unit, std::string_view key, float* value) {
  if (unit.spec_features == nullptr) return false;
  const Val* selected = unit.spec_features->Find("selected");
  if (selected == nullptr || selected->AsMap() == nullptr) return false;
  const Val* found = selected->AsMap()->Find(key);
  if (found == nullptr) return false;
  *value = found->AsFloat();
  return true;
}

// The samples over which the corrective filter fades in: three quarters of the stretch to the
// join, and at least 30 ms of it.
int RampLength(int stretch, float sample_rate) {
  return std::max((3 * stretch) / 4,
                  std::min(stretch, static_cast<int>(kRampSeconds * sample_rate)));
}

}  // namespace

PhoneProperty PhonePropertiesOf(const LinguisticAttributes& attributes) {
  return [&attributes](std::string_view phone, std::string_view property) {
    return attributes.HasPhoneFeature(phone, property);
  };
}

PhoneProperty PhonePropertiesOf(const tts::Phonology& phonology) {
  return [&phonology](std::string_view phone, std::string_view property) {
    using tts::PhonemeDefinition;
    if (property == "voiced") return phonology.IsVoiced(phone);
    if (property == "vowel") return phonology.IsVowel(phone);
    const PhonemeDefinition::Manner manner = phonology.GetManner(phone);
    if (property == "stop") return manner == PhonemeDefinition::STOP;
    if (property == "affricate") return manner == PhonemeDefinition::AFFRICATE;
    if (property == "fricative") return manner == PhonemeDefinition::FRICATIVE;
    if (property == "nasal") return manner == PhonemeDefinition::NASAL;
    return false;
  };
}

std::vector<float> UnitAudioToFloat(const UnitAudio& unit) {
  std::vector<float> signal;
  signal.reserve(unit.extension_before.size() + unit.samples.size() + unit.extension_after.size());
  for (const auto* part : {&unit.extension_before, &unit.samples, &unit.extension_after}) {
    signal.insert(signal.end(), part->begin(), part->end());
  }
  return signal;
}

void FloatToUnitAudio(const std::vector<float>& signal, UnitAudio* unit) {
  size_t i = 0;
  for (auto* part : {&unit->extension_before, &unit->samples, &unit->extension_after}) {
    for (int16_t& sample : *part) sample = static_cast<int16_t>(signal[i++]);
  }
}

bool ApplyGainRamp(const std::vector<float>& in, int start, int end, float g0, float g1,
                   std::vector<float>* out) {
  const int m = end - start;
  // A stretch must also lie inside the signal, not only fit its length, to be read.
  if (m + 1 <= 0 || m + 1 > static_cast<int>(in.size()) || start < 0 ||
      end >= static_cast<int>(in.size())) {
    return false;
  }
  *out = in;
  for (int i = start; i <= end; ++i) {
    // A stretch of one sample takes g0, rather than dividing by its length of 0.
    const float gain = m == 0 ? g0 : g0 + static_cast<float>(i - start) * (g1 - g0) / m;
    (*out)[i] = in[i] * gain;
  }
  return true;
}

void LimitModifiedEnergy(const std::vector<float>& source, std::vector<float>* modified) {
  if (source.size() != modified->size()) {
    FENRA_LOG_ERROR("Length of original audio (%d) != length modified audio (%d)",
                    static_cast<int>(source.size()), static_cast<int>(modified->size()));
    return;
  }
  double source_energy = 0;
  double modified_energy = 0;
  float peak = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    source_energy += double{source[i]} * source[i];
    modified_energy += double{(*modified)[i]} * (*modified)[i];
    peak = std::max(peak, std::fabs((*modified)[i]));
  }
  if (source_energy == 0 || modified_energy == 0 || peak == 0) return;
  const auto d = static_cast<float>(
      std::min(std::sqrt(source_energy / modified_energy), double{kPeak / peak}));
  if (d < kLeastKeptGain) {
    *modified = source;
  } else if (d < 1) {
    for (float& y : *modified) y *= d;
  }
}

bool SpectralSmoother::UnitJoinPhone(const UnitAudio& unit, Side side, std::string* phone) {
  std::string left, right;
  if (!DiphonePhones(unit, &left, &right)) return false;
  *phone = side == kLeftSide ? left : right;
  return true;
}

bool SpectralSmoother::JoinIsVoiced(const UnitAudio& left, const UnitAudio& right) {
  const int count_left = static_cast<int>(left.voicing.size());
  for (int i = count_left - 1; i >= std::max(count_left - kVoicedPitchmarks, 0); --i) {
    if (!left.voicing[i]) return false;
  }
  // The right unit's last flag is left out when it has five or fewer.
  const int count_right = std::min(static_cast<int>(right.voicing.size()) - 1, kVoicedPitchmarks);
  for (int i = 0; i < count_right; ++i) {
    if (!right.voicing[i]) return false;
  }
  return true;
}

void SpectralSmoother::DecideSpectralSmoothing(const UnitQueue& queue, bool* smooth_left,
                                               bool* smooth_right) {
  if (!enabled_) {
    *smooth_left = false;
    *smooth_right = false;
    return;
  }
  if (ChooseUnitToFilter(queue.previous, queue.current) == kFilterRight) *smooth_left = true;
  if (ChooseUnitToFilter(queue.current, queue.next) == kFilterLeft) *smooth_right = true;
}

SpectralSmoother::Choice SpectralSmoother::ChooseUnitToFilter(UnitAudio* left, UnitAudio* right) {
  if (left == nullptr || right == nullptr) return kNoSmoothing;
  float join_cost = -1;
  SelectedValue(*right, "join_cost", &join_cost);
  if (join_cost < 0) {
    FENRA_LOG_ERROR("join cost expected but not found");
    return kNoSmoothing;
  }
  if (join_cost == 0) return kNoSmoothing;  // Neighbours in the recording.
  std::string a, b, c, unused;
  if (!DiphonePhones(*left, &a, &b) || !DiphonePhones(*right, &unused, &c)) return kNoSmoothing;
  // b is the phone at the join. A stop is smoothed only between two vowels.
  if (!HasProperty(b, "voiced")) return kNoSmoothing;
  if (HasProperty(b, "stop")) {
    if (HasProperty(a, "stop") || HasProperty(c, "stop")) return kNoSmoothing;
    if (!HasProperty(a, "vowel") || !HasProperty(c, "vowel")) return kNoSmoothing;
  }
  if (HasProperty(b, "affricate") || HasProperty(b, "fricative")) return kNoSmoothing;
  if (!JoinIsVoiced(*left, *right)) return kNoSmoothing;
  if (!ComputeUnitAudioSpectralEnvelope(kRightSide, left) ||
      !ComputeUnitAudioSpectralEnvelope(kLeftSide, right)) {
    return kNoSmoothing;
  }
  Reference reference = ReferenceFromSpectra(*left, *right);
  if (reference == kUndecided) reference = ReferenceFromTargetCost(*left, *right);
  if (reference == kLeftReference) return kFilterRight;
  if (reference == kRightReference) return kFilterLeft;
  return kNoSmoothing;
}

SpectralSmoother::Reference SpectralSmoother::ReferenceFromSpectra(const UnitAudio& left,
                                                                   const UnitAudio& right) const {
  const std::vector<float>& a = left.right_envelope;
  const std::vector<float>& b = right.left_envelope;
  // A silent side gives no decision either: its energy offset would be infinite, and the join
  // filter refuses such a join anyway, so the decision would only end in a failed smoothing.
  if (a.size() != b.size() || !(left.right_energy > 0) || !(right.left_energy > 0)) {
    if (spectral_smoother_trace && a.size() != b.size()) {
      FENRA_LOG_INFO(
          "JointSmoothingReferenceUnitDecisionFromSpectra: pre-computed spectral envelopes "
          "should have the same sizes (%d != %d)",
          static_cast<int>(a.size()), static_cast<int>(b.size()));
    }
    return kNoDecision;
  }
  const float offset = 0.5f * std::log(right.left_energy / left.right_energy);
  const float nyquist = left.sample_rate / 2;
  const auto size = static_cast<float>(a.size());
  // The bounds stay inside the envelopes whatever the rate.
  const int lo = static_cast<int>(std::round(size * kDecisionLowHz / nyquist));
  const int hi = static_cast<int>(
      std::round(size * std::min(nyquist - kDecisionMarginHz, kDecisionHighHz) / nyquist));
  float above = 0;
  float below = 0;
  for (int i = std::max(lo, 0); i < std::min(hi, static_cast<int>(a.size())); ++i) {
    const float d = offset + a[i] - b[i];
    if (d >= 0) {
      above += d;
    } else {
      below -= d;
    }
  }
  const float ratio = above / (above + below);
  const Reference reference = ratio >= kRightReferenceRatio  ? kRightReference
                              : ratio <= kLeftReferenceRatio ? kLeftReference
                                                             : kUndecided;
  if (spectral_smoother_trace) {
    FENRA_LOG_INFO("JointSmoothingReferenceUnitDecisionFromSpectra: sum_ratio = %f", ratio);
    FENRA_LOG_INFO("JointSmoothingReferenceUnitDecisionFromSpectra: reference = %d", reference);
  }
  return reference;
}

SpectralSmoother::Reference SpectralSmoother::ReferenceFromTargetCost(
    const UnitAudio& left, const UnitAudio& right) const {
  float left_cost = 0;
  float right_cost = 0;
  if (!SelectedValue(left, "target_cost", &left_cost) ||
      !SelectedValue(right, "target_cost", &right_cost)) {
    FENRA_LOG_ERROR("Target cost expected but not found");
    return kUndecided;
  }
  const Reference reference = left_cost < right_cost ? kLeftReference : kRightReference;
  if (spectral_smoother_trace) {
    FENRA_LOG_INFO("JointSmoothingReferenceUnitDecisionFromTargetCost: reference = %d", reference);
  }
  return reference;
}

bool SpectralSmoother::ComputeUnitAudioSpectralEnvelope(Side side, UnitAudio* unit) const {
  std::vector<float>& envelope = side == kLeftSide ? unit->left_envelope : unit->right_envelope;
  float& energy = side == kLeftSide ? unit->left_energy : unit->right_energy;
  if (!envelope.empty()) return true;
  if (spectral_smoother_trace) {
    const Val* name = unit->item == nullptr ? nullptr : unit->item->features().Find("name");
    FENRA_LOG_INFO(
        "ComputeUnitAudioSpectralEnvelope: %s: computing %s side",
        name == nullptr || name->type() != Val::TYPE_STRING ? "" : name->AsString().c_str(),
        side == kLeftSide ? "left" : "right");
  }
  const auto n = static_cast<int>(unit->samples.size());
  const float period = side == kLeftSide ? static_cast<float>(unit->first_pitchmark)
                                         : static_cast<float>(n - unit->last_pitchmark + 1);
  const auto frame =
      static_cast<int>(std::max(std::round(3 * period), kFrameSeconds * unit->sample_rate));
  const std::vector<float> signal = UnitAudioToFloat(*unit);
  const int length = static_cast<int>(signal.size());
  const int first = side == kLeftSide ? 0 : length - 1 - frame;
  const int last = side == kLeftSide ? frame : length - 1;
  if (!EstimateSpectralEnvelope(signal, first, last, period, unit->sample_rate, &energy,
                                &envelope)) {
    FENRA_LOG_WARNING(
        "ComputeUnitAudioSpectralEnvelope: problem occurred during the computation of the "
        "spectral envelope of the %s side of the unit audio",
        side == kLeftSide ? "left" : "right");
    envelope.clear();
    return false;
  }
  return true;
}

bool SpectralSmoother::DesignJoinFilter(const std::vector<float>& reference_envelope,
                                        float reference_energy, const UnitAudio& cur, Side side,
                                        JoinFilter* filter) const {
  const std::vector<float>& own = side == kLeftSide ? cur.left_envelope : cur.right_envelope;
  const float own_energy = side == kLeftSide ? cur.left_energy : cur.right_energy;
  // A silent side has no energy to match: the join gain would be infinite or zero, and its log
  // would spoil every value of the envelope, so such a join is not smoothed.
  if (!(own_energy > 0) || !(reference_energy > 0)) return false;
  // The current side's envelope at the reference's energy.
  filter->join_gain = std::sqrt(reference_energy / own_energy);
  std::vector<float> current = own;
  for (float& value : current) value += std::log(filter->join_gain);
  std::string phone;
  const bool nasal = UnitJoinPhone(cur, side, &phone) && HasProperty(phone, "nasal");
  if (!ComputeCorrectiveFilter(reference_envelope, current, cur.sample_rate, kFilterOrder, nasal,
                               &filter->reflections, &filter->gain)) {
    FENRA_LOG_WARNING(
        "ApplySpectralJointSmoothing: Error occurred during the computation of the corrective "
        "filter");
    return false;
  }
  return true;
}

bool SpectralSmoother::SmoothRight(const UnitQueue& queue, UnitAudio* cur,
                                   std::vector<float>* x) const {
  UnitAudio* next = queue.next;
  if (next == nullptr) return false;
  const float fs = cur->sample_rate;
  const int n = static_cast<int>(cur->samples.size());
  const int before = static_cast<int>(cur->extension_before.size());
  const int total = static_cast<int>(x->size());
  const int s = before + std::min(static_cast<int>(0.65f * n), cur->join_sample);
  const int count = total - s;
  if (!(count / fs > kShortestSeconds) || !JoinIsVoiced(*cur, *next) ||
      !ComputeUnitAudioSpectralEnvelope(kLeftSide, next) ||
      !ComputeUnitAudioSpectralEnvelope(kRightSide, cur)) {
    return false;
  }
  JoinFilter filter;
  if (!DesignJoinFilter(next->left_envelope, next->left_energy, *cur, kRightSide, &filter)) {
    return false;
  }
  const std::vector<float>& k = filter.reflections;
  const float gain = filter.join_gain;
  const float filter_gain = filter.gain;
  std::vector<float> y;
  // A ramp that fails leaves the signal unscaled.
  ApplyGainRamp(*x, 0, total - 1, 1.0f, gain, &y);
  if (y.empty()) y = *x;
  const int stretch = count - static_cast<int>(cur->extension_after.size());
  const int ramp = RampLength(stretch, fs);
  const int e = std::min(s + ramp, total);
  const std::vector<float> zeros(k.size(), 0.0f);
  std::vector<float> state;
  // A stretch with no samples (the ramp reaching the end of the signal, or none at all) has
  // nothing to filter: it is passed over instead of failing the join as a bad stretch.
  const bool filtered =
      (e <= s || InterpolatedLatticeFilter(y, s, e - 1, 1.0f, filter_gain, zeros, k, &state, &y)) &&
      (e > total - 1 ||
       InterpolatedLatticeFilter(y, e, total - 1, filter_gain, filter_gain, k, k, &state, &y));
  if (!filtered) {
    FENRA_LOG_WARNING("ApplySpectralJointSmoothing: Error occurred during right-side filtering");
    return false;
  }
  LimitModifiedEnergy(*x, &y);
  *x = std::move(y);
  return true;
}

bool SpectralSmoother::SmoothLeft(const UnitQueue& queue, UnitAudio* cur,
                                  std::vector<float>* x) const {
  UnitAudio* previous = queue.previous;
  if (previous == nullptr) return false;
  const float fs = cur->sample_rate;
  const int n = static_cast<int>(cur->samples.size());
  const int before = static_cast<int>(cur->extension_before.size());
  const int total = static_cast<int>(x->size());
  // The join stretch ends inside the signal, also for a join sample beyond the unit's samples.
  const int s2 =
      std::min(before + std::max(static_cast<int>(0.35f * n), cur->join_sample), total - 1);
  if (!((s2 + 1) / fs > kShortestSeconds) || !JoinIsVoiced(*previous, *cur) ||
      !ComputeUnitAudioSpectralEnvelope(kRightSide, previous) ||
      !ComputeUnitAudioSpectralEnvelope(kLeftSide, cur)) {
    return false;
  }
  JoinFilter filter;
  if (!DesignJoinFilter(previous->right_envelope, previous->right_energy, *cur, kLeftSide,
                        &filter)) {
    return false;
  }
  const std::vector<float>& k = filter.reflections;
  const float gain = filter.join_gain;
  const float filter_gain = filter.gain;
  std::vector<float> y;
  const int stretch = s2 + 1 - before;
  const int ramp = RampLength(stretch, fs);
  const int d = stretch - ramp;
  const int split = before + d;
  const std::vector<float> zeros(k.size(), 0.0f);
  std::vector<float> state;
  // With no samples before the ramp, the fixed stretch is passed over as on the right.
  const bool filtered =
      ApplyGainRamp(*x, 0, total - 1, gain, 1.0f, &y) &&
      (split <= 0 ||
       InterpolatedLatticeFilter(y, 0, split - 1, filter_gain, filter_gain, k, k, &state, &y)) &&
      InterpolatedLatticeFilter(y, split, s2, filter_gain, 1.0f, k, zeros, &state, &y);
  if (!filtered) {
    FENRA_LOG_WARNING("ApplySpectralJointSmoothing: Error occurred during left-side filtering");
    return false;
  }
  LimitModifiedEnergy(*x, &y);
  *x = std::move(y);
  return true;
}

bool SpectralSmoother::ApplySpectralJointSmoothing(bool smooth_left, bool smooth_right,
                                                   const UnitQueue& queue,
                                                   UnitAudio* current) const {
  const float fs = current->sample_rate;
  if (spectral_smoother_trace) SaveAudioQueue(queue, units_smoothed_);
  ++units_smoothed_;
  // A unit without a rate has no length in seconds to judge.
  if (!(fs > 0) || !(current->samples.size() / fs > kShortestSeconds)) return false;
  std::vector<float> x = UnitAudioToFloat(*current);
  if (smooth_right && !SmoothRight(queue, current, &x)) return false;
  if (smooth_left && !SmoothLeft(queue, current, &x)) return false;
  FloatToUnitAudio(x, current);
  return true;
}

}  // namespace speech::fenra
