// Debugging aids of unit-selection wave generation: the items of an utterance on the engine log,
// and the joint smoother's audio queue, which cannot be saved here.
#pragma once

#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"
#include "vocalis/synthesis/unit_selection/dsp/spectral_smoother.h"

namespace speech::fenra {

// One info line "position: features" for each item from `first` on.
void DumpItemList(const LinguisticItem* first);
// DumpItemList of each of the utterance's streams, from phrases to specifications.
void DumpUtterance(const LinguisticUtterance& utterance);

// There is no writer of unit-audio files: logs the file that the queue's first unit would have
// gone to, and returns false.
bool SaveAudioQueue(const UnitQueue& queue, int unit_number);

}  // namespace speech::fenra
