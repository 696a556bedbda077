#include "vocalis/synthesis/unit_selection/voice_modification/factor_tracks.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/unit_selection/dsp/diagnostic_tools.h"
#include "vocalis/synthesis/unit_selection/voice_modification/factor_interpolation.h"

namespace speech::fenra {
namespace {

constexpr std::string_view kRandomPrefix = "random_";
constexpr std::string_view kSpanPrefix = "span_";
constexpr std::string_view kModelPrefix = "model_";

// A factor settles from neutral this far outside a run of items or a span, in seconds.
constexpr float kMaxItemRamp = 0.01f;
constexpr float kItemRampFraction = 0.1f;  // Of the neighbouring item's duration.
constexpr float kSpanRamp = 0.001f;
// A span's last phoneme ends one frame early, so that its models stay inside the track.
constexpr float kSpanEndMargin = kFactorSamplingStep;

constexpr float kDuplicateTimeShift = 1.0f / 96000;  // Seconds.

// A single value on an item holds over this part of it.
constexpr float kSingleValueStart = 0.1f;
constexpr float kSingleValueEnd = 0.9f;

// The rate that a span entry's "words_per_minute" becomes, as relative times.
constexpr float kRateStart = 0.01f;
constexpr float kRateEnd = 0.99f;

bool IsPulseEffect(std::string_view name) {
  return name == "secpulse" || name == "jitter" || name == "shimmer";
}

std::string_view WithoutRandomPrefix(std::string_view name) {
  if (base::StartsWith(name, kRandomPrefix)) name.remove_prefix(kRandomPrefix.size());
  return name;
}

TreeMap* MapOf(LinguisticItem* item, std::string_view key) {
  const Val* value = item == nullptr ? nullptr : item->Find(key);
  return value == nullptr ? nullptr : item->features().GetOrCreateSubMap(key);
}

const TreeMap* MapOf(const LinguisticItem* item, std::string_view key) {
  const Val* value = item == nullptr ? nullptr : item->Find(key);
  return value == nullptr ? nullptr : value->AsMap();
}

// A factor's list, a single number counting as a list of one.
std::vector<float> FloatsOf(const Val& value) {
  if (value.type() == Val::TYPE_FLOAT || value.type() == Val::TYPE_INT) return {value.AsFloat()};
  return value.AsFloatList();
}

std::vector<std::string> KeysWithPrefix(const TreeMap& map, std::string_view prefix) {
  std::vector<std::string> keys;
  for (const auto& entry : map) {
    if (base::StartsWith(entry.first, prefix)) keys.push_back(entry.first);
  }
  return keys;
}

LinguisticItem* DeepestLastDescendant(LinguisticItem* item) {
  while (item->last_daughter() != nullptr) item = item->last_daughter();
  return item;
}

LinguisticItem* DeepestFirstDescendant(LinguisticItem* item) {
  while (item->first_daughter() != nullptr) item = item->first_daughter();
  return item;
}

float DurationOf(const LinguisticItem* item) {
  return item == nullptr ? 0 : item->GetFloat("duration");
}

const std::string& NameOrUnknown(const LinguisticItem& item) {
  static const std::string kUnknown = "UNKNOWN";
  return item.HasName() ? item.name() : kUnknown;
}

struct NamedStream {
  LinguisticStream* stream;
  const char* name;
};

}  // namespace

float NeutralFactorValue(std::string_view name) {
  return IsPulseEffect(WithoutRandomPrefix(name)) ? 0.0f : 1.0f;
}

bool TranslateAdvancedVoicemodInstructions(const TreeMap& params, LinguisticStream* stream) {
  for (LinguisticItem* item = stream->head(); item != nullptr; item = item->next()) {
    TreeMap* voicemod = MapOf(item, "voicemod");
    if (voicemod == nullptr) continue;
    for (const std::string& key : KeysWithPrefix(*voicemod, kSpanPrefix)) {
      TreeMap* entry = voicemod->GetOrCreateSubMap(key);
      const Val* rate = entry == nullptr ? nullptr : entry->Find("words_per_minute");
      if (rate == nullptr) continue;
      const Val* default_rate = params.Find("words_per_minute");
      REQUIRE_AS(default_rate != nullptr, "voicemod_params_->contains(\"words_per_minute\")");
      const float factor = rate->AsFloat() / default_rate->AsFloat();
      entry->Erase("words_per_minute");
      entry->SetVal("dur", Val(std::vector<float>{kRateStart, factor, kRateEnd, factor}));
    }
  }
  return true;
}

void AttachCommands(LinguisticStream* stream) {
  for (LinguisticItem* item = stream->head(); item != nullptr; item = item->next()) {
    TreeMap* voicemod = MapOf(item, "voicemod");
    const Val* command = voicemod == nullptr ? nullptr : voicemod->Find("command");
    if (command == nullptr || command->AsMap() == nullptr) continue;
    LinguisticItem* target = DeepestLastDescendant(item);
    if (TreeMap* commands = target->features().GetOrCreateSubMap("voicemod_command")) {
      commands->Merge(*command->AsMap());
    }
    voicemod->Erase("command");
  }
}

void AttachSpanEntries(const LinguisticUtterance& utt, LinguisticStream* stream) {
  // A leaf is a specification item, or a phoneme without units.
  auto owning_phoneme = [&utt](LinguisticItem* leaf) {
    return leaf->stream() == &utt.specifications() ? leaf->parent() : leaf;
  };
  for (LinguisticItem* item = stream->head(); item != nullptr; item = item->next()) {
    TreeMap* voicemod = MapOf(item, "voicemod");
    if (voicemod == nullptr) continue;
    for (const std::string& key : KeysWithPrefix(*voicemod, kSpanPrefix)) {
      const TreeMap* entry = voicemod->Find(key)->AsMap();
      if (entry != nullptr) {
        LinguisticItem* target =
            owning_phoneme(entry->Find("end") != nullptr ? DeepestLastDescendant(item)
                                                         : DeepestFirstDescendant(item));
        TreeMap* spans =
            target == nullptr ? nullptr : target->features().GetOrCreateSubMap("voicemod_span");
        TreeMap* span = spans == nullptr ? nullptr : spans->GetOrCreateSubMap(key);
        if (span != nullptr) span->Merge(*entry);
      }
      voicemod->Erase(key);
    }
    if (voicemod->empty()) item->features().Erase("voicemod");
  }
}

bool CollectSpansFromPhonemeStream(const LinguisticStream& phonemes, SpanCollection* spans) {
  spans->clear();
  float start = 0;
  for (const LinguisticItem* phoneme = phonemes.head(); phoneme != nullptr;
       phoneme = phoneme->next()) {
    const float end = start + DurationOf(phoneme);
    if (const TreeMap* entries = MapOf(phoneme, "voicemod_span")) {
      for (const auto& [name, value] : *entries) {
        const TreeMap* entry = value.AsMap();
        auto [found, created] = spans->try_emplace(name);
        VoicemodSpan& span = found->second;
        if (created) span.start_time = start;
        span.end_time = end;
        const bool closes = entry != nullptr && entry->Find("end") != nullptr;
        if (entry != nullptr) span.voicemod.Merge(*entry);
        span.end = closes;
      }
    }
    start = end;
  }
  return true;
}

namespace {

std::string DescribeSpan(const VoicemodSpan& span) {
  return base::FormatToString("Span.start_time = %.6f\nSpan.end_time = %.6f\nSpan.end = %d\n",
                              span.start_time, span.end_time, span.end ? 1 : 0) +
         "Span.voicemod = " + span.voicemod.ToString() + "\n";
}

// A plain factor over a span: neutral just outside it, the pairs' values inside.
bool AddSpanFactor(const std::string& name, const std::vector<float>& pairs, float start, float end,
                   int frames, FactorTracks* modulated) {
  if (pairs.size() % 2 != 0) {
    LOG(ERROR) << "Error: (!(factor_model_params.size() % 2 == 0)). message: " << name;
    return false;
  }
  const float neutral = NeutralFactorValue(name);
  FactorCollection collection;
  FactorControls& controls = collection[name];
  controls.times.push_back(start - kSpanRamp);
  controls.values.push_back(neutral);
  for (size_t i = 0; i < pairs.size(); i += 2) {
    controls.times.push_back(start + (end - start) * pairs[i]);
    controls.values.push_back(pairs[i + 1]);
  }
  controls.times.push_back(end + kSpanRamp);
  controls.values.push_back(neutral);
  FactorTracks tracks;
  REQUIRE_AS(InterpolateModificationFactors(collection, false, frames, &tracks),
             "InterpolateModificationFactors( factor_collection, false, "
             "&interpolated_modifications)");
  MergeFactorCollections(tracks, modulated);
  return true;
}

}  // namespace

bool ProcessAndUpdateModelFactorsFromSpan(const SpanCollection& spans, SourceProsody* prosody,
                                          FactorTracks* modulated) {
  const int frames = static_cast<int>(prosody->pitch().size());
  for (size_t n = 0; n < spans.size(); ++n) {
    const std::string name = std::string(kSpanPrefix) + std::to_string(n);
    const auto found = spans.find(name);
    if (found == spans.end()) {
      LOG(ERROR) << "Error: (!(ContainsKey(*span_collection, span_name))). message: " << name;
      LOG(ERROR) << "Error: span == NULL";
      return false;
    }
    const VoicemodSpan& span = found->second;
    if (!span.end) {
      LOG(ERROR) << "Error: (!(span->end)). message: " << DescribeSpan(span);
      return false;
    }
    const float start = span.start_time;
    const float end = span.end_time - kSpanEndMargin;
    prosody->SetSegment(start, (start + end) / 2, end);
    for (const auto& [key, value] : span.voicemod) {
      if (key == "start_time" || key == "end_time" || key == "end") continue;
      const std::vector<float> params = FloatsOf(value);
      if (base::StartsWith(key, kModelPrefix)) {
        if (!prosody->UpdateModificationsFromModel(key, params, modulated)) {
          LOG(ERROR) << "Error: (!(UpdateModificationsFromModel( composite_factor_name, "
                        "factor_model_params, modifications))). message: "
                     << key;
          return false;
        }
      } else if (!AddSpanFactor(key, params, start, end, frames, modulated)) {
        return false;
      }
    }
  }
  return true;
}

bool ProcessAndUpdateModelFactorsFromStream(const LinguisticStream& stream, const std::string& name,
                                            SourceProsody* prosody, FactorTracks* modulated) {
  constexpr float kMissingDuration = 0.01f;  // Seconds.
  float start = 0;
  for (const LinguisticItem* item = stream.head(); item != nullptr; item = item->next()) {
    float duration = kMissingDuration;
    if (item->Has("duration")) {
      duration = item->GetFloat("duration");
    } else {
      LOG(ERROR) << "Linguistic stream: " << name << ", Linguistic item: " << NameOrUnknown(*item);
    }
    const float midpoint =
        item->Has("duration_midpoint") ? item->GetFloat("duration_midpoint") : duration / 2;
    prosody->SetSegment(start, start + midpoint, start + duration);
    start += duration;
    const TreeMap* voicemod = MapOf(item, "voicemod");
    if (voicemod == nullptr) continue;
    for (const auto& [key, value] : *voicemod) {
      if (!base::StartsWith(key, kModelPrefix)) continue;
      if (!prosody->UpdateModificationsFromModel(key, FloatsOf(value), modulated)) {
        LOG(ERROR) << "Error: (!(UpdateModificationsFromModel( composite_factor_name, "
                      "factor_model_params, modifications))). message: "
                   << key;
        return false;
      }
    }
  }
  return true;
}

bool CollectStreamFactors(const LinguisticStream& stream, Rand48* random,
                          FactorCollection* collection) {
  float start = 0;
  for (const LinguisticItem* item = stream.head(); item != nullptr; item = item->next()) {
    const float duration = DurationOf(item);
    const float item_start = start;
    start += duration;
    const TreeMap* voicemod = MapOf(item, "voicemod");
    if (voicemod == nullptr) continue;
    if (voicemod->empty()) {
      LOG(ERROR) << "condition failed: voicemod.size() (0) > 0 (0).";
      return false;
    }
    const TreeMap* previous = MapOf(item->prev(), "voicemod");
    const TreeMap* next = MapOf(item->next(), "voicemod");
    const float midpoint = item->GetFloat("duration_midpoint");
    // Relative time r of the item, stretched so that 0.5 falls on its midpoint when it has one.
    auto time_of = [&](float r) {
      if (midpoint == 0) return item_start + r * duration;
      if (r <= 0.5f) return item_start + 2 * midpoint * r;
      return item_start + midpoint + (duration - midpoint) * 2 * (r - 0.5f);
    };
    for (const auto& [key, value] : *voicemod) {
      if (base::StartsWith(key, kModelPrefix)) continue;
      std::vector<float> pairs = FloatsOf(value);
      if (pairs.size() % 2 != 0 && pairs.size() != 1) {
        LOG(ERROR) << "Error: (time_factor_pair->size() % 2 != 0) && (time_factor_pair->size() "
                      "!= 1). message: "
                   << key;
        return false;
      }
      if (pairs.size() == 1) {
        pairs = {kSingleValueStart, pairs[0], kSingleValueEnd, pairs[0]};
      }
      const bool continues = previous != nullptr && previous->Find(key) != nullptr;
      const bool continued = next != nullptr && next->Find(key) != nullptr;
      FactorControls& controls = (*collection)[key];
      const float neutral = NeutralFactorValue(key);
      if (!continues) {
        controls.values.push_back(neutral);
        controls.times.push_back(
            item_start - std::min(kItemRampFraction * DurationOf(item->prev()), kMaxItemRamp));
      }
      if (base::StartsWith(key, kRandomPrefix)) {
        REQUIRE_AS(SetRandomFactor(key, pairs, random, &controls.values),
                   "SetRandomFactor(factor_name, *time_factor_pair, &utt_factor)");
      } else {
        for (size_t i = 1; i < pairs.size(); i += 2) controls.values.push_back(pairs[i]);
      }
      for (size_t i = 0; i < pairs.size(); i += 2) controls.times.push_back(time_of(pairs[i]));
      if (!continued) {
        controls.values.push_back(neutral);
        controls.times.push_back(
            item_start + duration +
            std::min(kItemRampFraction * DurationOf(item->next()), kMaxItemRamp));
      }
    }
  }
  return true;
}

float RandomLevelFactor(float max_level, float step, bool decibels, Rand48* random) {
  constexpr float kMinFactor = 0.2f;
  constexpr float kMaxFactor = 3;
  if (max_level < 0) {
    LOG(WARNING) << "max_level should be non-negative: " << max_level;
    max_level = std::fabs(max_level);
  }
  const float center = std::round(max_level);
  const float unit = random->RandomUnit();
  const double half_range = double{center} + 0.5;
  // The level is computed in double and floored as a float: a sum a hair below a whole level in
  // double rounds up to it first.
  const float level = std::floor(static_cast<float>(half_range + (2.0 * unit - 1.0) * half_range));
  const float value = 1 + (level - center) * step;
  if (decibels) return std::pow(10.0f, 0.05f * value);
  return std::clamp(value, kMinFactor, kMaxFactor);
}

bool SetRandomFactor(const std::string& name, const std::vector<float>& levels, Rand48* random,
                     std::vector<float>* values) {
  constexpr float kMaxPulseEffect = 0.5f;
  const std::string_view base = WithoutRandomPrefix(name);
  const size_t count = levels.size() == 1 ? 1 : levels.size() / 2;
  // An empty list (which passes the even-length test) appends nothing; its level is never read.
  const float level = levels.size() == 1 ? levels[0] : levels.size() >= 2 ? levels[1] : 0;
  float value = 0;
  if (base == "f0") {
    value = RandomLevelFactor(level, 0.05f, false, random);
  } else if (base == "dur") {
    value = RandomLevelFactor(level, 0.1f, false, random);
  } else if (base == "power") {
    value = RandomLevelFactor(level, 0.5f, true, random);
  } else if (base == "secpulse") {
    value = std::clamp(RandomLevelFactor(level, 0.02f, false, random) - 1, -kMaxPulseEffect,
                       kMaxPulseEffect);
  } else if (base == "jitter" || base == "shimmer") {
    value =
        std::min(std::fabs(1 - RandomLevelFactor(level, 0.02f, false, random)), kMaxPulseEffect);
  } else {
    return false;
  }
  values->insert(values->end(), count, value);
  return true;
}

void FixDuplicateFactorTimes(FactorCollection* collection) {
  for (auto& [name, controls] : *collection) {
    std::vector<float>& times = controls.times;
    for (size_t i = 1; i < times.size(); ++i) {
      if (times[i] == times[i - 1]) times[i] += kDuplicateTimeShift;
    }
  }
}

bool InterpolateModificationFactors(const FactorCollection& collection, bool use_plateaus,
                                    int frames, FactorTracks* tracks) {
  for (const auto& [name, controls] : collection) {
    REQUIRE_COMPARISON(controls.times.size(), "times->size()", ==, controls.values.size(),
                       "factors->size()");
    std::vector<float>& track = (*tracks)[name];
    track.assign(std::max(frames, 0), 0.0f);
    if (use_plateaus) {
      if (!sigmod::Interpolate<sigmod::InterpolatorVoicemod>(controls.times, controls.values, 0.0f,
                                                             kFactorSamplingStep, &track)) {
        LOG(ERROR) << "Error: (!(( sigmod::Interpolate<float, sigmod::InterpolatorVoicemod<float> "
                      ">( *times, *factors, 0.0f, kFactorSamplingStep, "
                      "&interpolated_factors)))). message: "
                   << name;
        return false;
      }
    } else if (!sigmod::Interpolate<InterpolatorLinear>(controls.times, controls.values, 0.0f,
                                                        kFactorSamplingStep, &track)) {
      LOG(ERROR) << "Error: (!(( sigmod::Interpolate<float, sigmod::InterpolatorLinear<float> >( "
                    "*times, *factors, 0.0f, kFactorSamplingStep, &interpolated_factors)))). "
                    "message: "
                 << name;
      return false;
    }
  }
  return true;
}

void MergeFactorCollections(const FactorTracks& tracks, FactorTracks* modulated) {
  for (const auto& [name, track] : tracks) {
    const std::string base(WithoutRandomPrefix(name));
    auto [found, added] = modulated->try_emplace(base, track);
    if (added) continue;
    std::vector<float>& merged = found->second;
    const size_t count = std::min(merged.size(), track.size());
    if (IsPulseEffect(base)) {
      for (size_t i = 0; i < count; ++i) merged[i] += track[i];
    } else {
      for (size_t i = 0; i < count; ++i) merged[i] *= track[i];
    }
  }
}

namespace {

struct FactorLimits {
  float min_factor = 0.5f;
  float max_factor = 2.0f;
  std::string companding = "none";
  bool clipping = false;

