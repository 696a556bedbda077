#include "vocalis/synthesis/hmm/embedded/embedded_hmm_synthesizer.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/embedded/embedded_synthesis.h"

namespace speech::fenra {
namespace {

const bool kRegistered = SynthesizerRegistry::Register(
    "embedded_hmm", [] { return std::unique_ptr<Synthesizer>(new EmbeddedHmmSynthesizer); });

}  // namespace

EmbeddedHmmSynthesizer::EmbeddedHmmSynthesizer() {
  FENRA_LOG_INFO("Embedded HMM synthesizer initialized.");
}

bool EmbeddedHmmSynthesizer::GenerateAudio(const SpeechMorphingTransform*, SynthesisRequest*) {
  FENRA_LOG_ERROR("Only buffered synthesis is supported in this mode");
  return false;
}

std::unique_ptr<SynthesisState> EmbeddedHmmSynthesizer::CreateSynthesisState(
    const SpeechMorphingTransform* transform, SynthesisRequest* request) {
  return hmm::CreateEmbeddedSynthesisState(*voice(), voice_params(), transform,
                                           request->utterance.get());
}

int EmbeddedHmmSynthesizer::SynthesizeChunk(SynthesisRequest*, int16_t* samples, int capacity,
                                            SynthesisState* state) {
  auto* embedded = dynamic_cast<hmm::EmbeddedHmmSynthesisState*>(state);
  return embedded != nullptr ? hmm::GetAudio(samples, capacity, embedded) : 0;
}

}  // namespace speech::fenra
