// Debugging aids of unit-selection wave generation: the items of an utterance on the engine log,
// and the joint smoother's audio queue and the utterance's label files, which cannot be saved
// here.
#pragma once

#include <string>

#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"
#include "vocalis/synthesis/unit_selection/dsp/spectral_smoother.h"

namespace speech::fenra {

// One info line "position: features" for each item from `first` on.
void DumpItemList(const LinguisticItem* first);
// DumpItemList of each of the utterance's four item lists, those that voice-modification
// instructions are written on: words, syllables, phonemes and phrases, in the order the
// utterance keeps them. Tokens and the specification items (the selected units) are not dumped.
void DumpUtterance(const LinguisticUtterance& utterance);

// There is no writer of unit-audio files: logs the file that the queue's first unit would have
// gone to, and returns false.
bool SaveAudioQueue(const UnitQueue& queue, int unit_number);

// There is no writer of transcription label files: nothing is written and the call returns false,
// for its caller to report.
bool SaveLinguisticUtteranceToTranscriptionLabelFiles(const LinguisticUtterance& utterance,
                                                      const std::string& base_name);

}  // namespace speech::fenra
