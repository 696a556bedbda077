#include "vocalis/synthesis/hmm/synthesis/hmm_synthesizer.h"

#include "vocalis/synthesis/hmm/synthesis/hmm_synthesis.h"

namespace speech::fenra {
namespace {

const bool kRegistered = SynthesizerRegistry::Register(
    "hmm", [] { return std::unique_ptr<Synthesizer>(new HmmSynthesizer); });

}  // namespace

bool HmmSynthesizer::GenerateAudio(const SpeechMorphingTransform* transform,
                                   SynthesisRequest* request) {
  return hmm::GenerateAudio(*voice(), voice_params(), transform, request);
}

std::unique_ptr<SynthesisState> HmmSynthesizer::CreateSynthesisState(
    const SpeechMorphingTransform* transform, SynthesisRequest* request) {
  return hmm::CreateSynthesisState(*voice(), voice_params(), transform, request->utterance.get());
}

int HmmSynthesizer::SynthesizeChunk(SynthesisRequest*, int16_t* samples, int capacity,
                                    SynthesisState* state) {
  // A state made by another synthesizer holds no HMM stream: it gives no samples.
  auto* hmm_state = dynamic_cast<hmm::HmmSynthesisState*>(state);
  return hmm_state != nullptr ? hmm::SynthesizeChunk(hmm_state, samples, capacity) : 0;
}

}  // namespace speech::fenra
