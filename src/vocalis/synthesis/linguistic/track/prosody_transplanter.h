// Writes prosody targets into the specification items of an utterance: durations and pitch (f0)
// values, under keys beginning "val_" in each item's "uf" map. The targets come from a recorded
// utterance with the same units and its f0 track, or from the unit path that a search chose.
#pragma once

#include <string>

#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"
#include "vocalis/synthesis/linguistic/track/track.h"

namespace speech::fenra {

class ProsodyTransplanter {
 public:
  // Takes the times of the source's phonemes ("start", "end") and the f0 of the track's first
  // channel at those times, for "diphone" or "phone" units; other unit types write nothing. False
  // after an error line when the two utterances differ in length or the track has no f0.
  static bool Transplant(LinguisticUtterance* target, const Track& f0_track,
                         const LinguisticUtterance& source, const std::string& unit_type);

  // Takes the targets of the best path ("path_0"), or without a search the units' own values; a
  // phone voice needs the path. Then sets the "morph" flags by `mode`.
  static bool TransplantFromPath(LinguisticUtterance* utterance, bool phones,
                                 const std::string& mode);

  // Marks what a later stage changes in every unit: "all" f0 and duration, "dur" the duration,
  // "f0" the f0, any other mode nothing.
  static void SetMorphFlags(LinguisticUtterance* utterance, const std::string& mode);
};

}  // namespace speech::fenra