  void Read(const TreeMap& map) {
    if (const Val* value = map.Find("min_factor")) min_factor = value->AsFloat();
    if (const Val* value = map.Find("max_factor")) max_factor = value->AsFloat();
    if (const Val* value = map.Find("companding")) companding = value->AsString();
    if (const Val* value = map.Find("clipping")) clipping = value->AsBool();
  }
};

// Brings a track whose extremes are `low` and `high` back towards [min_factor, max_factor].
void Compand(const FactorLimits& limits, float low, float high, std::vector<float>* track) {
  const float min_factor = limits.min_factor;
  const float max_factor = limits.max_factor;
  if (limits.companding == "none" || limits.companding.empty()) return;
  if (limits.companding == "log") {
    const float log_low = std::fabs(std::log(low));
    const float log_high = std::fabs(std::log(high));
    const float exponent = log_high > log_low ? std::fabs(std::log(max_factor)) / log_high
                                              : std::fabs(std::log(min_factor)) / log_low;
    for (float& y : *track) {
      if (y > 0) y = std::pow(y, exponent);
    }
  } else if (limits.companding == "linear") {
    const float scale =
        std::min(std::fabs((1 - min_factor) / (1 - low)), std::fabs((1 - max_factor) / (1 - high)));
    for (float& y : *track) y = 1 + scale * (y - 1);
  } else if (limits.companding == "linear_span") {
    const float scale = min_factor < 0
                            ? std::min(std::fabs(min_factor / low), std::fabs(max_factor / high))
                            : max_factor / high;
    for (float& y : *track) y *= scale;
  } else {
    LOG(WARNING) << "Companding type: " << limits.companding
                 << " is not recognized. Try `log` or `linear`";
  }
}

}  // namespace

void ApplyFactorConstraints(const TreeMap& constraints, FactorTracks* modulated) {
  for (auto& [name, track] : *modulated) {
    // An empty track has no extremes to judge.
    if (track.empty()) continue;
    FactorLimits limits;
    limits.Read(constraints);
    if (const Val* own = constraints.Find(name); own != nullptr && own->AsMap() != nullptr) {
      limits.Read(*own->AsMap());
    }
    const auto [low_at, high_at] = std::minmax_element(track.begin(), track.end());
    const float low = *low_at;
    const float high = *high_at;
    if (!(high > limits.max_factor || low < limits.min_factor)) continue;
    if (limits.clipping) {
      for (float& y : track) y = std::clamp(y, limits.min_factor, limits.max_factor);
    }
    Compand(limits, low, high, &track);
  }
}

bool PropagateModificationFactorsToSpecificationStream(const FactorTracks& modulated, float step,
                                                       LinguisticStream* specification) {
  for (const auto& [name, track] : modulated) {
    // A track of no frames (a source without pitch) is one the grid interpolator cannot be set up
    // on: it fails with that set-up's text instead of reading a first value that is not there.
    REQUIRE_AS(!track.empty(), "interpolator.Initialize(0.0, time_shift, factor_params)");
    const int last = static_cast<int>(track.size()) - 1;
    // A lambda cannot capture a structured binding before C++20, hence `track`'s own capture.
    auto value_at = [&, &track = track](float time) {
      if (time < 0) return track.front();
      const int i = static_cast<int>(time / step);
      if (i >= last) return track.back();
      const float fraction = (time - i * step) / step;
      return track[i] + fraction * (track[i + 1] - track[i]);
    };
    float start = 0;
    for (LinguisticItem* item = specification->head(); item != nullptr; item = item->next()) {
      const float end =
          start + item->GetFloat("val_duration_left") + item->GetFloat("val_duration_right");
      std::vector<float> values;
      for (float time = start; time <= end; time += step) values.push_back(value_at(time));
      TreeMap* factors = item->features().GetOrCreateSubMap("voicemod_factors");
      if (factors != nullptr) factors->SetVal(name, Val(std::move(values)));
      start = end;
    }
  }
  return true;
}

bool CompileVoiceModificationFactorsToSpecification(const TreeMap& params, bool output_diagnostics,
                                                    SourceProsody* prosody, Rand48* random,
                                                    LinguisticUtterance* utt) {
  // With diagnostics on, the label files cannot be written and the compilation ends here; the
  // factor dump that would follow the constraints is therefore never reached, and is left out.
  if (output_diagnostics) {
    REQUIRE_AS(SaveLinguisticUtteranceToTranscriptionLabelFiles(*utt, "diagnostics_utt"),
               "SaveLinguisticUtteranceToTranscriptionLabelFiles( *utt, \"diagnostics_utt\")");
  }
  const NamedStream streams[] = {{&utt->phrases(), "phrase"},
                                 {&utt->words(), "word"},
                                 {&utt->syllables(), "syllable"},
                                 {&utt->phonemes(), "phoneme"}};
  for (const NamedStream& named : streams) {
    REQUIRE_AS(TranslateAdvancedVoicemodInstructions(params, named.stream),
               "TranslateAdvancedVoicemodInstructions(stream[n])");
  }
  for (const NamedStream& named : streams) {
    AttachCommands(named.stream);
    AttachSpanEntries(*utt, named.stream);
  }

  FactorTracks modulated;
  SpanCollection spans;
  REQUIRE_AS(CollectSpansFromPhonemeStream(utt->phonemes(), &spans),
             "CollectSpansFromPhonemeStream( utt->Phoneme(), &span_collection)");
  REQUIRE_AS(ProcessAndUpdateModelFactorsFromSpan(spans, prosody, &modulated),
             "ProcessAndUpdateModelFactorsFromSpan( &span_collection, &modulated_factors)");
  for (const NamedStream& named : streams) {
    REQUIRE_AS(
        ProcessAndUpdateModelFactorsFromStream(*named.stream, named.name, prosody, &modulated),
        "ProcessAndUpdateModelFactorsFromStream( *stream[n], stream_names[n], "
        "&modulated_factors)");
  }

  const int frames = static_cast<int>(prosody->pitch().size());
  for (const NamedStream& named : streams) {
    FactorCollection collection;
    // A stream whose factors cannot all be read keeps those read before the fault, as logged.
    CollectStreamFactors(*named.stream, random, &collection);
    FixDuplicateFactorTimes(&collection);
    FactorTracks tracks;
    REQUIRE_AS(InterpolateModificationFactors(collection, true, frames, &tracks),
               "InterpolateModificationFactors(modifications, true, &interpolated_modifications)");
    MergeFactorCollections(tracks, &modulated);
  }

  if (const Val* constraints = params.Find("constrains");
      constraints != nullptr && constraints->AsMap() != nullptr) {
    ApplyFactorConstraints(*constraints->AsMap(), &modulated);
  }
  REQUIRE_AS(PropagateModificationFactorsToSpecificationStream(modulated, kFactorSamplingStep,
                                                               &utt->specifications()),
             "PropagateModificationFactorsToSpecificationStream( modulated_factors, "
             "kFactorSamplingStep, &utt->Specification())");
  return true;
}

}  // namespace speech::fenra
