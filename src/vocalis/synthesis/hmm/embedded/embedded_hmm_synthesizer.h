// The synthesizer of embedded HMM voices, registered as "embedded_hmm": the shared HMM front over
// the embedded synthesis, which is buffered only.
#pragma once

#include "vocalis/synthesis/hmm/synthesizer_common/synthesizer_common.h"

namespace speech::fenra {

class EmbeddedHmmSynthesizer : public hmm::SynthesizerCommon {
 public:
  EmbeddedHmmSynthesizer();

 protected:
  std::unique_ptr<hmm::HmmVoice> CreateVoice(tts::FileResource& file) override {
    return hmm::CreateEmbeddedHmmVoice(file);
  }
  // Refused, after an ERROR line: embedded voices give their audio block by block.
  bool GenerateAudio(const SpeechMorphingTransform* transform, SynthesisRequest* request) override;
  std::unique_ptr<SynthesisState> CreateSynthesisState(const SpeechMorphingTransform* transform,
                                                       SynthesisRequest* request) override;
  // The state must be one that CreateSynthesisState made.
  int SynthesizeChunk(SynthesisRequest* request, int16_t* samples, int capacity,
                      SynthesisState* state) override;
};

}  // namespace speech::fenra
