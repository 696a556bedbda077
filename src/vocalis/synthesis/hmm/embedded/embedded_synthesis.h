// Synthesis with an embedded HMM voice, which is buffered only: a state is made for an utterance,
// and its audio is then drawn block by block.
//
//   auto state = CreateEmbeddedSynthesisState(voice, configuration, nullptr, &utterance);
//   while (state->status != kStatusFinished && state->status != kStatusFailed) {
//     const int count = GetAudio(samples, capacity, state.get());
//     ...
//   }
//
// An utterance of T frames gives (T - 2) frame periods of samples: the first frame only starts
// the excitation, and the last is not vocoded.
#pragma once

#include <cstdint>
#include <memory>

#include "vocalis/schemas/transforms/speech_morphing_transform.pb.h"
#include "vocalis/synthesis/hmm/embedded/embedded_synthesis_state.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

namespace speech::fenra::hmm {

// Sets up the utterance's models from the labels of its specification items ("hmm_label") and
// the request's settings in its features, writes the items' "start", "end" and, for diphones,
// "mid" times, and prepares the streams. Null, after an ERROR line, when any step fails. The
// voice and the configuration must outlive the state; `transform` may be null. Named apart from
// the full synthesizer's CreateSynthesisState, which takes the same arguments.
std::unique_ptr<EmbeddedHmmSynthesisState> CreateEmbeddedSynthesisState(
    const HmmVoice& voice, const TreeMap& configuration, const SpeechMorphingTransform* transform,
    LinguisticUtterance* utterance);

// Writes the next samples, at most `capacity` of them, and returns how many. A frame that does
// not fit is kept, and the next call starts with its rest. The state's status tells when the
// utterance has finished (or failed); a capacity of 0 or less fails it. Without a vocoder, or with
// fewer than two frames, there is nothing to play and the utterance finishes at once.
int GetAudio(int16_t* samples, int capacity, EmbeddedHmmSynthesisState* state);

}  // namespace speech::fenra::hmm
