#include "vocalis/synthesis/hmm/synthesis/hmm_synthesis_state.h"

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra::hmm {

HmmSynthesisState::HmmSynthesisState(const HmmVoice* voice, const TreeMap* params,
                                     LinguisticUtterance* utterance)
    : CommonHmmSynthesisState(voice, params, nullptr), utterance(utterance) {}

bool HmmSynthesisState::Initialize() {
  if (!CommonHmmSynthesisState::Initialize()) {
    FENRA_LOG_ERROR("Core HMM state initialization failed!");
    return false;
  }
  streams = std::make_unique<ParameterStreamSet>();
  return vocoder.Initialize(params, *voice);
}

std::unique_ptr<HmmSynthesisState> HmmSynthesisState::CreateState(const HmmVoice* voice,
                                                                  const TreeMap* params,
                                                                  LinguisticUtterance* utterance) {
  auto state = std::make_unique<HmmSynthesisState>(voice, params, utterance);
  if (!state->Initialize()) {
    FENRA_LOG_ERROR("Failed to initialize synthesis state");
    return nullptr;
  }
  // The vocoder was set up with the voice's own settings, before the utterance's.
  if (!state->params.UpdateFromRequest(utterance->features())) {
    FENRA_LOG_ERROR("Failed to update and check synthesis parameters");
    return nullptr;
  }
  return state;
}

}  // namespace speech::fenra::hmm
