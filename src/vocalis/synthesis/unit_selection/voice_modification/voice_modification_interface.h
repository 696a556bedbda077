// Voice modification of unit-selection speech: markup and settings change the pitch, duration,
// power and voice quality (secondary pulses, jitter, shimmer) of the selected units, by target
// models, by relative factors on phrases, words, syllables and phonemes, over marked spans, or at
// random; and they ask for pauses and muting.
//
// The interface prepares an utterance whose units are selected: it moves each word's instructions
// onto the items they name, gives every item a duration from its units, estimates the units'
// prosody (source_prosody.h) and compiles everything into each specification item's
// "voicemod_factors" and "voicemod_command" (factor_tracks.h), which the unit audio processor
// applies.
//
// Instructions are item features: "voicemod" (factors, models, spans, "command", "random_f0" ...,
// "mute_left_unit" on a phoneme), "voicemod_command" ("pause" in seconds on a silence phoneme,
// "pause_duration", "mute") and a word's "alternative" ("dsp", "key", "span"), which asks for a
// reproducible random variation of its words. In a word's "voicemod" and "voicemod_command" the
// maps "phrase" and "word" go to the word's phrase and the word itself, and "syllable" and
// "phoneme" hold maps by the index ("0", "1", ...) of the word's syllable or phoneme.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/dsp/rand48.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"
#include "vocalis/synthesis/unit_selection/audio/audio_collection.h"
#include "vocalis/synthesis/unit_selection/voice_modification/source_prosody.h"

namespace speech::fenra {

// One per unit-wave generator, used by one request at a time. The random factors come from its own
// generator, seeded with 814 and reseeded by each request's alternatives.
class VoiceModificationInterface {
 public:
  VoiceModificationInterface() = default;

  // Prepares the utterance for modification. `params` holds the synthesizer's voice-modification
  // parameters under "voicemod", which the utterance's own "voicemod" feature overlays
  // ("output_diagnostics", "words_per_minute", "constrains"); `path` names the map of each
  // specification item that holds its selected unit, unless the item names another path in
  // "nbest_use_path"; `audio` reads the units' positions. True
  // when the utterance carries voice modification and it was compiled; false, silently, when it
  // carries none, and false after an error line on any failure, the utterance keeping what was
  // written before it. Output diagnostics dump the utterance and end in that failure, since label
  // files are not written here.
  bool ApplyVoiceModification(const AudioCollection* audio, const std::string& path,
                              const TreeMap& params, LinguisticUtterance* utt);

  // The steps, in their order.

  // Every stream from phrases to specification items has an item.
  static bool Validate(const LinguisticUtterance& utt);
  static void DistributeWordInstructions(std::string_view key, LinguisticUtterance* utt);
  // The map `params[key]` overlaid with `utterance_features[key]`, stored and returned as the
  // latter; that alone when `params` lacks the key; null, with a warning, when both do.
  static TreeMap* GetVoicemodParams(const TreeMap& params, std::string_view key,
                                    TreeMap* utterance_features);
  // Turns alternatives into random levels and reseeds the generator, marks muted units and moves
  // each silence's "pause" onto its units. False only for a negative "span".
  bool TranslateAlternatives(LinguisticUtterance* utt);
  // Each unit's "val_duration_left" (first sample to join) and "val_duration_right" (join to last
  // pitchmark; for the last unit, to its last sample) and its "end_point", in seconds.
  bool IntroduceDurationsToSpecification(LinguisticStream* specification);
  // The "duration" of every phrase, word, syllable and phoneme, and a phoneme's
  // "duration_midpoint", from the units' durations.
  static bool IntroduceDurationsToUtterance(LinguisticUtterance* utt);
  static bool ValidateDurationsInStream(const LinguisticStream& stream);

  int32_t random_seed() const { return random_seed_; }
  const SourceProsody& source_prosody() const { return source_prosody_; }

 private:
  std::string path_;
  const AudioCollection* audio_ = nullptr;
  TreeMap* voicemod_params_ = nullptr;  // In the utterance's features.
  bool output_diagnostics_ = false;
  int32_t random_seed_ = kNoiseSeed;
  Rand48 random_{kNoiseSeed};
  SourceProsody source_prosody_;
};

}  // namespace speech::fenra
