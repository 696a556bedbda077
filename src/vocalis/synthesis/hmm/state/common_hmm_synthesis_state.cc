#include "vocalis/synthesis/hmm/state/common_hmm_synthesis_state.h"

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra::hmm {

CommonHmmSynthesisState::CommonHmmSynthesisState(const HmmVoice* voice,
                                                 const TreeMap* configuration, void* request_data)
    : voice(voice),
      configuration(configuration),
      params(voice->signal(), *configuration),
      request_data(request_data) {}

bool CommonHmmSynthesisState::Initialize() {
  models = std::make_unique<ModelList>();
  const int type = voice->voice_type();
  voice_type_group =
      type == 0 || type == 2 || type == 3 || type == 5 || type == 8 || type == 9 || type == 10;
  mixed_excitation_kind = type == 0                 ? kMixedExcitationNone
                          : type >= 5 && type <= 10 ? kMixedExcitationBands
                                                    : kMixedExcitationUnknown;
  if (mixed_excitation_kind == kMixedExcitationUnknown) {
    FENRA_LOG_ERROR("Unknown mixed excitation type defined in voice");
    return false;
  }
  plain_mixed_excitation = mixed_excitation_kind == kMixedExcitationBands;
  if (mixed_excitation_kind == kMixedExcitationNone &&
      params.excitation_type <= kExcitationEmbeddedPulses) {
    FENRA_LOG_ERROR(
        "This voice does not support any type of mixed excitation: voice(%d), "
        "excitation_voice(%d)",
        type, mixed_excitation_kind);
    return false;
  }
  status = kStatusReady;
  f0_gtd = type == 8;
  return true;
}

}  // namespace speech::fenra::hmm
