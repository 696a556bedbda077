// The full HMM synthesizer's two roads through one utterance:
//
//   GenerateAudio: state, models and durations, voice modification, parameters, the whole
//   waveform into the request; the models' unit names, durations and state F0 go back into the
//   specification items' "uf" maps.
//
//   CreateSynthesisState, then SynthesizeChunk until the state's status is kStatusFinished: the
//   same parameters, vocoded a chunk at a time; the items get their "start", "end" and, for
//   diphones, "mid" times.
//
// Both yield frames 1 .. T - 2 of the T frames: frame 0 only primes the excitation and the last
// frame is not synthesized. The whole waveform ends with two frames of silence more.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vocalis/schemas/transforms/speech_morphing_transform.pb.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/hmm/synthesis/hmm_synthesis_state.h"
#include "vocalis/synthesis/hmm/voice/hmm_voice.h"
#include "vocalis/synthesis/linguistic/synthesizer/synthesis_request.h"

namespace speech::fenra::hmm {

// The parameter tracks that GenerateAudio keeps with "save_gen_params": the request owns them,
// and the utterance's "p_mcp", "p_me" and "p_f0" point to them. The pitch is a copy of the
// request's pitch track, which a new search replaces.
class GeneratedTracks : public RequestExtension {
 public:
  Track spectrum;
  Track excitation;
  Track pitch;
};

// Fills the request's waveform and pitch track (both created when missing) from its utterance.
// `transform` may be null. False, after an ERROR line, on the first step that fails.
bool GenerateAudio(const HmmVoice& voice, const TreeMap& params,
                   const SpeechMorphingTransform* transform, SynthesisRequest* request);

// A state ready for SynthesizeChunk, its parameters generated, with status kStatusReady; null,
// after an ERROR line, on the first step that fails.
std::unique_ptr<HmmSynthesisState> CreateSynthesisState(const HmmVoice& voice,
                                                        const TreeMap& params,
                                                        const SpeechMorphingTransform* transform,
                                                        LinguisticUtterance* utterance);

// Writes the next at most `capacity` samples to `buffer` and returns how many. A frame that does
// not fit is split, and the next call starts with its rest. The status becomes kStatusWorking at
// the first frame and kStatusFinished once every sample is out; a finished or failed state gives
// 0. A capacity of 0 or less fails the state.
int SynthesizeChunk(HmmSynthesisState* state, int16_t* buffer, int capacity);

// The text between a label's first "-" and its first "+": its central phone.
std::string CentralPhone(const std::string& label);

// Per specification item: "unit_name", "duration" (seconds) and the state means of the pitch
// track, "f0_first" .. "f0_last", in its "uf" map. False, after an ERROR line, unless the
// models have 3 or 5 states.
bool WriteProsodyFeatures(float frame_seconds, const ModelList& models, const Track& pitch,
                          LinguisticUtterance* utterance);

}  // namespace speech::fenra::hmm
