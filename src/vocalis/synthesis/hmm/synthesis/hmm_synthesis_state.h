// Everything one full HMM synthesis of one utterance keeps, from the model setup to the last
// sample: the settings, the models, the parameter streams and the vocoder. A whole-utterance
// synthesis makes one and drops it; a buffered one hands it to the caller, who feeds it to
// SynthesizeChunk until its status is kStatusFinished and then deletes it.
#pragma once

#include <memory>

#include "vocalis/synthesis/hmm/state/common_hmm_synthesis_state.h"
#include "vocalis/synthesis/hmm/synthesis/parameter_stream_set.h"
#include "vocalis/synthesis/hmm/synthesis/vocoder_data.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

namespace speech::fenra::hmm {

class HmmSynthesisState : public CommonHmmSynthesisState {
 public:
  // The voice, the params and the utterance must outlive the state.
  HmmSynthesisState(const HmmVoice* voice, const TreeMap* params, LinguisticUtterance* utterance);

  // The common part, an empty stream set and the vocoder for the voice's settings. False, after
  // an ERROR line, when either part fails.
  bool Initialize();

  // A state, initialised, whose settings then take the utterance's own ("output_gain",
  // "dynamic_range_compression_type", and "dur_factor", "multiply_f0", "add_f0" under "hmms").
  // Null, after an ERROR line, when initialisation fails or a setting is out of range.
  static std::unique_ptr<HmmSynthesisState> CreateState(const HmmVoice* voice,
                                                        const TreeMap* params,
                                                        LinguisticUtterance* utterance);

  LinguisticUtterance* utterance;
  std::unique_ptr<ParameterStreamSet> streams;
  VocoderData vocoder;
};

}  // namespace speech::fenra::hmm
