// Voice-modification instructions of an utterance compiled into factor tracks, and the tracks cut
// into the per-unit factor lists that the unit audio processor hands to PSOLA.
//
// Instructions come from spans marked over phonemes ("span_<n>" entries, which start on one item
// and end on the item whose entry has "end"), from prosody models on the items of the phrase,
// word, syllable and phoneme streams ("model_<factor>_<type>", see source_prosody.h), and from
// plain or random factor values on those items: a float list of (relative time, value) pairs, or
// one value held from 10 % to 90 % of the item. Tracks of one factor from several sources multiply,
// except the pulse effects "secpulse", "jitter" and "shimmer", which add. Each specification item
// gets "voicemod_factors" (factor name to list, 5 ms apart from its first sample), and items'
// "command" maps move to the last specification item below them as "voicemod_command".
//
// Every failure writes one error line and returns false; what was written before it stays.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/dsp/rand48.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"
#include "vocalis/synthesis/unit_selection/voice_modification/source_prosody.h"

namespace speech::fenra {

// A factor's control points: times in seconds from the utterance start, and values.
struct FactorControls {
  std::vector<float> times;
  std::vector<float> values;
};
using FactorCollection = std::map<std::string, FactorControls>;

// A marked span over phonemes, in seconds; -1 until set.
struct VoicemodSpan {
  float start_time = -1;
  float end_time = -1;
  bool end = false;  // The span's last entry closed it.
  TreeMap voicemod;  // The merged instructions of its entries.
};
using SpanCollection = std::map<std::string, VoicemodSpan>;

// 0 for the pulse effects "secpulse", "jitter", "shimmer" and their "random_" forms; 1 otherwise.
float NeutralFactorValue(std::string_view name);

// The whole compilation. `params` are the request's voice-modification parameters ("constrains",
// "words_per_minute"); the source prosody must have been estimated; `random` draws the random
// factors. Output diagnostics would need label files, which are not written here, so with
// `output_diagnostics` it fails at once.
bool CompileVoiceModificationFactorsToSpecification(const TreeMap& params, bool output_diagnostics,
                                                    SourceProsody* prosody, Rand48* random,
                                                    LinguisticUtterance* utt);

// The steps, in their order.

// A span entry's "words_per_minute" c becomes a "dur" factor of c / d, d being the parameter
// "words_per_minute"; false when the parameter is missing.
bool TranslateAdvancedVoicemodInstructions(const TreeMap& params, LinguisticStream* stream);
// Moves each item's "command" map into "voicemod_command" of its deepest last descendant.
void AttachCommands(LinguisticStream* stream);
// Moves each item's span entries into "voicemod_span" of the phoneme where the span starts (or,
// for an entry with "end", ends); an emptied "voicemod" map goes.
void AttachSpanEntries(const LinguisticUtterance& utt, LinguisticStream* stream);
// The spans of the phoneme stream, timed by the phonemes' "duration".
bool CollectSpansFromPhonemeStream(const LinguisticStream& phonemes, SpanCollection* spans);
// Each of "span_0", "span_1", ... must exist and be closed. Its models and plain factors multiply
// into `modulated`; a plain factor is neutral outside the span.
bool ProcessAndUpdateModelFactorsFromSpan(const SpanCollection& spans, SourceProsody* prosody,
                                          FactorTracks* modulated);
// The models on the items of one stream; `name` is for messages.
bool ProcessAndUpdateModelFactorsFromStream(const LinguisticStream& stream, const std::string& name,
                                            SourceProsody* prosody, FactorTracks* modulated);
// The control points of the plain and random factors of one stream. A factor rises from neutral
// just before the first of a run of items that carry it and falls back just after the last.
bool CollectStreamFactors(const LinguisticStream& stream, Rand48* random,
                          FactorCollection* collection);
// Raises each control time that equals the one before it by 1/96000 s.
void FixDuplicateFactorTimes(FactorCollection* collection);
// One track of `frames` values per factor, along the plateau interpolator or straight lines.
bool InterpolateModificationFactors(const FactorCollection& collection, bool use_plateaus,
                                    int frames, FactorTracks* tracks);
// Adds the tracks into `modulated`, a "random_" track into its plain factor's.
void MergeFactorCollections(const FactorTracks& tracks, FactorTracks* modulated);
// Limits every track that leaves [min_factor, max_factor] of the "constrains" map (or of its
// sub-map named after the factor): clipping, then companding by "log", "linear" or "linear_span".
void ApplyFactorConstraints(const TreeMap& constraints, FactorTracks* modulated);
// Cuts the tracks, whose value k lies at k * step seconds, into each specification item's
// "voicemod_factors": its values from its start to its end, both included.
bool PropagateModificationFactorsToSpecificationStream(const FactorTracks& modulated, float step,
                                                       LinguisticStream* specification);

// The random factors: one draw, repeated once per (time, level) pair, or once for a single level.
// False for a name whose base is not one of the six factors.
bool SetRandomFactor(const std::string& name, const std::vector<float>& levels, Rand48* random,
                     std::vector<float>* values);
// A random level c + k, c = round(|max_level|) and k uniform in -c ... c, as the factor
// 1 + k * step (within [0.2, 3]), or in decibels as 10^((1 + k * step) / 20). A draw of exactly 1
// gives k = c + 1.
float RandomLevelFactor(float max_level, float step, bool decibels, Rand48* random);

}  // namespace speech::fenra
