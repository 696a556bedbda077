// The full HMM synthesizer, registered as "hmm": the shared HMM front over the full synthesis
// state, with mixed excitation, global variance, copy prosody and the refinements.
#pragma once

#include "vocalis/synthesis/hmm/synthesizer_common/synthesizer_common.h"

namespace speech::fenra {

class HmmSynthesizer : public hmm::SynthesizerCommon {
 protected:
  std::unique_ptr<hmm::HmmVoice> CreateVoice(tts::FileResource& file) override {
    return hmm::ReadHmmVoiceTag(file);
  }
  bool GenerateAudio(const SpeechMorphingTransform* transform, SynthesisRequest* request) override;
  std::unique_ptr<SynthesisState> CreateSynthesisState(const SpeechMorphingTransform* transform,
                                                       SynthesisRequest* request) override;
  // The state must be one that CreateSynthesisState made.
  int SynthesizeChunk(SynthesisRequest* request, int16_t* samples, int capacity,
                      SynthesisState* state) override;
};

}  // namespace speech::fenra
