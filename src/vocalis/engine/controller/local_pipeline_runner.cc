#include "vocalis/engine/controller/local_pipeline_runner.h"

#include "base/logging.h"
#include "vocalis/engine/resources/voice_params_resource.h"
#include "vocalis/engine/stages/events.h"
#include "vocalis/framework/pipeline/pipeline_builder.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/controller/local/local_pipeline_runner"

namespace speech::tts {

using sarno::Res;

bool LocalPipelineRunner::LoadResources(const sarno::PipelineDef& definition,
                                        const sarno::DataPaths& data_paths,
                                        std::unique_ptr<sarno::ResourceManager>* manager) {
  return Succeeded(sarno::LoadResources(definition, data_paths, manager));
}

bool LocalPipelineRunner::Init(const sarno::PipelineDef& definition,
                               const sarno::ResourceManager* manager) {
  if (manager == nullptr) {
    LOG(ERROR) << "Resource manager is null.  Create a ResourceManager using LoadResources()";
    return false;
  }
  if (initialized()) {
    LOG(ERROR) << "Pipeline already initialized";
    return false;
  }
  sarno::Pipeline trial;
  sarno::Params params;
  params.MutableExtension(SessionParams::id);
  if (!Succeeded(ConstructPipeline(definition, manager, params, &trial))) return false;
  definition_ = definition;
  manager_ = manager;
  return true;
}

void LocalPipelineRunner::Reset() {
  definition_.Clear();
  manager_ = nullptr;
}

bool LocalPipelineRunner::UpdateSessionParams(const SessionParams& incoming, SessionParams* kept) {
  *kept = incoming;
  if (kept->has_session_id()) return true;
  int64_t now = 0;
  if (!GetTimestamp(&now)) {
    LOG(ERROR) << "Failed to retrieve timestamp!";
    return false;
  }
  kept->set_session_id(now);
  return true;
}

Res LocalPipelineRunner::CreatePipeline(const SessionParams& session, sarno::Pipeline* pipeline) {
  sarno::Params params;
  *params.MutableExtension(SessionParams::id) = session;
  return ConstructPipeline(definition_, manager_, params, pipeline);
}

void LocalPipelineRunner::MakeUtterance(const Sentence& sentence, const SessionParams& session,
                                        Utterance* utterance) const {
  *utterance->mutable_sentence() = sentence;
  *utterance->mutable_original_sentence() = sentence;
  utterance->set_id(session.session_id());
  if (VoiceParams voice; manager_ != nullptr && GetVoiceParams(*manager_, &voice)) {
    *utterance->mutable_voice_params() = voice;
  }
  if (session.has_speaker_name()) {
    utterance->mutable_voice_params()->set_speaker(session.speaker_name());
  }
}

bool LocalPipelineRunner::Succeeded(const Res& status) {
  LOG_IF(ERROR, status.code() != 0) << "Sarno internal error: " << status;
  return status.code() == 0;
}

Res LocalPipelineRunner::ConstructPipeline(const sarno::PipelineDef& definition,
                                           const sarno::ResourceManager* manager,
                                           const sarno::Params& params, sarno::Pipeline* pipeline) {
  RETURN_IF_FAILED(sarno::BuildPipeline(pipeline, definition, params, manager,
                                        std::make_shared<sarno::Logger>()));
  RETURN_IF_FAILED(SetupPipeline(pipeline));
  return Res();
}

}  // namespace speech::tts
