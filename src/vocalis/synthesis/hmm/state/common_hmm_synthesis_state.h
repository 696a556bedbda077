// What both HMM synthesizers keep for one utterance: the voice, the settings built from it and
// the configuration, the utterance's models, and the kind of mixed excitation that the voice
// type calls for. The synthesizers' own states derive from it.
#pragma once

#include <memory>
#include <vector>

#include "vocalis/synthesis/common/synthesis_state.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"
#include "vocalis/synthesis/hmm/models/model.h"
#include "vocalis/synthesis/hmm/voice/hmm_voice.h"

namespace speech::fenra::hmm {

// How a voice type's excitation is driven.
enum MixedExcitationKind : int {
  kMixedExcitationBands = 0,  // Band aperiodicities from the mixed-excitation stream.
  kMixedExcitationNone = 2,   // No mixed-excitation stream: pulses and noise only.
  kMixedExcitationUnknown = 3,
};

// The utterance's models, with the totals that the synthesizers keep as they add them.
struct ModelList {
  std::vector<std::unique_ptr<Model>> models;
  int total_states = 0;
  int total_frames = 0;

  void Clear() { *this = ModelList(); }
};

// The synthesis status word.
enum SynthesisStatus : int {
  kStatusReady = 0,
  kStatusWorking = 1,
  kStatusFailed = 2,
  kStatusFinished = 3,
  kStatusNoAudio = 4,  // Nothing to play for this frame.
};

class CommonHmmSynthesisState : public SynthesisState {
 public:
  // The voice and the configuration must outlive the state; `request_data` is the synthesizer's.
  CommonHmmSynthesisState(const HmmVoice* voice, const TreeMap* configuration, void* request_data);
  ~CommonHmmSynthesisState() override = default;

  // Sets up an empty model list and the excitation kind. False, after an ERROR line, for a voice
  // type without a known excitation, or an excitation that needs a mixed-excitation stream that
  // the voice lacks.
  bool Initialize();

  int status = kStatusReady;
  const HmmVoice* voice;
  const TreeMap* configuration;
  SynthesisControlParams params;
  void* request_data;
  std::unique_ptr<ModelList> models;
  // Voice types 0, 2, 3, 5, 8, 9 and 10, whose pitch tracks hold F0 in Hz, not the period.
  bool voice_type_group = false;
  bool plain_mixed_excitation = false;
  int mixed_excitation_kind = kMixedExcitationUnknown;
  bool f0_gtd = false;  // The log-F0 stream has a row for every frame, voiced or not.
};

}  // namespace speech::fenra::hmm
