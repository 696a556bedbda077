#include "vocalis/engine/stages/utterance_stage.h"

#include "base/logging.h"

namespace speech::tts {

using sarno::Res;

Res UtteranceStage::Init(const sarno::Params& params) {
  if (!params.HasExtension(ResourceReferenceParams::id)) {
    return Res(sarno::kStatusInvalidParams,
               name() + ": This stream expects resource reference params.");
  }
  session_params_ = params.GetExtension(SessionParams::id);
  return InitResources(params.GetExtension(ResourceReferenceParams::id));
}

Res UtteranceStage::FailBecause(const std::string& condition) {
  LOG(ERROR) << "Error: " << condition;
  return Res(sarno::kStatusProcessingFailed, condition);
}

}  // namespace speech::tts
